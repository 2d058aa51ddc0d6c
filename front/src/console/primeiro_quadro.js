// The console's first frame is the page's own markup, built with the page from the shell as it opens
// for a returning player, drawn before any module has run. This plain script runs once the body is
// parsed, before the first frame (it holds that frame back, and is small for that): it gives that
// markup what the build could not know, the player's look and today's greetings, so the frame the
// shell takes over is the one the shell would draw. It then sends for the console's script.
import { internos } from '../internos.js';
import { depoisDaPrimeiraPintura } from './lib/primeira_pintura.js';
import {
  abreComApresentacao,
  epocaDaPagina,
  marcarRaiz,
  preferenciasGuardadas,
  saudacaoDaBarra,
  saudacaoDoInicio,
} from './casca/preferencias.js';

const p = preferenciasGuardadas();
const agora = new Date();
const epoca = epocaDaPagina(p.epocasLigadas, agora);
const velada = abreComApresentacao();
marcarRaiz(document.documentElement, {
  tema: p.tema,
  fundo: p.fundo,
  epoca,
  velada,
  moldura: internos?.janela?.comMoldura === true,
});

// The greetings are text of the markup: each is put right before the frame that shows it.
const SAUDACOES = { barra: saudacaoDaBarra(epoca), inicio: saudacaoDoInicio(epoca, agora) };
for (const el of document.querySelectorAll('[data-saudacao]')) {
  const texto = SAUDACOES[el.dataset.saudacao];
  // The same text node: the shell's script takes it over where it is.
  if (texto !== undefined && el.firstChild?.nodeType === Node.TEXT_NODE) el.firstChild.nodeValue = texto;
}

// The console's script comes once the first frame is on the screen: fetched beside the page, its
// files took connections and the page's threads from the frame's own. Under a first start's tour
// nothing of the markup shows and the tour is that script's to draw: it is sent for at once, and
// its largest file beside it rather than once the entry has run.
const { entrada, precarga, console: doConsole } = document.currentScript?.dataset ?? {};
function acrescentar(tag, atributos) {
  const el = document.createElement(tag);
  el.crossOrigin = '';
  Object.assign(el, atributos);
  document.head.append(el);
}
function carregarOConsole() {
  for (const href of [precarga, velada && doConsole]) if (href) acrescentar('link', { rel: 'modulepreload', href });
  if (entrada) acrescentar('script', { type: 'module', src: entrada });
}
if (velada) carregarOConsole();
else depoisDaPrimeiraPintura().then(carregarOConsole);
