// The console page's entry. The built page holds the shell's first frame already (vite.config.js):
// the console's script is fetched once that frame is on the screen, so neither its bytes nor its
// compiling hold the frame back. On the development server the page is empty and the script comes
// at once.
import { depoisDaPrimeiraPintura } from './lib/primeira_pintura.js';

if (document.getElementById('app')?.hasChildNodes()) await depoisDaPrimeiraPintura();
await import('./console.js');
