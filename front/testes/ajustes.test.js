// The settings screen's and the support section's texts and rules.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { epocasLigadas, estadoDaVersao, iaLigada, linhaDaSobreposicao, paginaSegura, textoDoModoSeguro, textoDoRelatorio } from '../src/console/telas/ajustes/ajustes.js';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
});

describe('versão', () => {
  it.each([
    [{ comparacao: 'HaVersaoNova', versao_publicada: '4.1.0', versao_publicada_exibida: '4.1', pagina: 'https://exemplo.com/r/4.1' }, 'A 4.1 já saiu', 'https://exemplo.com/r/4.1'],
    [{ comparacao: 'HaVersaoNova', versao_publicada: '4.1.0', pagina: null }, 'A 4.1.0 já saiu', null],
    [{ comparacao: 'HaVersaoNova', versao_publicada_exibida: '4.1', pagina: 'javascript:alert(1)' }, 'A 4.1 já saiu', null],
    [{ comparacao: 'HaVersaoNova', versao_publicada_exibida: '4.1', pagina: 'http://exemplo.com' }, 'A 4.1 já saiu', null],
    [{ comparacao: 'NaoSei' }, 'Não consegui conferir se há versão nova', null],
    [{ comparacao: 'NaoHaNova' }, 'É a mais nova', null],
    [null, 'É a mais nova', null],
  ])('%j', (nova, texto, pagina) => {
    expect(estadoDaVersao(nova)).toEqual({ texto, pagina });
  });

  it.each(['https://', 'ftp://x', '', 42, 'https//x'])('%s is no release page', (e) => {
    expect(paginaSegura(e)).toBeNull();
  });
});

describe('textos', () => {
  it.each([
    [{ path: 'C:\\r.txt', note: '' }, 'Relatório salvo em C:\\r.txt. Mande ao suporte pelo Discord.'],
    [{ path: 'C:\\r.txt', note: 'Sem a última partida.' }, 'Relatório salvo em C:\\r.txt. Mande ao suporte pelo Discord. Sem a última partida.'],
  ])('%j', (r, t) => {
    expect(textoDoRelatorio(r)).toBe(t);
  });

  it('safe mode and the overlay line', () => {
    expect(textoDoModoSeguro({ ativo: true, quedas_seguidas: 3 })).toMatch(/^O QUELMO fechou de repente 3 vezes seguidas /);
    expect(linhaDaSobreposicao({ ligado: true, jogo: 'FiveM' })).toBe('Na tela agora em FiveM.');
    expect(linhaDaSobreposicao({ ligado: true, jogo: null })).toBe('Na tela agora.');
    expect(linhaDaSobreposicao(null)).toBe('Aparece sozinho quando um jogo abre, se o anticheat dele deixar.');
  });

  it('local keys: only "ligada" turns the assistant on, only "desligada" the seasons off, a throwing storage keeps the defaults', () => {
    expect([iaLigada(), epocasLigadas()]).toEqual([false, true]);
    localStorage.setItem('quelmo.ia', 'ligada');
    localStorage.setItem('quelmo.epoca', 'desligada');
    expect([iaLigada(), epocasLigadas()]).toEqual([true, false]);
    vi.spyOn(localStorage, 'getItem').mockImplementation(() => {
      throw new Error('bloqueado');
    });
    expect([iaLigada(), epocasLigadas()]).toEqual([false, true]);
  });
});
