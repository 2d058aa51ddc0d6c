import { lerMiraDoFragmento } from './mira.js';

const SVG = 'http://www.w3.org/2000/svg';
const alvo = document.getElementById('mira');

// Presentation attributes only: the page's policy carries a style nonce, so style attributes do not apply.
function desenhar(mira) {
  const cor = (mira && typeof mira.cor === 'string' && mira.cor) || '#00ff88';
  alvo.replaceChildren();
  for (const [x1, y1, x2, y2] of [
    [-14, 0, -4, 0],
    [4, 0, 14, 0],
    [0, -14, 0, -4],
    [0, 4, 0, 14],
  ]) {
    const linha = document.createElementNS(SVG, 'line');
    for (const [k, v] of Object.entries({ x1, y1, x2, y2, stroke: cor, 'stroke-width': 2 })) linha.setAttribute(k, v);
    alvo.appendChild(linha);
  }
}

window.mira = (mira) => desenhar(mira);
desenhar(lerMiraDoFragmento(location.hash));
