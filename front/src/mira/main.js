import { desenharMira, lerMiraDoFragmento } from './mira.js';

const alvo = document.getElementById('mira');

// Every call redraws over the defaults; desenharMira admits only a #rrggbb colour and finite numbers.
function desenhar(mira) {
  alvo.innerHTML = desenharMira(mira, 1);
}

window.mira = (mira) => desenhar(mira);
desenhar(lerMiraDoFragmento(location.hash));
