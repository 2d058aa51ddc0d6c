// The service objects the shell and the screens use: the real commands inside the application, the
// built-in samples outside it (demonstration mode).
import { dentroDoApp } from '../../internos.js';
import * as reais from './reais.js';
import { criarDemonstracao } from './demonstracao.js';

const demo = dentroDoApp ? null : criarDemonstracao();

export { dentroDoApp };
export const servicos = dentroDoApp ? reais.servicos : demo.servicos;
export const servicosDeJogo = dentroDoApp ? reais.servicosDeJogo : demo.servicosDeJogo;
export const lerContaQueEstaRodando = dentroDoApp ? reais.lerContaQueEstaRodando : async () => null;
