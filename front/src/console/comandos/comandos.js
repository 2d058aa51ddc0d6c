// One wrapper per command: the name in lowerCamelCase, the argument keys as positional parameters.
import { invocar } from './canal.js';
import { COMANDOS_COM_ARGUMENTOS, COMANDOS_SEM_ARGUMENTOS } from './lista.js';

export function nomeDoInvolucro(comando) {
  return comando.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
}

function involucro(comando, chaves) {
  return (...valores) => {
    const argumentos = {};
    // Every key goes, null when not given: the native side tells a missing key from a null one.
    chaves.forEach((k, i) => (argumentos[k] = valores[i] === undefined ? null : valores[i]));
    return invocar(comando, argumentos);
  };
}

export const comandos = Object.freeze(
  Object.fromEntries([
    ...COMANDOS_COM_ARGUMENTOS.map(([c, chaves]) => [nomeDoInvolucro(c), involucro(c, chaves)]),
    ...COMANDOS_SEM_ARGUMENTOS.map((c) => [nomeDoInvolucro(c), involucro(c, [])]),
  ]),
);
