// The colours screen's rules: the adjustment's fields and presets, the preview's pixel maths and the
// generated fallback scene.
export const CAMPOS = [
  { id: 'saturacao', min: 0, max: 100, padrao: 50 },
  { id: 'brilho', min: -40, max: 40, padrao: 0 },
  { id: 'contraste', min: -40, max: 40, padrao: 0 },
  { id: 'gama', min: 70, max: 150, padrao: 100 },
  { id: 'matiz', min: -30, max: 30, padrao: 0 },
];

export const AJUSTE_PADRAO = Object.freeze(Object.fromEntries(CAMPOS.map((c) => [c.id, c.padrao])));

export const PREDEFINICOES = [
  { id: 'natural', nome: 'Natural', ajuste: { ...AJUSTE_PADRAO } },
  { id: 'vivo', nome: 'Vivo', ajuste: { saturacao: 70, brilho: 0, contraste: 5, gama: 100, matiz: 0 } },
  { id: 'competitivo', nome: 'Competitivo', ajuste: { saturacao: 80, brilho: 8, contraste: 10, gama: 120, matiz: 0 } },
  { id: 'cinema', nome: 'Cinema', ajuste: { saturacao: 42, brilho: -6, contraste: 14, gama: 92, matiz: 4 } },
];

export const ROTULO_DO_CAMINHO = { Nvidia: 'driver NVIDIA', Amd: 'driver AMD', Gama: 'Windows' };
export const rotuloDoCaminho = (c) => ROTULO_DO_CAMINHO[c] ?? 'Windows';

export function rotuloDoCampo(id, caminho) {
  if (id === 'saturacao') return caminho === 'Nvidia' ? 'Vibração digital' : 'Saturação';
  return { brilho: 'Brilho', contraste: 'Contraste', gama: 'Gama', matiz: 'Matiz' }[id];
}

export function valorDoCampo(id, v) {
  if (id === 'saturacao') return `${v}%`;
  if (id === 'gama') return (v / 100).toFixed(2).replace('.', ',');
  if (id === 'matiz') return `${v}°`;
  return v > 0 ? `+${v}` : String(v);
}

// Every field rounded to a whole number within its range; anything not a finite number takes the
// default. A stored profile passes through here before it reaches the sliders, the preview or the
// monitor (a gamma of 0 would divide by zero).
export function ajusteSeguro(a, saturacaoPadrao = AJUSTE_PADRAO.saturacao) {
  const fonte = a && typeof a === 'object' ? a : {};
  return Object.fromEntries(
    CAMPOS.map((c) => {
      const v = fonte[c.id];
      const padrao = c.id === 'saturacao' ? saturacaoPadrao : c.padrao;
      return [c.id, typeof v === 'number' && Number.isFinite(v) ? Math.min(c.max, Math.max(c.min, Math.round(v))) : padrao];
    }),
  );
}

export function ajusteInicial(estado, jogo) {
  const perfil = jogo ? estado?.perfis?.por_jogo?.[jogo.id] : null;
  const sat = typeof estado?.saturacao_atual === 'number' && Number.isFinite(estado.saturacao_atual) ? estado.saturacao_atual : 50;
  if (perfil) return ajusteSeguro(perfil, ajusteSeguro({ saturacao: sat }).saturacao);
  return ajusteSeguro({ ...AJUSTE_PADRAO, saturacao: sat });
}

// The preset's value where the path supports the field, the default elsewhere.
export function aplicarPredefinicao(p, suporta) {
  return Object.fromEntries(CAMPOS.map((c) => [c.id, suporta?.[c.id] === false ? c.padrao : p.ajuste[c.id]]));
}

export function predefinicaoEscolhida(ajuste) {
  return PREDEFINICOES.find((p) => CAMPOS.every((c) => p.ajuste[c.id] === ajuste?.[c.id]))?.id ?? null;
}

// W3C Filter Effects hueRotate matrix.
export function matrizDeMatiz(graus) {
  const a = (graus * Math.PI) / 180;
  const c = Math.cos(a);
  const s = Math.sin(a);
  return [
    0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928,
    0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.14, 0.072 - c * 0.072 - s * 0.283,
    0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072,
  ];
}

