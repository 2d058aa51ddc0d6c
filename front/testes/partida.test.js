// The match summary, its sentences and the ask box's routing, as case tables.
import { describe, expect, it } from 'vitest';
import {
  chaveDaPartida,
  continuarConversa,
  duracaoDaPartida,
  falaDoAssistente,
  falaDoFimDaPartida,
  fraseDaComparacao,
  mesmoJogo,
  ofereceJogoLiso,
  resumirPartida,
  rotear,
  textoParaCompartilhar,
} from '../src/console/casca/falas.js';

const AGORA = 1_800_000_000;

function relatorio(mudar = {}) {
  return {
    jogo: 'Counter-Strike 2',
    fim: AGORA - 10,
    janelas_comparaveis: 40,
    fps_medio: 212.4,
    pior_low_1pct: 118.6,
    trancos: 14,
    janelas_com_trancos: 126,
    anteriores: null,
    rede: null,
    ...mudar,
  };
}

describe('duracaoDaPartida', () => {
  it.each([
    [3900, '1h05'],
    [29, '1 min'],
    [7170, '2h'],
    [0, '1 min'],
    [3599, '1h'],
    [2970, '50 min'],
    [157, '2 min'],
    [179.6, '2 min'],
    [180, '3 min'],
    [200, '3 min'],
  ])('%i s → %s', (s, t) => expect(duracaoDaPartida(s)).toBe(t));
});

describe('resumirPartida', () => {
  it('sem relatório: curta abaixo de 210 s, sem medição a partir daí', () => {
    for (const [segundos, porque] of [
      [200, 'curta'],
      [209, 'curta'],
      [210, 'sem-medicao'],
      [600, 'sem-medicao'],
    ]) {
      expect(resumirPartida({ jogo: 'FiveM', segundos }, null, AGORA), String(segundos)).toMatchObject({
        medido: false,
        porque,
      });
    }
  });

  // A run's first window begins three minutes in; the run before ended by the time this one began.
  it('o relatório pertence à partida pelo nome e por uma janela começada depois do primeiro minuto dela', () => {
    const ev = { jogo: 'FiveM_GTAProcess', segundos: 1200 };
    const inicio = AGORA - 1200;
    const casos = [
      ['FiveM', inicio + 180, true],
      ['FiveM', inicio + 60, true],
      ['FiveM', inicio + 59, false],
      ['FiveM', inicio - 30, false],
      ['Valorant', AGORA, false],
      ['!!!', AGORA, false],
    ];
    for (const [jogo, fim, pertence] of casos) {
      const r = resumirPartida(ev, relatorio({ jogo, fim }), AGORA);
      expect(r.medido, jogo + '@' + fim).toBe(pertence);
    }
  });

  it('com o relógio da máquina no relatório, o fim é contado por ele e não pelo da página', () => {
    const ev = { jogo: 'Counter-Strike 2', segundos: 150 };
    const maquina = AGORA + 3600;
    const casos = [
      // The run before, measured two minutes before this short one began: the page's clock, an hour behind, would take it.
      [maquina - 150 - 120, false],
      [maquina - 150 + 60, true],
      [AGORA - 30, false],
    ];
    for (const [fim, pertence] of casos) {
      expect(resumirPartida(ev, relatorio({ fim, agora: maquina }), AGORA).medido, String(fim)).toBe(pertence);
      expect(resumirPartida(ev, relatorio({ fim, agora: maquina }), AGORA).porque ?? null).toBe(pertence ? null : 'curta');
    }
  });

  it('com a chave do jogo dos dois lados, o relatório pertence pela chave, não pelo nome', () => {
    const ev = { jogo: 'Counter-Strike 2', executavel: 'cs2.exe', chave: 'cs2', segundos: 1200 };
    const casos = [
      [{ jogo: 'cs2.exe', chave: 'cs2' }, true],
      [{ jogo: 'Counter-Strike 2', chave: 'cs2' }, true],
      [{ jogo: 'Counter-Strike 2', chave: 'valorant' }, false],
      [{ jogo: 'cs2.exe', chave: '' }, false],
      [{ jogo: 'Counter-Strike 2' }, true],
      [{ jogo: 'cs2.exe' }, false],
    ];
    for (const [mudar, pertence] of casos) {
      expect(resumirPartida(ev, relatorio(mudar), AGORA).medido, JSON.stringify(mudar)).toBe(pertence);
    }
    expect(resumirPartida({ ...ev, chave: '' }, relatorio({ chave: '' }), AGORA).medido).toBe(false);
  });

  it('um relatório sem janelas comparáveis não mede a partida', () => {
    const r = resumirPartida({ jogo: 'Counter-Strike 2', segundos: 900 }, relatorio({ janelas_comparaveis: 0 }), AGORA);
    expect(r).toMatchObject({ medido: false, porque: 'sem-medicao' });
  });

  it('trancos por minuto contam só os minutos com dados de trancos', () => {
    const ev = { jogo: 'Counter-Strike 2', segundos: 3000 };
    expect(resumirPartida(ev, relatorio(), AGORA).trancosPorMinuto).toBeCloseTo(14 / 42, 10);
    expect(resumirPartida(ev, relatorio({ janelas_com_trancos: 0 }), AGORA).trancosPorMinuto).toBeNull();
    expect(resumirPartida(ev, relatorio({ trancos: null }), AGORA).trancosPorMinuto).toBeNull();
  });

  it('a comparação com as anteriores pede duas partidas e os três números', () => {
    const ev = { jogo: 'Counter-Strike 2', segundos: 3000 };
    const ant = (partidas, menor, maior, mediana) => ({ anteriores: { partidas, menor_fps: menor, maior_fps: maior, mediana_fps: mediana } });
    const casos = [
      [{ fps_medio: 90, ...ant(2, 70, 80, 75) }, { sentido: 'acima', partidas: 2, mediana: 75 }],
      [{ fps_medio: 60, ...ant(3, 70, 80, 75) }, { sentido: 'abaixo', partidas: 3, mediana: 75 }],
      [{ fps_medio: 75, ...ant(3, 70, 80, 75) }, { sentido: 'dentro', partidas: 3, mediana: 75 }],
      [{ fps_medio: 90, ...ant(1, 70, 70, 70) }, null],
      [{ fps_medio: 90, ...ant(4, 70, null, 75) }, null],
      [{ fps_medio: null, ...ant(4, 70, 80, 75) }, null],
    ];
    for (const [mudar, esperado] of casos) expect(resumirPartida(ev, relatorio(mudar), AGORA).comparacao).toEqual(esperado);
  });
});

