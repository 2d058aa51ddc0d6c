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

// Per-point columns are kept between drawings: a million windows would otherwise cost more in fresh
// memory than in arithmetic.
let reserva = null;
function reservar(n) {
  if (!reserva || reserva.capacidade < n) {
    const capacidade = Math.max(n, 2 * (reserva?.capacidade ?? 0), 4096);
    reserva = {
      capacidade,
      origem: new Int32Array(capacidade),
      fps: new Float64Array(capacidade),
      baixo: new Float64Array(capacidade),
      ts: new Float64Array(capacidade),
      marcaF: new Uint8Array(capacidade),
      marcaB: new Uint8Array(capacidade),
    };
  }
  return reserva;
}

// Marks the points a line keeps: the first, the last, and per plot column the lowest and highest value.
// Missing values are NaN.
function marcarMantidos(n, ts, escalaX, valores, marcados) {
  const menor = new Int32Array(PLOT_L).fill(-1);
  const maior = new Int32Array(PLOT_L).fill(-1);
  const vMenor = new Float64Array(PLOT_L);
  const vMaior = new Float64Array(PLOT_L);
  for (let i = 0; i < n; i++) {
    const v = valores[i];
    if (v !== v) continue;
    // Times start at 0, so truncation is the floor.
    let c = (ts[i] * escalaX) | 0;
    if (c >= PLOT_L) c = PLOT_L - 1;
    if (menor[c] < 0) {
      menor[c] = maior[c] = i;
      vMenor[c] = vMaior[c] = v;
    } else if (v < vMenor[c]) {
      menor[c] = i;
      vMenor[c] = v;
    } else if (v > vMaior[c]) {
      maior[c] = i;
      vMaior[c] = v;
    }
  }
  marcados.fill(0, 0, n);
  marcados[0] = 1;
  marcados[n - 1] = 1;
  for (let c = 0; c < PLOT_L; c++) {
    if (menor[c] >= 0) marcados[menor[c]] = 1;
    if (maior[c] >= 0) marcados[maior[c]] = 1;
  }
}

function caminho(xs, ys) {
  let s = '';
  for (let k = 0; k < xs.length; k++) {
    const y = ys[k];
    if (y === null) continue;
    s += (s ? ' L' : 'M') + um(xs[k]) + ' ' + um(y);
  }
  return s;
}

// The whole drawing for `pontos` against `anteriores`; null when fewer than two points have an FPS.
export function montarGrafico(pontos, anteriores = null) {
  const lista = pontos ?? [];
  const total = lista.length;
  const r = reservar(total);
  const { origem, fps, baixo, ts } = r;
  let n = 0;
  let h = 10;
  let temBaixo = false;
  let q0 = 0;
  for (let i = 0; i < total; i++) {
    const p = lista[i];
    const f = p?.fps;
    if (typeof f !== 'number' || f - f !== 0) continue;
    if (n === 0) q0 = p.quando;
    origem[n] = i;
    fps[n] = f;
    ts[n] = (p.quando - q0) / 60;
    if (f > h) h = f;
    const b = p.low_1pct;
    if (typeof b === 'number' && b - b === 0) {
      baixo[n] = b;
      temBaixo = true;
      if (b > h) h = b;
    } else baixo[n] = NaN;
    n++;
  }
  if (n < 2) return null;
  const maiorAnterior = conhecido(anteriores?.maior_fps) ? anteriores.maior_fps : 0;
  if (maiorAnterior > h) h = maiorAnterior;
  const eixo = Math.max(1, ts[n - 1]);
  const topo = topoDoEixo(h);
  const escalaX = PLOT_L / eixo;
  const escalaY = PLOT_A / topo;
  const y = (v) => FUNDO - v * escalaY;
  const x = (t) => ESQ + t * escalaX;

  const exato = n <= LIMITE_EXATO;
  if (!exato) {
    marcarMantidos(n, ts, escalaX, fps, r.marcaF);
    if (temBaixo) marcarMantidos(n, ts, escalaX, baixo, r.marcaB);
    else r.marcaB.fill(0, 0, n);
  }
  // Only the kept points get coordinates.
  const todos = [];
  const fX = [];
  const fY = [];
  const bX = [];
  const bY = [];
  for (let i = 0; i < n; i++) {
    const f = exato || r.marcaF[i] === 1;
    const b = exato || r.marcaB[i] === 1;
    if (!f && !b) continue;
    todos.push(i);
    const xi = x(ts[i]);
    if (f) {
      fX.push(xi);
      fY.push(y(fps[i]));
    }
    if (b) {
      bX.push(xi);
      bY.push(baixo[i] === baixo[i] ? y(baixo[i]) : null);
    }
  }

  const linhaFps = caminho(fX, fY);
  const area = fX.length >= 2 ? `${linhaFps} L${um(fX[fX.length - 1])} ${um(FUNDO)} L${um(fX[0])} ${um(FUNDO)} Z` : null;
  const linhaBaixa = temBaixo ? caminho(bX, bY) : null;

  const grade = [0, topo / 2, topo].map((v) => ({ y: um(y(v)), yTexto: um(y(v) + 4), x: ESQ - 6, texto: numeroBr(v, 0) }));
  const faixa =
    conhecido(anteriores?.menor_fps) && conhecido(anteriores?.maior_fps)
      ? { x: ESQ, largura: PLOT_L, y: um(y(anteriores.maior_fps)), altura: um(Math.max(1, y(anteriores.menor_fps) - y(anteriores.maior_fps))) }
      : null;

  const ultimo = n - 1;
  const yUltimo = y(fps[ultimo]);
  const rotulos = [{ classe: 'fps', x: um(x(ts[ultimo]) + 6), y: um(yUltimo + 4), texto: `${numeroBr(fps[ultimo], 0)} FPS` }];
  for (let i = ultimo; i >= 0 && temBaixo; i--) {
    if (baixo[i] !== baixo[i]) continue;
    const yb = y(baixo[i]);
    if (Math.abs(yb - yUltimo) > 12) rotulos.push({ classe: 'baixo', x: um(x(ts[i]) + 6), y: um(yb + 4), texto: numeroBr(baixo[i], 0) });
    break;
  }

  const desenhados = todos.map((i) => ({
    x: x(ts[i]),
    yFps: y(fps[i]),
    yBaixo: baixo[i] === baixo[i] ? y(baixo[i]) : null,
    t: ts[i],
    fps: fps[i],
    low: baixo[i] === baixo[i] ? baixo[i] : null,
    comparavel: lista[origem[i]].comparavel !== false,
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
