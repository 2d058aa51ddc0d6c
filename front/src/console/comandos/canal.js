// The only place that touches the host's channel (front/CONTRATO_DA_PAGINA.md).
import { internos } from '../../internos.js';

const SEM_CANAL = 'Fora do QUELMO: não há canal de comandos.';

// Resolves with the command's JSON answer; rejects with the native error text.
export function invocar(nome, argumentos) {
  if (!internos) return Promise.reject(SEM_CANAL);
  return internos.invocar(nome, argumentos ?? {});
}

// Resolves with the release function: the handler leaves the page's registry, then the host drops it.
export async function ouvir(nome, tratador) {
  if (!internos) throw SEM_CANAL;
  const id = await internos.ouvir(nome, tratador);
  let solto = false;
  return () => {
    if (solto) return Promise.resolve();
    solto = true;
    return internos.soltar(nome, id);
  };
}