describe('chaves dos nomes', () => {
  it.each([
    ['Counter-Strike 2', 'counterstrike2'],
    ['Pokémon Unite', 'pokemonunite'],
    ['RobloxPlayerBeta', 'roblox'],
    ['FiveM Client', 'fivem'],
    ['™®', ''],
  ])('%s → "%s"', (n, k) => expect(chaveDaPartida(n)).toBe(k));

  it('uma chave vazia não casa com nenhum jogo', () => {
    expect(mesmoJogo('!!!', 'FiveM')).toBe(false);
    expect(mesmoJogo('—', '™')).toBe(false);
    expect(mesmoJogo('FiveM', 'FiveM_GTAProcess')).toBe(true);
  });
});

describe('frases da partida', () => {
  it('comparação, fala medida e texto para o Discord', () => {
    const r = {
      jogo: 'Counter-Strike 2',
      duracao: '1h05',
      medido: true,
      fps: 1212.4,
      low: 118.6,
      trancosPorMinuto: 14 / 42,
      comparacao: { sentido: 'acima', partidas: 2, mediana: 1075.2 },
      rede: { firmeza: 'Oscilando', frase: 'O ping oscilou no fim.' },
    };
    expect(fraseDaComparacao(r.comparacao)).toBe('Acima de todas as suas 2 partidas anteriores (mediana 1.075).');
    const f = falaDoFimDaPartida(r);
    expect(f.texto).toBe('Counter-Strike 2: 1.212 FPS médio, 1% pior 119 · 0,3 trancos/min.');
    expect(f.detalhe).toBe('1h05 de partida. Acima de todas as suas 2 partidas anteriores (mediana 1.075). O ping oscilou no fim.');
    expect(f.humor).toBe('feliz');
    expect(textoParaCompartilhar(r)).toBe(
      'Counter-Strike 2 · 1h05 de partida: 1.212 FPS médio · 1% pior 119 · 0,3 trancos/min. Acima de todas as suas 2 partidas anteriores (mediana 1.075). Medido pelo QUELMO.',
    );
  });

  it('abaixo de todas deixa o RUX preocupado; sem medição não tem botão', () => {
    const abaixo = falaDoFimDaPartida({ jogo: 'FiveM', duracao: '20 min', medido: true, fps: 50, low: null, trancosPorMinuto: null, comparacao: { sentido: 'abaixo', partidas: 3, mediana: 80 } });
    expect(abaixo.humor).toBe('preocupado');
    expect(abaixo.texto).toBe('FiveM: 50 FPS médio, 1% pior —.');
    const curta = falaDoFimDaPartida({ jogo: 'FiveM', duracao: '3 min', medido: false, porque: 'curta' });
    expect(curta).toMatchObject({ humor: 'atento', acoes: [] });
    expect(curta.detalhe).toBe('Foi curta demais para medir: a primeira medição sai três minutos depois de o jogo abrir.');
  });

  it('o teto só se oferece numa placa NVIDIA com 5 trancos por minuto ou mais', () => {
    const r = (t, fps = 100) => ({ medido: true, fps, trancosPorMinuto: t });
    expect(ofereceJogoLiso(r(5), true)).toBe(true);
    expect(ofereceJogoLiso(r(4.9), true)).toBe(false);
    expect(ofereceJogoLiso(r(8.2), false)).toBe(false);
    expect(ofereceJogoLiso(r(null), true)).toBe(false);
    expect(ofereceJogoLiso(r(9, null), true)).toBe(false);
    expect(ofereceJogoLiso({ medido: false }, true)).toBe(false);
  });
});

