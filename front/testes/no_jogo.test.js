// The in-game panel: the previous smooth-game measurement, the memory sentences, each game's row.
import { describe, expect, it } from 'vitest';
import { configsListadas, linhaDaAnterior, linhaDoPesado, medicaoAnterior, paraGuardar, poucaMemoria, situacaoDaConfig, somaDosPesados } from '../src/console/telas/turbo/no_jogo/no_jogo.js';

describe('medição anterior', () => {
  const m = { fps_agora: 118, trancos_por_minuto: 6 };
  it('guardada e lida de volta compara com a nova', () => {
    const a = medicaoAnterior(paraGuardar({ fps_agora: 90, trancos_por_minuto: 12 }, 1));
    expect(linhaDaAnterior(a, m)).toBe('Medição anterior: 12×/min a 90 fps → agora 6×/min a 118 fps.');
  });
  it.each([[null], ['{'], ['{"trancos":"x","fps":1}'], ['[]']])('%s não é medição', (t) => {
    expect(medicaoAnterior(t)).toBeNull();
    expect(linhaDaAnterior(medicaoAnterior(t), m)).toBeNull();
  });
});

describe('memória', () => {
  it.each([
    [2.4, 16, true],
    [2.4, 32, false],
    [2.5, 8, false],
  ])('%s livres de %s: pouco %s', (livre_gb, total_gb, pouco) => expect(poucaMemoria({ livre_gb, total_gb })).toBe(pouco));
  it('pesados', () => {
    expect(somaDosPesados({ pesados: [{ mb: 1024 }, { mb: 512 }] })).toBe(1536);
    expect(linhaDoPesado({ nome: 'chrome.exe', mb: 1946, processos: 14 })).toBe('chrome.exe · 1,9 GB (14 processos)');
    expect(linhaDoPesado({ nome: 'a.exe', mb: 512, processos: 1 })).toBe('a.exe · 0,5 GB');
  });
});

describe('configuração do jogo', () => {
  const previsao = [{ chave: 'k', antes: '1', depois: '0', por_que: 'p' }];
  it('só os jogos com arquivo', () => expect(configsListadas([{ id: 'a', arquivo: null }, { id: 'b', arquivo: 'x' }]).map((c) => c.id)).toEqual(['b']));
  it.each([
    ['aplicado com o jogo aberto', { aplicado: true, aberto: true, previsao }, 'aplicado', 'Desfazer', false],
    ['ilegível', { ilegivel: 'Arquivo torto.', previsao }, 'ilegivel', 'Aplicar', false],
    ['nada a mudar', { previsao: [] }, 'leve', null, false],
    ['previsão com o jogo aberto', { aberto: true, previsao }, 'previsao', 'Aplicar', true],
    ['previsão', { aberto: false, previsao }, 'previsao', 'Aplicar', false],
  ])('%s', (_, c, tipo, botao, bloqueado) => expect(situacaoDaConfig(c)).toMatchObject({ tipo, botao, bloqueado }));
});
