// Every page command and, in parameter order, its argument keys, from the program's command list
// (src/comandos/lista_de_comandos.json, read when the page is built). The wrappers of `comandos` are
// built from these two lists (comandos.js).
import { comandos } from '../../../../src/comandos/lista_de_comandos.json';

// Inputs the program fills itself; the rest are the page's keys.
const DO_PROGRAMA = new Set(['AppState', 'application handle']);
const chavesDaPagina = (c) => c.entradas.filter((e) => !DO_PROGRAMA.has(e));

export const COMANDOS_COM_ARGUMENTOS = comandos
  .filter((c) => chavesDaPagina(c).length > 0)
  .map((c) => [c.nome, chavesDaPagina(c)]);

export const COMANDOS_SEM_ARGUMENTOS = comandos.filter((c) => chavesDaPagina(c).length === 0).map((c) => c.nome);
