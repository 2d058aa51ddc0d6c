// The colours screen's maths: the neutral adjustment, the divider, the presets and stored profiles.
import { describe, expect, it } from 'vitest';
import {
  AJUSTE_PADRAO, PREDEFINICOES, ajusteInicial, ajusteSeguro, aplicarPredefinicao, desenharPrevia, gerador, matrizDeMatiz, predefinicaoEscolhida, valorDoCampo,
} from '../src/console/telas/cores/cores.js';

function imagem(w, h) {
  const aleatorio = gerador(7);
  const d = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < d.length; i++) d[i] = i % 4 === 3 ? 255 : Math.floor(aleatorio() * 256);
  return d;
}
const W = 40;
const H = 10;
const coluna = (d, x) => Array.from({ length: H }, (_, y) => Array.from(d.slice((y * W + x) * 4, (y * W + x) * 4 + 3)));

describe('desenharPrevia', () => {
  const origem = imagem(W, H);
  const forte = { saturacao: 90, brilho: 10, contraste: 20, gama: 130, matiz: 20 };

  it('the neutral adjustment leaves every pixel as in the source', () => {
    const d = new Uint8ClampedArray(origem.length);
    desenharPrevia(origem, d, W, H, AJUSTE_PADRAO, 0);
    expect(Array.from(d)).toEqual(Array.from(origem));
  });

  it('divider 100 shows the source only; 0 the adjusted picture only', () => {
    const so = new Uint8ClampedArray(origem.length);
    desenharPrevia(origem, so, W, H, forte, 100);
    expect(Array.from(so)).toEqual(Array.from(origem));
    const tudo = new Uint8ClampedArray(origem.length);
    desenharPrevia(origem, tudo, W, H, forte, 0);
    for (let x = 0; x < W; x++) expect(coluna(tudo, x)).not.toEqual(coluna(origem, x));
  });

  it('the divider at 50 splits at the middle column', () => {
    const d = new Uint8ClampedArray(origem.length);
    desenharPrevia(origem, d, W, H, forte, 50);
    expect(coluna(d, 19)).toEqual(coluna(origem, 19));
    expect(coluna(d, 20)).not.toEqual(coluna(origem, 20));
  });

  it('saturation 0 gives grey pixels; a hue of 0 is the identity matrix', () => {
    const d = new Uint8ClampedArray(origem.length);
    desenharPrevia(origem, d, W, H, { ...AJUSTE_PADRAO, saturacao: 0 }, 0);
    for (let i = 0; i < d.length; i += 4) expect(Math.max(d[i], d[i + 1], d[i + 2]) - Math.min(d[i], d[i + 1], d[i + 2])).toBeLessThanOrEqual(1);
    matrizDeMatiz(0).forEach((v, i) => expect(v).toBeCloseTo([1, 0, 0, 0, 1, 0, 0, 0, 1][i], 9));
  });

  it('a gamma of 0 in the adjustment is clamped, never a division by zero', () => {
    const d = new Uint8ClampedArray(origem.length);
    desenharPrevia(origem, d, W, H, { ...AJUSTE_PADRAO, gama: 0 }, 0);
    expect(Array.from(d).every((v) => Number.isFinite(v))).toBe(true);
    expect(d.some((v, i) => i % 4 !== 3 && v > 0 && v < 255)).toBe(true);
  });
});

describe('ajusteSeguro / ajusteInicial', () => {
  it.each([
    [{ saturacao: 50.6, brilho: -99, contraste: 99, gama: 0, matiz: 3.4 }, { saturacao: 51, brilho: -40, contraste: 40, gama: 70, matiz: 3 }],
    [{ saturacao: 'x', brilho: null, gama: Infinity }, AJUSTE_PADRAO],
    [null, AJUSTE_PADRAO],
    [[1, 2], AJUSTE_PADRAO],
  ])('%j', (a, seguro) => {
    expect(ajusteSeguro(a)).toEqual({ ...seguro });
  });

  it('the game profile, clamped; else the defaults with the monitor saturation', () => {
    const estado = { saturacao_atual: 63, perfis: { por_jogo: { fivem: { saturacao: 70, brilho: 0, contraste: 0, gama: 0, matiz: 0 } } } };
    expect(ajusteInicial(estado, { id: 'fivem' })).toEqual({ saturacao: 70, brilho: 0, contraste: 0, gama: 70, matiz: 0 });
    expect(ajusteInicial(estado, { id: 'cs2' })).toEqual({ ...AJUSTE_PADRAO, saturacao: 63 });
    expect(ajusteInicial(null, null)).toEqual(AJUSTE_PADRAO);
  });
});

describe('predefinições', () => {
  const competitivo = PREDEFINICOES.find((p) => p.id === 'competitivo');
  it('an unsupported field takes the default, and the preset then does not show as chosen', () => {
    const a = aplicarPredefinicao(competitivo, { saturacao: true, brilho: true, contraste: true, gama: false, matiz: true });
    expect(a).toEqual({ saturacao: 80, brilho: 8, contraste: 10, gama: 100, matiz: 0 });
    expect(predefinicaoEscolhida(a)).toBeNull();
    expect(predefinicaoEscolhida(aplicarPredefinicao(competitivo, {}))).toBe('competitivo');
    expect(predefinicaoEscolhida(AJUSTE_PADRAO)).toBe('natural');
  });

  it.each([
    ['saturacao', 50, '50%'],
    ['brilho', 8, '+8'],
    ['brilho', -6, '-6'],
    ['contraste', 0, '0'],
    ['gama', 100, '1,00'],
    ['gama', 92, '0,92'],
    ['matiz', -4, '-4°'],
  ])('%s %i → %s', (id, v, t) => {
    expect(valorDoCampo(id, v)).toBe(t);
  });
});