describe('a caixa de pergunta', () => {
  it.each([
    ['Meu PING com fortnite pula', 'rede'],
    ['o jogo está atrasado', 'latencia'],
    ['meu monitor é 144?', 'tela'],
    ['quero desfazer tudo', 'historico'],
    ['mais FPS', 'turbo'],
    ['e o valorant?', 'jogos'],
    ['minha cpu esquenta', 'energia'],
    ['qual o sentido da vida', null],
  ])('"%s" → %s', (q, area) => expect(rotear(q)).toBe(area));

  it('a conversa guarda as 6 últimas falas: a quarta pergunta tira a primeira', () => {
    let conversa = [];
    for (let i = 1; i <= 4; i++) conversa = continuarConversa(conversa, 'p' + i, 'r' + i);
    expect(conversa.map((e) => e.texto)).toEqual(['p2', 'r2', 'p3', 'r3', 'p4', 'r4']);
    expect(conversa[0].papel).toBe('pessoa');
    expect(conversa[1].papel).toBe('zeb');
  });

  it('resposta do assistente: aviso de restantes até 3, ações só de áreas do console', () => {
    const f4 = falaDoAssistente({ resposta: 'ok', humor: 'bravo', acoes: [], restantes: 4 });
    expect(f4.detalhe).toBeUndefined();
    expect(f4.humor).toBe('atento');
    const f3 = falaDoAssistente({
      resposta: 'ok',
      humor: 'feliz',
      acoes: [{ rotulo: 'Loja', area: 'loja' }, { rotulo: 'Rede', area: 'rede' }, { rotulo: 'Tela', area: 'tela' }],
      restantes: 3,
    });
    expect(f3.detalhe).toBe('Restam 3 perguntas para a IA hoje.');
    expect(falaDoAssistente({ resposta: 'ok', restantes: 1 }).detalhe).toBe('Resta 1 pergunta para a IA hoje.');
    expect(f3.acoes).toEqual([
      { rotulo: 'Rede', tipo: 'abrir', area: 'rede', principal: true },
      { rotulo: 'Tela', tipo: 'abrir', area: 'tela', principal: false },
    ]);
  });
});
