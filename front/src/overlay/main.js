// The native side runs window.fps(<reading>) twice a second, the card's words and figures computed
// there (`cartao`: the same content the program draws in a window of its own); a page still loading
// ignores the call. Everything from the reading is set as text.
const SVG = 'http://www.w3.org/2000/svg';

function el(nome, classe, texto) {
  const e = document.createElement(nome);
  if (classe) e.className = classe;
  if (texto !== undefined) e.textContent = texto;
  return e;
}

function svg(nome, atributos) {
  const e = document.createElementNS(SVG, nome);
  for (const [k, v] of Object.entries(atributos)) e.setAttribute(k, v);
  return e;
}

function mascote(aceso) {
  const s = svg('svg', { viewBox: '0 0 200 200', 'aria-hidden': 'true', class: aceso ? 'zeb alerta' : 'zeb' });
  s.append(
    svg('circle', { cx: 100, cy: 100, r: 92, fill: '#f2f2f3', class: 'corpo' }),
    svg('circle', { cx: 100, cy: 100, r: 91, fill: 'none', stroke: '#000', 'stroke-width': 3, 'stroke-opacity': 0.18 }),
    svg('rect', { x: 71, y: 84, width: 30, height: 56, rx: 15, fill: '#0b0b0c', transform: 'rotate(-33 86 112)' }),
    svg('rect', { x: 115, y: 60, width: 30, height: 56, rx: 15, fill: '#0b0b0c', transform: 'rotate(-33 130 88)' }),
  );
  return s;
}

const texto = (v) => (typeof v === 'string' ? v : '');

window.fps = (leitura) => {
  const cartao = document.getElementById('cartao');
  const c = leitura?.cartao;
  if (!cartao || !c || typeof c !== 'object') return;
  const aceso = c.aceso === true;
  cartao.className = c.compacto ? 'cartao compacto' : 'cartao';
  const primeira = el('div', 'linha');
  if (c.compacto) primeira.append(el('span', 'fps', texto(c.fps)), el('span', 'un', texto(c.unidade)), mascote(aceso));
  else {
    primeira.append(mascote(aceso), el('span', 'fps', texto(c.fps)), el('span', 'un', texto(c.unidade)));
    if (typeof c.boost === 'string') primeira.append(el('span', 'boost', c.boost));
  }
  const linhas = (Array.isArray(c.linhas) ? c.linhas : []).map((l) => {
    if (l?.tipo === 'nota') return el('div', 'nota', texto(l.texto));
    const d = el('div', 'linha mini', texto(l?.texto));
    if (typeof l?.forte === 'string') {
      d.append(' ', el('b', '', l.forte));
      if (l.depois) d.append(texto(l.depois));
    }
    return d;
  });
  cartao.replaceChildren(primeira, ...linhas);
};
