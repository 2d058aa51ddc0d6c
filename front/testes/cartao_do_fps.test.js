// The FPS card's drop alert and its lines.
import { describe, expect, it } from 'vitest';
import { atualizarAlerta, linhasDoCartao, mediana, novoAlerta } from '../src/overlay/cartao.js';

// An alert with a steady history of 100, 20 readings, the clock at 10 s.
function firme() {
  const a = novoAlerta();
  for (let i = 0; i < 20; i++) atualizarAlerta(a, 100, i * 500);
  return a;
}

describe('atualizarAlerta', () => {
  it('readings 1 to 20 only build the history; the 21st is the first judged', () => {
    const a = novoAlerta();
    for (let i = 0; i < 20; i++) expect(atualizarAlerta(a, i < 10 ? 100 : 10, i)).toBe(false);
    expect(a.abaixo).toBe(0);
    expect(a.historico).toHaveLength(20);
    const b = firme();
    atualizarAlerta(b, 10, 10_000);
    expect(b.abaixo).toBe(1);
  });

  it.each([
    ['one 70', [70], false],
    ['two 70 in a row', [70, 70], true],
    ['an 80 between resets the count', [70, 80, 70], false],
    ['exactly 75 is not low', [75, 75], false],
  ])('median 100: %s', (_, leituras, aceso) => {
    const a = firme();
    let r;
    leituras.forEach((v, i) => (r = atualizarAlerta(a, v, 10_000 + i * 500)));
    expect(r).toBe(aceso);
  });

  it('while lit: 80 keeps it; 90 ends it only once 3 s passed since lighting', () => {
    const a = firme();
    atualizarAlerta(a, 70, 10_000);
    atualizarAlerta(a, 70, 10_500);
    expect(a.aceso).toBe(true);
    expect(a.acesoEm).toBe(10_500);
    expect(atualizarAlerta(a, 80, 14_000)).toBe(true);
    expect(a.abaixo).toBe(0);
    expect(atualizarAlerta(a, 90, 13_499)).toBe(true);
    expect(atualizarAlerta(a, 90, 13_500)).toBe(false);
    // The reading that put it out joins the history.
    expect(a.historico.at(-1)).toBe(90);
  });

  it('lit readings are not stored, so a long drop keeps the old median', () => {
    const a = firme();
    for (let i = 0; i < 40; i++) atualizarAlerta(a, 50, 10_000 + i * 500);
    expect(a.aceso).toBe(true);
    // Only the first low reading, judged before the alert lit, joined the history.
    expect(a.historico).toEqual([...Array(20).fill(100), 50]);
  });

  it.each([0, null, undefined, -5, NaN, '70'])('a 1%% low of %s changes nothing', (v) => {
    const a = firme();
    atualizarAlerta(a, 70, 10_000);
    const antes = JSON.stringify(a);
    expect(atualizarAlerta(a, v, 10_500)).toBe(false);
    expect(JSON.stringify(a)).toBe(antes);
  });

  it('the history keeps the last 60; the median of an even count is the upper middle', () => {
    const a = novoAlerta();
    for (let i = 1; i <= 70; i++) atualizarAlerta(a, 100 + (i % 2), i);
    expect(a.historico).toHaveLength(60);
    expect(mediana([5, 1, 4, 2])).toBe(4);
    expect(mediana(Array.from({ length: 20 }, (_, i) => 20 - i))).toBe(11);
  });
});

describe('linhasDoCartao', () => {
  const textos = (c) => c.linhas.map((l) => (l.tipo === 'nota' ? l.texto : [l.rotulo, l.forte, l.depois].filter(Boolean).join(' ')));

  it.each([
    ['compacto', { modo: 'Minimo', fps: 1240 }, false, { compacto: true, fps: '1.240', unidade: 'fps', boost: null }, []],
    ['fps null com nota', { modo: 'Detalhado', fps: null, nota: 'Abra o QUELMO como administrador' }, false, { fps: '—', unidade: 'FPS NA TELA' }, ['Abra o QUELMO como administrador']],
    ['fps null sem nota', { modo: 'Detalhado', rotulo: 'FPS', fps: null }, false, { fps: '—', unidade: 'FPS' }, ['1% pior —', 'quadro — ms']],
    ['boost 0', { modo: 'Detalhado', rotulo: 'FPS', fps: 144, boost: 0, low_1pct: 98, quadro_ms: 8.333 }, false, { boost: null }, ['1% pior 98', 'quadro 8,3 ms']],
    ['boost 2', { modo: 'Detalhado', fps: 236, boost: 2, escala: null, na_tela: 118 }, false, { boost: '2×' }, ['tela 118', 'Frame Boost do QUELMO']],
    ['escala', { modo: 'Detalhado', fps: 90, escala: '75%' }, false, { boost: null }, ['escala 75%']],
    ['caiu', { modo: 'Detalhado', fps: 120, low_1pct: 60, quadro_ms: 8 }, true, {}, ['1% pior 60  · caiu', 'quadro 8,0 ms']],
  ])('%s', (_, leitura, aceso, cabeca, linhas) => {
    const c = linhasDoCartao(leitura, aceso);
    expect(c).toMatchObject(cabeca);
    expect(textos(c).map((t) => t.replace(/\s+/g, ' '))).toEqual(linhas.map((t) => t.replace(/\s+/g, ' ')));
  });

  it('a reading that is no object shows the dash', () => {
    expect(linhasDoCartao(null, false)).toMatchObject({ compacto: true, fps: '—' });
  });
});
