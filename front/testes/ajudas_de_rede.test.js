// The bandwidth hold's lines: policy names, what it acts on, and each toggle answer.
import { describe, expect, it } from 'vitest';
import { linhaDeAgindo, nomeDaPolitica, resultadoDaBanda } from '../src/console/telas/rede/ajudas_de_rede.js';

describe('o que a banda segura', () => {
  it('o prefixo sai em qualquer caixa, só no começo', () => {
    expect(['QUELMO-Steam.exe', 'quelmo-x-quelmo-y', 'Outra'].map(nomeDaPolitica)).toEqual(['Steam.exe', 'x-quelmo-y', 'Outra']);
  });

  it.each([
    [{ agindo_em: null, politicas: ['QUELMO-a.exe'] }, null],
    [{ agindo_em: 'cs2.exe', politicas: [], update_limitado: false }, 'Agindo em cs2.exe'],
    [{ agindo_em: 'cs2.exe', politicas: ['QUELMO-Steam.exe', 'QUELMO-<b>x</b>.exe'], update_limitado: true }, 'Agindo em cs2.exe: Steam.exe, <b>x</b>.exe · Windows Update limitado'],
  ])('%#', (painel, linha) => {
    expect(linhaDeAgindo(painel)).toBe(linha);
  });
});

describe('o resultado de ligar ou desligar', () => {
  const aplicado = (extra) => ({ tipo: 'Aplicado', politicas: ['a'], update_limitado: true, update_confirmado: 'Confirmado', ressalva: null, avisos: [], ...extra });
  it.each([
    [aplicado({}), false, 'ok', ['Envio limitado agora: 1 programa.', 'Windows Update em segundo plano limitado (o Windows confirmou).']],
    [aplicado({ politicas: [], update_limitado: false }), true, 'ok', ['Nenhum programa de fundo enviando agora.']],
    [aplicado({ politicas: ['a', 'b'], update_confirmado: 'NaoSeAplica', ressalva: 'Só no cabo.', avisos: ['Aviso 1'] }), true, 'atencao',
      ['Envio limitado agora: 2 programas.', 'Windows Update em segundo plano limitado.', 'Só no cabo.', 'Aviso 1']],
    [aplicado({ update_confirmado: { Divergente: 5 } }), true, 'ok', ['Envio limitado agora: 1 programa.', 'O limite do Windows Update foi escrito, mas o Windows está usando outro valor (outra política manda mais).']],
    [aplicado({ update_confirmado: { NaoConsegui: 'reg: 5' } }), true, 'ok', ['Envio limitado agora: 1 programa.', 'O limite do Windows Update foi escrito, mas não consegui conferir se o Windows está usando.']],
    [{ tipo: 'NadaALimitar', avisos: ['x'] }, true, 'ok', ['Nada de fundo para segurar agora.', 'x']],
    [{ tipo: 'NadaALimitar', avisos: [] }, false, 'ok', ['Ligado. Age quando um jogo abrir.']],
    [{ tipo: 'SemAdministrador' }, false, 'atencao', ['Segurar a banda exige abrir o QUELMO como administrador.']],
    [{ tipo: 'IndisponivelNesteWindows', motivo: 'sem QoS' }, false, 'perigo', ['Este Windows não deixa: sem QoS']],
    [{ tipo: 'Desligado' }, false, 'ok', ['Desligado. O que estava limitado voltou.']],
    [{ tipo: 'JaAplicado' }, true, 'ok', ['Já está agindo neste jogo.']],
  ])('%#', (r, agindo, tom, linhas) => {
    expect(resultadoDaBanda(r, agindo)).toEqual({ tom, linhas });
  });
});