// `origem` and `destino` are RGBA byte arrays of w × h (ImageData), on a little-endian machine; columns left of the divider copy the source.
// Every step before the clamp is linear in the source channels, so the hue rotation, the luminance,
// saturation, contrast and brightness fold into one 3 × 4 matrix per redraw; the power, the costliest
// step, is a table over a fine grid of the clamped value.
export function desenharPrevia(origem, destino, w, h, ajuste, divisor) {
  const a = ajusteSeguro(ajuste);
  const m = matrizDeMatiz(a.matiz);
  const sat = a.saturacao / 50;
  const con = 1 + a.contraste / 100;
  const k = 0.5 - 0.5 * con + a.brilho / 100;
  const lw = [0.2126, 0.7152, 0.0722];
  // L of the rotated colour, as a row over the source channels.
  const lr = [0, 1, 2].map((j) => lw[0] * m[j] + lw[1] * m[3 + j] + lw[2] * m[6 + j]);
  const passos = 4096;
  // Coefficients over source bytes, already scaled to table steps.
  const f = (passos * con) / 255;
  const c = [];
  for (let linha = 0; linha < 3; linha++)
    for (let j = 0; j < 3; j++) c.push(f * (sat * m[linha * 3 + j] + (1 - sat) * lr[j]));
  const kk = passos * k + 0.5;
  const tabela = new Uint8ClampedArray(passos + 1);
  const exp = 100 / a.gama;
  for (let i = 0; i <= passos; i++) tabela[i] = Math.pow(i / passos, exp) * 255;
  const [c0, c1, c2, c3, c4, c5, c6, c7, c8] = c;
  const corte = Math.round((Math.min(100, Math.max(0, divisor)) / 100) * w);
  // One 32-bit word per pixel (RGBA in memory order on a little-endian machine): a read and a write per
  // pixel instead of four each.
  const o32 = new Uint32Array(origem.buffer, origem.byteOffset, w * h);
  const d32 = new Uint32Array(destino.buffer, destino.byteOffset, w * h);
  const OPACO = 0xff000000;
  for (let y = 0; y < h; y++) {
    const inicio = y * w;
    const meio = inicio + corte;
    const fim = inicio + w;
    for (let i = inicio; i < meio; i++) d32[i] = (o32[i] | OPACO) >>> 0;
    for (let i = meio; i < fim; i++) {
      const p = o32[i];
      const r = p & 255;
      const g = (p >>> 8) & 255;
      const b = (p >>> 16) & 255;
      let x = c0 * r + c1 * g + c2 * b + kk;
      const rr = tabela[x <= 0 ? 0 : x >= passos ? passos : x | 0];
      x = c3 * r + c4 * g + c5 * b + kk;
      const gg = tabela[x <= 0 ? 0 : x >= passos ? passos : x | 0];
      x = c6 * r + c7 * g + c8 * b + kk;
      const bb = tabela[x <= 0 ? 0 : x >= passos ? passos : x | 0];
      d32[i] = (OPACO | (bb << 16) | (gg << 8) | rr) >>> 0;
    }
  }
}

// Park–Miller minimal standard, seeded with 99: the same scene on every run.
export function gerador(semente = 99) {
  let x = semente;
  return () => {
    x = (x * 16807) % 2147483647;
    return x / 2147483647;
  };
}

// A sunset over a city skyline with lit windows, water with a green bank and a red boat.
export function desenharCena(ctx, w, h) {
  const aleatorio = gerador(99);
  const ceu = ctx.createLinearGradient(0, 0, 0, h * 0.6);
  ceu.addColorStop(0, '#2b3a78');
  ceu.addColorStop(0.55, '#e0735a');
  ceu.addColorStop(1, '#ffc36b');
  ctx.fillStyle = ceu;
  ctx.fillRect(0, 0, w, h * 0.6);
  ctx.fillStyle = '#ffdf8a';
  ctx.beginPath();
  ctx.arc(w * 0.7, h * 0.52, h * 0.09, 0, Math.PI * 2);
  ctx.fill();
  for (let x = 0; x < w; ) {
    const largura = 24 + aleatorio() * 46;
    const altura = h * (0.12 + aleatorio() * 0.3);
    const topo = h * 0.6 - altura;
    ctx.fillStyle = `rgb(${30 + aleatorio() * 25}, ${28 + aleatorio() * 20}, ${45 + aleatorio() * 30})`;
    ctx.fillRect(x, topo, largura, altura);
    for (let jy = topo + 6; jy < h * 0.6 - 6; jy += 10)
      for (let jx = x + 4; jx < x + largura - 6; jx += 9)
        if (aleatorio() < 0.35) {
          ctx.fillStyle = aleatorio() < 0.5 ? '#ffd36e' : '#fff1b8';
          ctx.fillRect(jx, jy, 4, 5);
        }
    x += largura + 2;
  }
  const agua = ctx.createLinearGradient(0, h * 0.6, 0, h);
  agua.addColorStop(0, '#3a5f8f');
  agua.addColorStop(1, '#14263f');
  ctx.fillStyle = agua;
  ctx.fillRect(0, h * 0.6, w, h * 0.4);
  ctx.fillStyle = '#3f8f3a';
  ctx.beginPath();
  ctx.moveTo(0, h);
  ctx.lineTo(0, h * 0.8);
  ctx.quadraticCurveTo(w * 0.25, h * 0.74, w * 0.45, h);
  ctx.fill();
  ctx.fillStyle = '#d8322b';
  ctx.beginPath();
  ctx.moveTo(w * 0.58, h * 0.78);
  ctx.lineTo(w * 0.72, h * 0.78);
  ctx.lineTo(w * 0.69, h * 0.83);
  ctx.lineTo(w * 0.61, h * 0.83);
  ctx.fill();
}
