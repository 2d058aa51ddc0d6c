// The display screen's texts: the meter at its clamps, the verdict tones, the countdown, notices, VRR lines.
import { describe, expect, it } from 'vitest';
import {
  hzAgora, linhaDoModo, linhasDoVrr, medidor, recadoDoManter, recadoDoVoltar, recadoSemConfirmacao,
  segundosDoPrazo, segundosRestantes, textosDaConfirmacao, tituloDoMonitor, tomDoVeredito, vrrTemAjuda,
} from '../src/console/telas/tela/tela.js';

const modo = (hz, largura = 1920, altura = 1080) => ({ largura, altura, bits: 32, hz, flags: 0, orientacao: 0, x: 0, y: 0 });
const monitor = (atual, hz_maximo_aqui, extra = {}) => ({ dispositivo: '\\\\.\\DISPLAY1', nome: '', principal: false, atual, hz_maximo_aqui, ...extra });

describe('medidor', () => {
  it.each([
    [60, 180, 100 / 3, 'atencao'],
    [179, 180, (179 / 180) * 100, 'ok'],
    [178, 180, (178 / 180) * 100, 'atencao'],
    [144, 144, 100, 'ok'],
    [240, 144, 100, 'ok'],
    [1, 144, 3, 'atencao'],
  ])('%s de %s Hz → %s%% em %s', (hz, maximo, largura, tom) => {
    const m = medidor(monitor(modo(hz), maximo));
    expect(m.largura).toBeCloseTo(largura, 6);
    expect(m.tom).toBe(tom);
    expect(m.dica).toBe(`${hz} de ${maximo} Hz`);
    expect(m.marcas).toEqual(['0', `${hz} Hz em uso`, `${maximo} Hz`]);
  });

  it.each([
    ['sem modo lido', monitor(null, 144)],
    ['sem máximo', monitor(modo(60), 0)],
    ['máximo ausente', monitor(modo(60), null)],
  ])('%s: nenhum medidor', (_, m) => {
    expect(medidor(m)).toBeNull();
  });
});

describe('o cabeçalho do monitor', () => {
  it.each([
    [monitor(modo(60), 144, { nome: 'AOC 24G2', principal: true }), 'AOC 24G2', '1920×1080 · principal', '60'],
    [monitor(modo(75, 2560, 1440), 75), '\\\\.\\DISPLAY1', '2560×1440', '75'],
    [monitor(null, 144, { principal: true }), '\\\\.\\DISPLAY1', 'resolução não lida · principal', '—'],
  ])('%#', (m, titulo, linha, hz) => {
    expect(tituloDoMonitor(m)).toBe(titulo);
    expect(linhaDoModo(m)).toBe(linha);
    expect(hzAgora(m)).toBe(hz);
  });

  it.each([
    ['NoMaximo', 'ok'], ['ModosIlegiveis', 'neutro'], ['UmClique', 'atencao'], ['CaboOuPortaLimitando', 'atencao'], ['SoEmOutraResolucao', 'atencao'],
  ])('veredito %s → tom %s', (estado, tom) => {
    expect(tomDoVeredito(estado)).toBe(tom);
  });
});

describe('a contagem', () => {
  it.each([
    [15000, 15], [14001, 15], [14000, 14], [999, 1], [0, 0], [-5, 0], [null, 0],
  ])('prazo de %s ms → %s s', (prazo, s) => {
    expect(segundosDoPrazo(prazo)).toBe(s);
  });

  it('conta pelo prazo, não pelos tiques: um relógio atrasado nunca mostra mais tempo', () => {
    const prazoEm = 100_000 + 15_000;
    expect(segundosRestantes(prazoEm, 100_000)).toBe(15);
    expect(segundosRestantes(prazoEm, 100_000 + 9_300)).toBe(6);
    expect(segundosRestantes(prazoEm, prazoEm)).toBe(0);
    expect(segundosRestantes(prazoEm, prazoEm + 4_000)).toBe(0);
  });

  it('a barra e os recados do fim', () => {
    const troca = { token: 7, dispositivo: 'D', hz_anterior: 60, hz_novo: 144, prazo_ms: 15000 };
    expect(textosDaConfirmacao(troca, 12)).toEqual({
      pergunta: 'A imagem está boa em 144 Hz?',
      linha: 'Sem resposta, volta para 60 Hz em 12 s.',
    });
    expect(recadoSemConfirmacao(troca)).toEqual({ tipo: 'atencao', texto: 'Sem confirmação: a tela voltou para 60 Hz.' });
    expect(recadoDoManter({ estado: 'Mantida', id: 'x', hz: 144 })).toEqual({ tipo: 'ok', texto: 'Pronto: 144 Hz. Para voltar, use o Histórico.' });
    expect(recadoDoManter({ estado: 'Voltou', hz: 60 })).toEqual({ tipo: 'atencao', texto: 'A tela voltou para 60 Hz.' });
    expect(recadoDoVoltar({ estado: 'Voltou', hz: 60 })).toEqual({ tipo: 'ok', texto: 'Voltou para 60 Hz.' });
  });
});

describe('VRR', () => {
  it('uma linha por monitor, com a faixa só quando as duas pontas são conhecidas', () => {
    const lista = [
      { nome: 'AOC 24G2', min_hz: 48, max_hz: 144, vrr: 'Anunciado' },
      { nome: null, min_hz: 40, max_hz: 165, vrr: 'Provavel' },
      { nome: '<b>Tela</b>', min_hz: null, max_hz: 60, vrr: 'NaoAnunciado' },
    ];
    expect(linhasDoVrr(lista)).toEqual([
      { nome: 'AOC 24G2', resto: ' · 48–144 Hz: faz taxa variável (FreeSync/G-Sync Compatible anunciado).' },
      { nome: 'Monitor 2', resto: ' · 40–165 Hz: provavelmente faz taxa variável (faixa larga no monitor).' },
      { nome: '<b>Tela</b>', resto: ': taxa fixa.' },
    ]);
    expect(vrrTemAjuda(lista)).toBe(true);
  });

  it('todos de taxa fixa: as linhas sem a ajuda; lista vazia ou falha: nada', () => {
    const fixos = [{ nome: 'A', min_hz: 60, max_hz: 60, vrr: 'NaoAnunciado' }, { nome: 'B', vrr: 'NaoAnunciado' }];
    expect(linhasDoVrr(fixos)).toHaveLength(2);
    expect(vrrTemAjuda(fixos)).toBe(false);
    expect(linhasDoVrr([])).toEqual([]);
    expect(linhasDoVrr(null)).toEqual([]);
  });
});
