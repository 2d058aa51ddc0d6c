import { hydrate, mount } from 'svelte';
import { internos } from '../internos.js';
import { comandos } from './comandos/comandos.js';
import Casca from './casca/Casca.svelte';
import './sistema/global.css';

// Inside the application the page's own faults reach the log; a failed report is dropped, so
// reporting never loops.
function anotar(texto) {
  comandos.anotarErroDaTela(String(texto)).catch(() => {});
}

if (internos) {
  window.addEventListener('error', (e) => {
    anotar(e.message + ' (' + e.filename + ':' + e.lineno + ':' + e.colno + ')');
  });
  window.addEventListener('unhandledrejection', (e) => {
    const r = e.reason;
    anotar('promessa: ' + (r instanceof Error ? (r.stack ?? r.message) : String(r)));
  });
  document.addEventListener('securitypolicyviolation', (e) => {
    anotar('CSP barrou ' + (e.blockedURI || '(inline)') + ' em ' + e.violatedDirective);
  });
}

const alvo = document.getElementById('app');
if (!alvo) throw new Error('index.html sem #app');
// The built page holds the shell's first frame (vite.config.js), which the shell takes over where it
// is. Without it (the development server) the shell draws itself.
if (alvo.hasChildNodes()) {
  try {
    hydrate(Casca, { target: alvo });
  } finally {
    delete alvo.dataset.quadro;
  }
} else {
  mount(Casca, { target: alvo });
}

// The opening ends at the first paint after mounting; the host logs how long it took.
if (internos) {
  requestAnimationFrame(() =>
    setTimeout(() => {
      comandos.aberturaPronta(performance.now()).catch(() => {});
    }, 0),
  );
}
