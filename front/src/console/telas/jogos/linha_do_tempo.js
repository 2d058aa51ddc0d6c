// The timeline is read once per page load and shared by every per-game card.
import { servicos } from '../../comandos/servicos.js';
import { criarLeituraCompartilhada } from './por_jogo.js';

export const leituraDaLinhaDoTempo = criarLeituraCompartilhada(() => servicos.oQueMudou());
