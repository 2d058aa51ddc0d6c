// The seasonal calendar over its boundaries, Easter over several years and the lookup by id.
import { describe, expect, it } from 'vitest';
import { dataDaPascoa, epocaDoDia, epocaPorId } from '../src/console/lib/epocas.js';

const dia = (a, m, d) => new Date(a, m - 1, d, 12);

describe('epocaDoDia', () => {
  it.each([
    [dia(2026, 1, 2), 'ano-novo'],
    [dia(2026, 1, 3), null],
    [dia(2025, 12, 27), 'ano-novo'],
    [dia(2025, 12, 26), null],
    [dia(2025, 2, 28), null],
    [dia(2025, 3, 1), 'carnaval'],
    [dia(2025, 3, 5), 'carnaval'],
    [dia(2025, 3, 6), null],
    [dia(2025, 4, 12), null],
    [dia(2025, 4, 13), 'pascoa'],
    [dia(2025, 4, 21), 'pascoa'],
    [dia(2025, 4, 22), null],
    [dia(2025, 6, 1), 'festa-junina'],
    [dia(2025, 7, 15), 'festa-junina'],
    [dia(2025, 7, 16), null],
    [dia(2025, 10, 5), 'dia-das-criancas'],
    [dia(2025, 10, 12), 'dia-das-criancas'],
    [dia(2025, 10, 13), null],
    [dia(2025, 10, 20), 'halloween'],
    [dia(2025, 10, 31), 'halloween'],
    [dia(2025, 11, 1), null],
    // The first minute and the last minute of a day are the same calendar day.
    [new Date(2025, 2, 1, 0, 0), 'carnaval'],
    [new Date(2025, 2, 5, 23, 59), 'carnaval'],
  ])('%s → %s', (data, id) => {
    expect(epocaDoDia(data)?.id ?? null).toBe(id);
  });

  it('an invalid date is no season', () => {
    expect(epocaDoDia(new Date(NaN))).toBeNull();
    expect(epocaDoDia(undefined)).toBeNull();
  });
});

describe('dataDaPascoa', () => {
  it.each([
    [2019, 4, 21],
    [2024, 3, 31],
    [2025, 4, 20],
    [2026, 4, 5],
    [2038, 4, 25],
    [2285, 3, 22],
  ])('%i → %i/%i', (ano, mes, d) => {
    const p = dataDaPascoa(ano);
    expect([p.getFullYear(), p.getMonth() + 1, p.getDate()]).toEqual([ano, mes, d]);
  });
});

describe('epocaPorId', () => {
  it.each([
    ['pascoa', 'Páscoa'],
    ['', null],
    ['natal', null],
    [undefined, null],
    ['toString', null],
  ])('%s → %s', (id, nome) => {
    expect(epocaPorId(id)?.nome ?? null).toBe(nome);
  });

  it('carries what each season brings', () => {
    expect(epocaPorId('festa-junina')).toEqual({
      id: 'festa-junina', nome: 'Festa Junina', saudacao: 'Arraiá do QUELMO!', acessorio: 'chapeu-de-palha', efeito: 'bandeirinhas',
    });
  });
});
