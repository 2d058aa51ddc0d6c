// The service objects the shell and the screens use: the same ones inside the application and outside
// it, where they run over the recorded answers (demonstration mode).
import { dentroDoApp } from '../../internos.js';
import { usarCanalDeDemonstracao } from './canal.js';
import * as reais from './reais.js';

// The recording is loaded only outside the application.
const demo = dentroDoApp ? null : (await import('./demonstracao.js')).criarDemonstracao();
if (demo) usarCanalDeDemonstracao(demo.canal);

export { dentroDoApp };
// A recording has no clock: outside the program a run's progress is counted on the page's own.
export const servicos = demo
  ? { ...reais.servicos, simularJogo: demo.simularJogo, relogioDoPrograma: async () => performance.now() }
  : reais.servicos;
export const servicosDeJogo = reais.servicosDeJogo;
export const lerContaQueEstaRodando = reais.lerContaQueEstaRodando;
