// The only place that touches the host's channel (front/CONTRATO_DA_PAGINA.md).
import { internos } from '../../internos.js';

const SEM_CANAL = 'Fora do QUELMO: não há canal de comandos.';

let canal = internos;

// Outside the application, demonstration mode hands in its recorded channel; the host's is never replaced.
export function usarCanalDeDemonstracao(demonstracao) {
  if (!internos) canal = demonstracao;
}

// Resolves with the command's JSON answer; rejects with the native error text.
export function invocar(nome, argumentos) {
  if (!canal) return Promise.reject(SEM_CANAL);
  return canal.invocar(nome, argumentos ?? {});
}

// Resolves with the release function: the handler leaves the page's registry, then the host drops it.
export async function ouvir(nome, tratador) {
  if (!canal) throw SEM_CANAL;
  const id = await canal.ouvir(nome, tratador);
  let solto = false;
  return () => {
    if (solto) return Promise.resolve();
    solto = true;
    return canal.soltar(nome, id);
  };
}
