// The crosshair shared by the console, the crosshair page and the native crosshair commands.
import { ler, gravar } from '../console/lib/armazenamento.js';
// The drawing rule, read by the program too for the window it draws itself (named parts: the table's
// own description stays out of the pages).
import { cor_do_contorno, estilos, largura, padrao, pecas as PECAS } from '../../../src/overlay/geometria_da_mira.json';

export const MIRA_PADRAO = Object.freeze({ ...padrao });

export const ESTILOS_DA_MIRA = [
  ['ponto', 'Ponto'],
  ['cruz', 'Cruz'],
  ['cruz-ponto', 'Cruz com ponto'],
  ['circulo', 'Círculo'],
  ['t', 'T'],
];

export const CORES_DA_MIRA = ['#ffffff', '#00e5ff', '#7cff4f', '#ffe14a', '#ff4fd8', '#ff4a4a'];

const CHAVE = 'quelmo-mira';

const ehObjeto = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// Only an object overlays the defaults: a number, text, null or list is no settings at all.
export function sobreOPadrao(mira) {
  return ehObjeto(mira) ? { ...MIRA_PADRAO, ...mira } : { ...MIRA_PADRAO };
}

export function carregarMira() {
  const texto = ler(CHAVE);
  if (texto === null) return { ...MIRA_PADRAO };
  try {
    return sobreOPadrao(JSON.parse(texto));
  } catch {
    return { ...MIRA_PADRAO };
  }
}

export function guardarMira(mira) {
  try {
    gravar(CHAVE, JSON.stringify(mira));
  } catch {
    // a value that cannot be written as JSON is simply not kept
  }
}

// The page's address fragment carries the settings as base64url JSON; any failed step is no settings.
export function lerMiraDoFragmento(fragmento) {
  const texto = (fragmento || '').replace(/^#/, '');
  if (!texto) return null;
  try {
    const base64 = texto.replace(/-/g, '+').replace(/_/g, '/');
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const mira = JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    return ehObjeto(mira) ? mira : null;
  } catch {
    return null;
  }
}

// The markup below is built from these values: a colour in any other form, or a number that is not
// finite, takes the default, so no stored or pushed settings can carry markup.
function corSegura(cor) {
  return typeof cor === 'string' && /^#[0-9a-fA-F]{6}$/.test(cor) ? cor : MIRA_PADRAO.cor;
}
function numeroSeguro(v, padrao) {
  return typeof v === 'number' && Number.isFinite(v) ? v : padrao;
}

// A measure of the table: its terms over the crosshair's lengths, summed in this order on both sides.
const VARIAVEIS = ['t', 'g', 'e', 'n'];
function medida(termos, v) {
  return VARIAVEIS.reduce((soma, k) => {
    const c = termos?.[k];
    return typeof c === 'number' && c !== 0 ? soma + c * v[k] : soma;
  }, 0);
}

function elemento(peca, c, w, v) {
  switch (peca.forma) {
    case 'linha': {
      const [x1, y1, x2, y2] = [...peca.de, ...peca.ate].map((termos) => medida(termos, v));
      return `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}" stroke="${c}" stroke-width="${w}" stroke-linecap="butt"/>`;
    }
    case 'quadrado':
      return `<rect x="${-w / 2}" y="${-w / 2}" width="${w}" height="${w}" fill="${c}"/>`;
    case 'anel':
      return `<circle cx="0" cy="0" r="${medida(peca.raio, v)}" fill="none" stroke="${c}" stroke-width="${w}"/>`;
    default:
      return '';
  }
}

export function desenharMira(mira, escala = 1) {
  const m = sobreOPadrao(mira);
  const n = numeroSeguro(escala, 1);
  const v = {
    t: numeroSeguro(m.tamanho, MIRA_PADRAO.tamanho) * n,
    g: numeroSeguro(m.abertura, MIRA_PADRAO.abertura) * n,
    e: numeroSeguro(m.espessura, MIRA_PADRAO.espessura) * n,
    n,
  };
  const opacidade = numeroSeguro(m.opacidade, MIRA_PADRAO.opacidade);
  const cor = corSegura(m.cor);
  const contorno = m.contorno !== false;
  const nomes = typeof m.estilo === 'string' && Object.hasOwn(estilos, m.estilo) ? estilos[m.estilo] : [];
  const partes = [];
  for (const nome of nomes) {
    const peca = PECAS[nome];
    if (contorno) partes.push(elemento(peca, cor_do_contorno, medida(largura.contorno, v), v));
    partes.push(elemento(peca, cor, medida(largura.cor, v), v));
  }
  return `<g opacity="${opacidade}">${partes.join('')}</g>`;
}

export function cmPorVolta(sensibilidade, dpi) {
  if (!(sensibilidade > 0) || !(dpi > 0)) return null;
  return (360 / (sensibilidade * dpi * 0.022)) * 2.54;
}

export function sensibilidadeValorant(sensibilidade) {
  return sensibilidade > 0 ? sensibilidade / 3.18 : null;
}

// The tracking exercise: the score is the share of frames with the pointer on the moving target.
export function treinoDeTracking(canvas, segundos, aoTerminar) {
  const ctx = canvas.getContext('2d');
  let px = -99;
  let py = -99;
  const mover = (ev) => {
    const r = canvas.getBoundingClientRect();
    px = (ev.clientX - r.left) * 2;
    py = (ev.clientY - r.top) * 2;
  };
  canvas.addEventListener('pointermove', mover);
  let quadros = 0;
  let noAlvo = 0;
  let inicio = null;
  let parado = false;
  const quadro = (agora) => {
    if (parado) return;
    if (inicio === null) inicio = agora;
    const s = (agora - inicio) / 1000;
    const w = canvas.width;
    const h = canvas.height;
    const x = w / 2 + Math.sin(1.3 * s) * 0.36 * w + Math.sin(3.1 * s) * 0.06 * w;
    const y = h / 2 + Math.sin(1.9 * s + 1) * 0.3 * h;
    const sobre = Math.hypot(px - x, py - y) < 22 * 1.4;
    quadros++;
    if (sobre) noAlvo++;
    ctx.fillStyle = 'rgba(5, 5, 5, .35)';
    ctx.fillRect(0, 0, w, h);
    ctx.beginPath();
    ctx.arc(x, y, 22, 0, Math.PI * 2);
    ctx.shadowColor = '#ffffff';
    ctx.shadowBlur = sobre ? 24 : 0;
    ctx.fillStyle = sobre ? '#ffffff' : 'rgba(255, 255, 255, .25)';
    ctx.fill();
    ctx.shadowBlur = 0;
    ctx.font = '500 22px "GeistMono", monospace';
    ctx.fillStyle = 'rgba(255, 255, 255, .7)';
    const resta = Math.max(0, segundos - s).toFixed(1);
    ctx.fillText(`${resta} s · ${Math.round((noAlvo / quadros) * 100)}%`, 18, 34);
    if (s < segundos) requestAnimationFrame(quadro);
    else terminar();
  };
  const terminar = () => {
    parado = true;
    canvas.removeEventListener('pointermove', mover);
    aoTerminar?.(quadros ? Math.round((noAlvo / quadros) * 100) : 0);
  };
  requestAnimationFrame(quadro);
  // Leaving the screen stops the exercise without a result.
  return () => {
    parado = true;
    canvas.removeEventListener('pointermove', mover);
  };
}
