// The graphics driver panel's rows per maker and what an NVIDIA profile still has to apply.
import { describe, expect, it } from 'vitest';
import { PERFIS_NVIDIA, contagemDoPerfil, linhaDaPlaca, linhasAmd, linhasIntel, linhasNvidia, mensagemDe, quePerfilFalta } from '../src/console/telas/turbo/driver/driver.js';

const nvidia = (aplicados) => ({
  estado: 'Disponivel',
  ajustes: ['energia', 'cache_shader', 'cache_shader_tamanho', 'latencia', 'vsync', 'textura'].map((id) => ({
    id,
    titulo: 'T ' + id,
    explicacao: 'E',
    historico: aplicados.includes(id) ? 'h-' + id : null,
    aplicado: aplicados.includes(id),
  })),
});
const perfil = (nome) => PERFIS_NVIDIA.find((p) => p.nome === nome);

describe('NVIDIA', () => {
  it('uma linha por ajuste; a ligada desfaz pelo histórico, a desligada aplica pelo id', () => {
    const l = linhasNvidia(nvidia(['vsync']));
    expect(l).toHaveLength(6);
    expect(l.find((x) => x.titulo === 'T vsync')).toMatchObject({ ligado: true, peloUsuario: false, acao: { comando: 'desfazer', argumento: 'h-vsync' } });
    expect(l[0].acao).toEqual({ comando: 'aplicarNvidia', argumento: 'energia' });
  });

  it.each(['NaoCarregou', 'SemPlacaNvidia'])('%s: sem linhas', (estado) => expect(linhasNvidia({ estado, ajustes: [] })).toEqual([]));

  it.each([
    ['Competitivo', ['energia', 'vsync'], ['cache_shader', 'cache_shader_tamanho', 'latencia'], 2],
    ['Equilibrado', ['energia', 'cache_shader', 'cache_shader_tamanho'], [], 3],
    ['Tudo que há', [], ['energia', 'cache_shader', 'cache_shader_tamanho', 'latencia', 'vsync', 'textura'], 0],
  ])('%s com %j aplicados', (nome, aplicados, faltam, feitos) => {
    expect(quePerfilFalta(perfil(nome), nvidia(aplicados))).toEqual(faltam);
    expect(contagemDoPerfil(perfil(nome), nvidia(aplicados))).toBe(feitos);
  });
});

describe('AMD e Intel', () => {
  it('campo nulo some; ligado por fora fica marcado e não é desligado pelo programa', () => {
    const l = linhasAmd({ estado: 'Disponivel', ajustes: { anti_lag: true, afmf: false, rsr: null }, aplicados: [] });
    expect(l.map((x) => x.titulo)).toEqual(['Radeon Anti-Lag', 'AMD Fluid Motion Frames']);
    expect(l[0]).toMatchObject({ ligado: true, peloUsuario: true, acao: { comando: 'aplicarAmd', argumento: 'amd-antilag' } });
    expect(l[1]).toMatchObject({ ligado: false, peloUsuario: false });
  });

  it('ligado pelo programa desfaz pelo id', () => {
    const [l] = linhasAmd({ estado: 'Disponivel', ajustes: { anti_lag: 1 }, aplicados: ['amd-antilag'] });
    expect(l).toMatchObject({ ligado: true, peloUsuario: false, acao: { comando: 'desfazer', argumento: 'amd-antilag' } });
  });

  it.each([
    [{ baixa_latencia: 2 }, [], true, true],
    [{ baixa_latencia: 1 }, ['intel-latencia'], true, false],
    [{}, [], false, false],
  ])('Intel %j %j', (ajustes, aplicados, ligado, peloUsuario) =>
    expect(linhasIntel({ estado: 'Disponivel', ajustes, aplicados })[0]).toMatchObject({ ligado, peloUsuario }));

  it('sem ajustes ou indisponível: nada', () => {
    expect(linhasAmd({ estado: 'Disponivel' })).toEqual([]);
    expect(linhasIntel({ estado: 'NaoCarregou', ajustes: {} })).toEqual([]);
  });
});

it.each([
  [{ placa: { nome: 'RTX 3070', driver: '560.94' } }, 'RTX 3070 · driver 560.94'],
  [{ placa: { nome: 'RTX 3070', driver: null } }, 'RTX 3070'],
  [null, ''],
])('linha da placa %#', (hw, texto) => expect(linhaDaPlaca(hw)).toBe(texto));

it.each([
  [{ success: true, message: 'Ligado.' }, 'Ligado.'],
  ['cs2.exe limitado a 60 FPS pelo driver.', 'cs2.exe limitado a 60 FPS pelo driver.'],
  [{ success: true }, null],
  [null, null],
])('mensagem %#', (r, m) => expect(mensagemDe(r)).toBe(m));
