// The console page's entry. The built page holds the shell's first frame already (vite.config.js):
// the console's script is fetched once that frame is on the screen, so neither its bytes nor its
// compiling hold the frame back. Under a first start's tour nothing of that frame shows, and on the
// development server the page is empty: the script comes at once.
import { depoisDaPrimeiraPintura } from './lib/primeira_pintura.js';

const quadro = document.getElementById('app')?.hasChildNodes() && !document.documentElement.classList.contains('console-velado');
if (quadro) await depoisDaPrimeiraPintura();
await import('./console.js');
