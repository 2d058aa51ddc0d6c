// The console's first frame is the page's own markup, built with the page from the shell as it opens
// for a returning player, drawn before any module has run. This plain script runs before the body
// (it holds the first frame back, and is small for that): it gives that markup what the build could
// not know, the player's look and today's greetings, so the frame the shell takes over is the one the
// shell would draw.
import { internos } from '../internos.js';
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

// Under a first start's tour nothing of the markup shows and the tour is the console's script's to
// draw: it is fetched now, beside the page, not once the entry has run.
const doConsole = document.currentScript?.dataset.console;
if (velada && doConsole) {
  const l = document.createElement('link');
  l.rel = 'modulepreload';
  l.href = doConsole;
  document.head.append(l);
}

// The greetings are text of the markup, parsed after this script: each is put right as the parser
// adds it, before the frame that shows it.
const SAUDACOES = { barra: saudacaoDaBarra(epoca), inicio: saudacaoDoInicio(epoca, agora) };
const faltam = new Set(Object.keys(SAUDACOES));
function acertar() {
  for (const el of document.querySelectorAll('[data-saudacao]')) {
    const texto = SAUDACOES[el.dataset.saudacao];
    // Its text may come in the parser's next piece. The same text node: the shell's script takes it
    // over where it is.
    if (texto === undefined || !faltam.has(el.dataset.saudacao) || el.firstChild?.nodeType !== Node.TEXT_NODE) continue;
    faltam.delete(el.dataset.saudacao);
    el.firstChild.nodeValue = texto;
  }
  if (faltam.size === 0) observador.disconnect();
}
const observador = new MutationObserver(acertar);
observador.observe(document, { childList: true, subtree: true });
document.addEventListener('DOMContentLoaded', () => observador.disconnect(), { once: true });
