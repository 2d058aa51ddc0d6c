// The timeline is read once per page load and shared by every per-game card.
import { servicos } from '../../comandos/servicos.js';
import { criarLeituraCompartilhada } from './por_jogo.js';

export const leituraDaLinhaDoTempo = criarLeituraCompartilhada(() => servicos.oQueMudou());
// Read with the timeline: without it a process-named entry cannot be matched to a title.
export const leituraDoCatalogo = criarLeituraCompartilhada(() => servicos.catalogoDeJogos());
