// The FPS-over-the-match drawing as plain data: scales, paths, labels and the pointer's point.
// The component only writes what these functions return; nothing here touches the page.
import { conhecido, numeroBr } from '../../lib/numeros.js';

export const LARGURA = 640;
export const ALTURA = 180;
const ESQ = 36;
const DIR = 64;
const TOPO = 12;
const BAIXO = 24;
export const PLOT_L = LARGURA - ESQ - DIR; // 540
export const PLOT_A = ALTURA - TOPO - BAIXO; // 144
const FUNDO = TOPO + PLOT_A;
// Up to this many points every one is drawn; above, each line keeps its extremes per plot column.
export const LIMITE_EXATO = 2000;

const um = (v) => (Math.round(v * 10) / 10).toFixed(1);

export function passoDoEixo(h) {
  return h > 200 ? 50 : h > 100 ? 25 : 10;
}

export function topoDoEixo(h) {
  const passo = passoDoEixo(h);
  return Math.ceil((h * 1.08) / passo) * passo;
}

// Indices, in time order, of the points a line keeps: the first, the last, and per column the lowest
// and highest value (in their own order inside the column).
export function indicesMantidos(n, coluna, valor) {
  const menor = new Int32Array(PLOT_L).fill(-1);
  const maior = new Int32Array(PLOT_L).fill(-1);
  for (let i = 0; i < n; i++) {
    const v = valor(i);
    if (!conhecido(v)) continue;
    const c = coluna[i];
    if (menor[c] < 0 || v < valor(menor[c])) menor[c] = i;
    if (maior[c] < 0 || v > valor(maior[c])) maior[c] = i;
  }
  const marcados = new Uint8Array(n);
  marcados[0] = 1;
  marcados[n - 1] = 1;
  for (let c = 0; c < PLOT_L; c++) {
    if (menor[c] >= 0) marcados[menor[c]] = 1;
    if (maior[c] >= 0) marcados[maior[c]] = 1;
  }
  return marcados;
}

function caminho(xs, ys, indices) {
  let s = '';
  for (const i of indices) {
    const y = ys[i];
    if (y === null) continue;
    s += (s ? ' L' : 'M') + um(xs[i]) + ' ' + um(y);
  }
  return s;
}

