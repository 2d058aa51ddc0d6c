// The network tests: the bufferbloat grade at each boundary, the tiles, program and server lines, the
// FiveM list split on CRLF and LF with blanks kept.
import { describe, expect, it } from 'vitest';
import { entradasDoTexto, ladrilhosDaFila, linhaDoPrograma, linhaDoServidor, notaDaFila } from '../src/console/telas/rede/testes_de_rede.js';

const fase = (a_mais_ms, extra = {}) => ({ ping_ms: 20, perda_pct: 0, mbps: 100, a_mais_ms, classe: null, ...extra });

describe('a nota da fila', () => {
  it.each([
    [46, 213, 'D', 'perigo'], [3, 4, 'A+', 'ok'], [4.9, null, 'A+', 'ok'], [5, 0, 'A', 'ok'], [29.9, 1, 'A', 'ok'], [30, 1, 'B', 'ok'],
    [59, 60, 'C', 'atencao'], [199, 0, 'C', 'atencao'], [200, 0, 'D', 'perigo'], [399, 0, 'D', 'perigo'], [400, 0, 'F', 'perigo'],
  ])('%s e %s ms → %s', (b, e, nota, tom) => {
    expect(notaDaFila({ parado: fase(null), baixando: fase(b), enviando: fase(e) })).toEqual({ nota, tom });
  });

  it('sem nenhum valor medido: sem nota', () => {
    expect(notaDaFila({ parado: fase(null), baixando: fase(null), enviando: fase(NaN) })).toBeNull();
    expect(notaDaFila(null)).toBeNull();
  });
});

describe('os ladrilhos', () => {
  it('parado sem carga, carregado que não encheu, perda e classe', () => {
    const l = ladrilhosDaFila({
      parado: fase(null, { ping_ms: 14.4, classe: null }),
      baixando: fase(null, { ping_ms: null, classe: 'Ruim' }),
      enviando: fase(23.6, { ping_ms: 37.5, mbps: 47.6, perda_pct: 2.5, classe: 'Atencao' }),
    });
    expect(l).toEqual([
      { id: 'parado', nome: 'Parado', tom: null, ping: '14 ms', linha: 'sem carga' },
      { id: 'baixando', nome: 'Baixando', tom: 'perigo', ping: '—', linha: 'não encheu a linha' },
      { id: 'enviando', nome: 'Enviando', tom: 'atencao', ping: '38 ms', linha: '+24 ms · 48 Mb/s · 3% perda' },
    ]);
    expect(ladrilhosDaFila({ baixando: fase(8, { mbps: null }) })[1].linha).toBe('+8 ms · —');
  });
});

describe('linhas', () => {
  it('programas com uma casa, ausente como 0', () => {
    expect(linhaDoPrograma({ programa: '<b>Steam</b>', envio_mbps: 0.25, recebe_mbps: 18.44 })).toEqual({ programa: '<b>Steam</b>', uso: 'enviando 0,3 · baixando 18,4 Mb/s' });
    expect(linhaDoPrograma({ programa: 'x' }).uso).toBe('enviando 0,0 · baixando 0,0 Mb/s');
  });

  it.each([
    [{ entrada: 'cfx.re/join/abc', nome: 'RP Brasil', endereco: '1.2.3.4:30120', ping_ms: 18.6, falhas_pct: 0, por_proxy: false, erro: null },
      { nome: 'RP Brasil', detalhe: '1.2.3.4:30120', ping: '19 ms' }],
    [{ entrada: 'cfx.re/join/xyz', nome: null, endereco: 'proxy', ping_ms: 40, falhas_pct: 20, por_proxy: true, erro: null },
      { nome: 'cfx.re/join/xyz', detalhe: 'proxy (pelo proxy do FiveM: o ping medido é o do proxy) · 20% sem resposta', ping: '40 ms' }],
    [{ entrada: 'lixo', nome: null, endereco: null, ping_ms: null, falhas_pct: 0, por_proxy: false, erro: 'Não entendi "lixo".' },
      { nome: 'lixo', detalhe: 'Não entendi "lixo".', ping: '—' }],
  ])('servidor %#', (s, linha) => {
    expect(linhaDoServidor(s)).toEqual(linha);
  });

  it('a lista vai linha a linha, CRLF ou LF, com as linhas em branco', () => {
    expect(entradasDoTexto('a:1\r\n\r\nb:2\n  \nc:3')).toEqual(['a:1', '', 'b:2', '  ', 'c:3']);
    expect(entradasDoTexto('')).toEqual(['']);
  });
});
