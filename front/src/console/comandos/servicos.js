// The service objects the shell and the screens use: the real commands inside the application, the
// built-in samples outside it (demonstration mode).
import { dentroDoApp } from '../../internos.js';
import * as reais from './reais.js';

// The samples are loaded only outside the application.
const demo = dentroDoApp ? null : (await import('./demonstracao.js')).criarDemonstracao();

export { dentroDoApp };
export const servicos = dentroDoApp ? reais.servicos : demo.servicos;
export const servicosDeJogo = dentroDoApp ? reais.servicosDeJogo : demo.servicosDeJogo;
export const lerContaQueEstaRodando = dentroDoApp ? reais.lerContaQueEstaRodando : async () => null;