// The whole drawing for `pontos` against `anteriores`; null when fewer than two points have an FPS.
export function montarGrafico(pontos, anteriores = null) {
  const validos = [];
  for (const p of pontos ?? []) if (p && conhecido(p.fps)) validos.push(p);
  if (validos.length < 2) return null;
  const n = validos.length;
  const q0 = validos[0].quando;
  const ts = new Float64Array(n);
  let h = 10;
  let temBaixo = false;
  for (let i = 0; i < n; i++) {
    const p = validos[i];
    ts[i] = (p.quando - q0) / 60;
    if (p.fps > h) h = p.fps;
    if (conhecido(p.low_1pct)) {
      temBaixo = true;
      if (p.low_1pct > h) h = p.low_1pct;
    }
  }
  const maiorAnterior = conhecido(anteriores?.maior_fps) ? anteriores.maior_fps : 0;
  if (maiorAnterior > h) h = maiorAnterior;
  const eixo = Math.max(1, ts[n - 1]);
  const topo = topoDoEixo(h);
  const x = (t) => ESQ + (t / eixo) * PLOT_L;
  const y = (v) => TOPO + PLOT_A - (v / topo) * PLOT_A;

  const xs = new Float64Array(n);
  const yf = new Array(n);
  const yb = new Array(n);
  for (let i = 0; i < n; i++) {
    xs[i] = x(ts[i]);
    yf[i] = y(validos[i].fps);
    yb[i] = conhecido(validos[i].low_1pct) ? y(validos[i].low_1pct) : null;
  }

  let mantidosF;
  let mantidosB;
  if (n <= LIMITE_EXATO) {
    mantidosF = mantidosB = null;
  } else {
    const coluna = new Int32Array(n);
    for (let i = 0; i < n; i++) coluna[i] = Math.min(PLOT_L - 1, Math.max(0, Math.floor((ts[i] / eixo) * PLOT_L)));
    mantidosF = indicesMantidos(n, coluna, (i) => validos[i].fps);
    mantidosB = temBaixo ? indicesMantidos(n, coluna, (i) => validos[i].low_1pct) : new Uint8Array(n);
  }
  const todos = [];
  const soF = [];
  const soB = [];
  for (let i = 0; i < n; i++) {
    const f = !mantidosF || mantidosF[i];
    const b = !mantidosB || mantidosB[i];
    if (f) soF.push(i);
    if (b) soB.push(i);
    if (f || b) todos.push(i);
  }

  const linhaFps = caminho(xs, yf, soF);
  const area = soF.length >= 2 ? `${linhaFps} L${um(xs[soF[soF.length - 1]])} ${um(FUNDO)} L${um(xs[soF[0]])} ${um(FUNDO)} Z` : null;
  const linhaBaixa = temBaixo ? caminho(xs, yb, soB) : null;

  const grade = [0, topo / 2, topo].map((v) => ({ y: um(y(v)), yTexto: um(y(v) + 4), x: ESQ - 6, texto: numeroBr(v, 0) }));
  const faixa =
    conhecido(anteriores?.menor_fps) && conhecido(anteriores?.maior_fps)
      ? { x: ESQ, largura: PLOT_L, y: um(y(anteriores.maior_fps)), altura: um(Math.max(1, y(anteriores.menor_fps) - y(anteriores.maior_fps))) }
      : null;

  const ultimo = n - 1;
  const rotulos = [{ classe: 'fps', x: um(xs[ultimo] + 6), y: um(yf[ultimo] + 4), texto: `${numeroBr(validos[ultimo].fps, 0)} FPS` }];
  for (let i = ultimo; i >= 0 && temBaixo; i--) {
    if (yb[i] === null) continue;
    if (Math.abs(yb[i] - yf[ultimo]) > 12) rotulos.push({ classe: 'baixo', x: um(xs[i] + 6), y: um(yb[i] + 4), texto: numeroBr(validos[i].low_1pct, 0) });
    break;
  }

  const desenhados = todos.map((i) => ({
    x: xs[i],
    yFps: yf[i],
    yBaixo: yb[i],
    t: ts[i],
    fps: validos[i].fps,
    low: conhecido(validos[i].low_1pct) ? validos[i].low_1pct : null,
    comparavel: validos[i].comparavel !== false,
  }));
  return {
    topo,
    eixo,
    grade,
    faixa,
    linhaFps,
    area,
    linhaBaixa,
    rotulos,
    eixoX: [
      { x: ESQ, y: ALTURA - 6, ancora: 'start', texto: '0 min' },
      { x: ESQ + PLOT_L, y: ALTURA - 6, ancora: 'end', texto: `${Math.round(eixo)} min` },
    ],
    legenda: { baixo: temBaixo, anteriores: !!faixa },
    pontos: desenhados,
    xs: Float64Array.from(desenhados, (p) => p.x),
    rotulo: `FPS ao longo da partida: ${desenhados.length} janelas medidas`,
    plot: { x: ESQ, topo: TOPO, fundo: FUNDO },
  };
}

// The index of the drawn point nearest to `px` (drawing units); the first wins a tie.
export function pontoMaisProximo(xs, px) {
  const n = xs.length;
  if (!n) return -1;
  const primeiroAoMenos = (v) => {
    let lo = 0;
    let hi = n;
    while (lo < hi) {
      const m = (lo + hi) >> 1;
      if (xs[m] < v) lo = m + 1;
      else hi = m;
    }
    return lo;
  };
  const i = primeiroAoMenos(px);
  if (i === 0) return 0;
  if (i === n) return primeiroAoMenos(xs[n - 1]);
  const antes = primeiroAoMenos(xs[i - 1]);
  return px - xs[i - 1] <= xs[i] - px ? antes : i;
}

export function linhaDoPonto(p) {
  let s = `${Math.round(p.t)} min: ${numeroBr(p.fps, 0)} FPS`;
  if (conhecido(p.low)) s += ` · 1% pior ${numeroBr(p.low, 0)}`;
  if (!p.comparavel) s += ' · com gerador de quadros';
  return s;
}

export function linhaDaTabela(p) {
  return [`${Math.round(p.t)} min`, numeroBr(p.fps, 0), numeroBr(p.low, 0)];
}
