// Dates written by hand: each as the browser's own pt-BR formats write it, on the local calendar.
import { describe, expect, it } from 'vitest';
import { dataCurta, dataEHora, diaMesEAno } from '../src/console/lib/datas.js';

const instantes = [
  new Date(2026, 0, 1, 0, 0),
  new Date(2026, 1, 28, 9, 5),
  new Date(2026, 4, 9, 23, 59),
  new Date(2026, 8, 15, 12, 30),
  new Date(2026, 11, 31, 7, 7),
  new Date(2024, 1, 29, 18, 0),
  new Date(999, 5, 3, 1, 2),
  ...Array.from({ length: 12 }, (_, m) => new Date(2025, m, 10 + m, m * 2, m * 5)),
].map((d) => d.getTime() / 1000);

describe('as datas escritas à mão', () => {
  it.each(instantes)('%s segundos como o navegador escreve', (s) => {
    const d = new Date(s * 1000);
    expect(dataCurta(s)).toBe(d.toLocaleDateString('pt-BR'));
    expect(dataEHora(s)).toBe(d.toLocaleString('pt-BR', { dateStyle: 'short', timeStyle: 'short' }));
    expect(diaMesEAno(s)).toBe(d.toLocaleDateString('pt-BR', { day: 'numeric', month: 'short', year: 'numeric' }));
  });

  it('sem instante é o começo de 1970; o que não é data fica como o navegador escreve', () => {
    expect(dataCurta(null)).toBe(new Date(0).toLocaleDateString('pt-BR'));
    for (const f of [dataCurta, dataEHora, diaMesEAno]) expect(f('ontem')).toBe(new Date(NaN).toLocaleDateString('pt-BR'));
  });
});
