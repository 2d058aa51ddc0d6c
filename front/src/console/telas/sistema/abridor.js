// The host's opener; outside the application there is none, and the page says so.
import { internos } from '../../../internos.js';

export function abrir(endereco) {
  if (!internos?.abrir) return Promise.reject('Fora do QUELMO: não há como abrir o navegador.');
  return internos.abrir(endereco);
}
