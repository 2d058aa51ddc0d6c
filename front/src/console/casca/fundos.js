// The console's backgrounds: the catalogue, reading back what was stored, preparing the player's own
// image, and the seasonal layer's fixed placements.

export const FUNDOS = Object.freeze([
  { id: 'limpo', nome: 'Limpo', tipo: 'limpo', imagem: null },
  { id: 'aurora', nome: 'Aurora', tipo: 'cena', imagem: null },
  { id: 'brasa', nome: 'Brasa', tipo: 'cena', imagem: null },
  { id: 'oceano', nome: 'Oceano', tipo: 'cena', imagem: null },
  { id: 'neon', nome: 'Neon', tipo: 'cena', imagem: null },
  { id: 'cidade', nome: 'Cidade', tipo: 'foto', imagem: '/previas/fivem-rua.jpg' },
  { id: 'morro', nome: 'Morro', tipo: 'foto', imagem: '/previas/fivem-morro.jpg' },
  { id: 'comodo', nome: 'Cômodo', tipo: 'comodo', imagem: null },
  { id: 'area', nome: 'Área de trabalho', tipo: 'area', imagem: null },
  { id: 'meu', nome: 'Sua imagem', tipo: 'foto', imagem: null },
]);

export function fundoPorId(id) {
  return FUNDOS.find((f) => f.id === id) ?? FUNDOS[0];
}

// Also maps an older version's values.
export function lerFundo(valor, imagem) {
  if (valor === 'sem') return 'area';
  if (valor === 'com') return 'comodo';
  if (valor === 'meu') return imagemGuardadaValida(imagem) ? 'meu' : 'limpo';
  return FUNDOS.some((f) => f.id === valor) ? valor : 'limpo';
}

export const AJUSTE_PADRAO = Object.freeze({ desfoque: 6, escurecer: 0.45 });

const limitado = (v, min, max, padrao) => (typeof v === 'number' && Number.isFinite(v) ? Math.min(max, Math.max(min, v)) : padrao);

export function lerAjuste(bruto) {
  let a = null;
  try {
    a = typeof bruto === 'string' ? JSON.parse(bruto) : bruto;
  } catch {
    a = null;
  }
  if (!a || typeof a !== 'object') return { ...AJUSTE_PADRAO };
  return {
    desfoque: limitado(a.desfoque, 0, 30, AJUSTE_PADRAO.desfoque),
    escurecer: limitado(a.escurecer, 0, 0.85, AJUSTE_PADRAO.escurecer),
  };
}

// Only a JPEG of our own making is ever put behind the console.
// The body must be plain base64 too: the address goes into a style's url("…").
export function imagemGuardadaValida(v) {
  return typeof v === 'string' && /^data:image\/jpeg;base64,[A-Za-z0-9+/]+={0,2}$/.test(v);
}

// The picture a background draws, or null.
export function imagemDoFundo(id, imagem) {
  const f = fundoPorId(id);
  if (f.id === 'meu') return imagemGuardadaValida(imagem) ? imagem : null;
  return f.imagem;
}

export const LADO_MAXIMO = 2560;
export const TAMANHO_MAXIMO = 31_457_280;

export function tamanhoAjustado(largura, altura) {
  const maior = Math.max(largura, altura);
  if (maior <= LADO_MAXIMO) return { largura, altura };
  const f = LADO_MAXIMO / maior;
  return { largura: Math.round(largura * f), altura: Math.round(altura * f) };
}

export class ErroDaImagem extends Error {}

// The file is decoded and drawn again as a JPEG, whatever it was: nothing of the original bytes is kept.
export async function prepararImagem(arquivo, { decodificar = globalThis.createImageBitmap, criarTela = criarCanvas } = {}) {
  if (!String(arquivo?.type ?? '').startsWith('image/')) throw new ErroDaImagem('Esse arquivo não é uma imagem.');
  if (arquivo.size > TAMANHO_MAXIMO) throw new ErroDaImagem('Imagem grande demais (máximo de 30 MB).');
  let bitmap;
  try {
    bitmap = await decodificar(arquivo);
  } catch {
    throw new ErroDaImagem('Não deu para abrir essa imagem.');
  }
  try {
    const { largura, altura } = tamanhoAjustado(bitmap.width, bitmap.height);
    const tela = criarTela(largura, altura);
    const ctx = tela.getContext('2d');
    if (!ctx) throw new ErroDaImagem('Não deu para preparar a imagem.');
    ctx.drawImage(bitmap, 0, 0, largura, altura);
    return tela.toDataURL('image/jpeg', 0.86);
  } finally {
    bitmap.close?.();
  }
}

function criarCanvas(largura, altura) {
  const c = document.createElement('canvas');
  c.width = largura;
  c.height = altura;
  return c;
}

// ---- the seasonal layer ----

export const PALETAS = Object.freeze({
  fogos: ['#ffd36b', '#ffffff', '#ffe9a8', '#f7c948'],
  confete: ['#ff4fa3', '#8b5cf6', '#2ec4b6', '#ffd36b'],
  ovinhos: ['#c4b5fd', '#fbcfe8', '#a7f3d0', '#fde68a'],
  bandeirinhas: ['#ef4444', '#3b82f6', '#facc15', '#22c55e', '#a855f7'],
  baloes: ['#3b82f6', '#facc15', '#ef4444', '#22c55e'],
  morcegos: ['#ff8a1f', '#a855f7', '#ffb347', '#7c3aed'],
});

const PALETA_DAS_PARTICULAS = { ovinhos: ['#ffffff', '#fbcfe8'] };

export function paletaDe(efeito) {
  return PALETAS[efeito] ?? PALETAS.fogos;
}

export const PARTICULAS = 26;
export const PECAS = 44;
const ARCOS = 6;

export function particulas(efeito) {
  const cores = PALETA_DAS_PARTICULAS[efeito] ?? paletaDe(efeito);
  return Array.from({ length: PARTICULAS }, (_, i) => ({
    esquerda: (37 * i + 11) % 100,
    tamanho: 3 + ((13 * i) % 7),
    desfoque: (5 * i) % 3,
    ciclo: 18 + ((7 * i) % 14),
    atraso: -((29 * i) % 31),
    deriva: ((17 * i) % 60) - 30,
    cor: cores[i % cores.length],
  }));
}

export function sobe(efeito) {
  return efeito === 'baloes' || efeito === 'fogos';
}

// Six sagging arcs in a 1000 × 40 space.
export function caminhoDaGuirlanda() {
  let d = 'M0 4';
  for (let k = 0; k < ARCOS; k++) {
    const x0 = (1000 * k) / ARCOS;
    const x1 = (1000 * (k + 1)) / ARCOS;
    d += ` Q${fmt((x0 + x1) / 2)} 32 ${fmt(x1)} 4`;
  }
  return d;
}

const fmt = (v) => String(Math.round(v * 100) / 100);

export function pecas(efeito) {
  const cores = paletaDe(efeito);
  const largura = 1000 / ARCOS;
  return Array.from({ length: PECAS }, (_, j) => {
    const x = ((j + 0.5) / PECAS) * 1000;
    const f = (x % largura) / largura;
    return {
      x,
      y: 4 + 14 * Math.sin(Math.PI * f),
      cor: cores[j % cores.length],
      atraso: -(Math.round(((0.37 * j) % 3) * 100) / 100),
    };
  });
}
