// The Turbo panel's logic: the state line and the actions in their order, the proof's clock and
// figures, the recipe rows and the graphics profile card.
import { describe, expect, it } from 'vitest';
import {
  acoesDoTurbo,
  avisoDoRitmo,
  botoesDoPerfilGrafico,
  linhaDoEstado,
  linhasDaReceita,
  mexerAtrapalha,
  minutosESegundos,
  nomeDoGargalo,
  numerosDaProva,
  podeProvar,
  preenchimentoDoTurbo,
  rotuloDoProvar,
  textoDaDiferenca,
  textoDaProvaPlanejada,
  textoDoMultiplicador,
  textoDoPerfilGrafico,
  tomDoEstado,
  vereditoDaProva,
} from '../src/console/telas/turbo/turbo/turbo.js';

const receita = { gargalo: 'Placa', escala: 'Qualidade', multiplicador: 2, energia: true, memoria: false, explicacao: 'x' };
const painel = (extra = {}) => ({ jogo: 'Counter-Strike 2', ligado: false, provando: false, prova_sozinha: false, duracao_da_prova_s: 318, perfil: null, prova: null, ...extra });
const lembrado = (prova = null) => ({ receita, fps_antes: 112, medido_em: 1, prova });

describe('linha do estado: a primeira regra que vale', () => {
  it.each([
    ['medindo vence tudo', painel({ ligado: true, provando: true }), 'medindo', 3, false, 'Medindo o jogo… 3 de 10 s. Jogue normalmente.'],
    ['prova desta tela', painel({ ligado: true }), 'provando', 65, true, 'Provando… 1:05 de 5 min'],
    ['prova de fora, automática', painel({ ligado: true, provando: true, prova_sozinha: true }), '', 0, false, 'Provando (automática)… jogue normalmente'],
    ['automática com o andamento do programa', painel({ provando: true, prova_sozinha: true, prova_passados_s: 95 }), '', 0, false, 'Provando (automática)… 1:35 de 5 min'],
    ['desta tela, o andamento do programa vence o contador', painel({ ligado: true, provando: true, prova_passados_s: 200 }), 'provando', 20, true, 'Provando… 3:20 de 5 min'],
    ['ligado', painel({ ligado: true, perfil: lembrado('Piorou') }), '', 0, false, 'Turbo ligado'],
    ['piorou', painel({ perfil: lembrado('Piorou') }), '', 0, false, 'A receita lembrada piorou na prova e não liga de novo'],
    ['lembrada', painel({ perfil: lembrado('Ganhou') }), '', 0, false, 'Receita lembrada para este jogo'],
    ['sem perfil', painel(), '', 0, false, 'Ainda sem receita para este jogo'],
  ])('%s', (_, p, fase, s, proprio, linha) => expect(linhaDoEstado(p, fase, s, proprio)).toBe(linha));

  it.each([
    [painel({ ligado: true }), '', 'ok'],
    [painel(), 'ligando', 'atencao'],
    [painel({ provando: true }), '', 'atencao'],
    [painel(), '', null],
  ])('tom %#', (p, fase, tom) => expect(tomDoEstado(p, fase)).toBe(tom));

  it.each([
    [0, '0:00'],
    [59, '0:59'],
    [60, '1:00'],
    [318, '5:18'],
  ])('%i s → %s', (s, t) => expect(minutosESegundos(s)).toBe(t));
});

describe('ações', () => {
  const ids = (p, fase = '') => acoesDoTurbo(p, fase).map((a) => [a.texto, a.primario, a.desabilitado]);
  it.each([
    ['sem perfil', painel(), '', [['Medir e ligar', true, false]]],
    ['sem perfil, medindo', painel(), 'medindo', [['Medindo…', true, true]]],
    ['piorou só oferece medir', painel({ perfil: lembrado('Piorou') }), '', [['Medir e ligar', true, false]]],
    ['lembrada', painel({ perfil: lembrado() }), '', [['Medir de novo', false, false], ['Ligar o Turbo', true, false]]],
    ['lembrada, ligando', painel({ perfil: lembrado() }), 'ligando', [['Medir de novo', false, true], ['Ligando…', true, true]]],
    ['ligado', painel({ ligado: true, perfil: lembrado() }), '', [['Desligar', false, false]]],
    ['ligado com prova de fora', painel({ ligado: true, provando: true }), '', [['Desligar', false, true]]],
    // The proof switches the Turbo off between its rounds: the remembered recipe's buttons wait for it.
    ['lembrada durante a prova automática', painel({ perfil: lembrado(), provando: true, prova_sozinha: true }), '', [['Medir de novo', false, true], ['Ligar o Turbo', true, true]]],
    ['sem perfil durante uma prova', painel({ provando: true }), '', [['Medir e ligar', true, true]]],
    ['desligando', painel({ ligado: true }), 'desligando', [['Desligando…', false, true]]],
  ])('%s', (_, p, fase, esperado) => expect(ids(p, fase)).toEqual(esperado));

  it.each([
    [painel({ ligado: true }), '', true],
    [painel({ ligado: true, provando: true }), '', false],
    [painel({ ligado: true }), 'ligando', false],
    [painel(), '', false],
  ])('provar %#', (p, fase, pode) => expect(podeProvar(p, fase)).toBe(pode));

  it.each([
    [painel(), '', 'Provar'],
    [painel({ prova: {} }), '', 'Provar de novo'],
    [painel({ prova: {}, provando: true }), '', 'Provando…'],
  ])('rótulo da prova %#', (p, fase, r) => expect(rotuloDoProvar(p, fase)).toBe(r));
});

describe('o que atrapalharia a prova', () => {
  it.each([
    [painel(), '', false],
    [painel({ provando: true, prova_sozinha: true }), '', true],
    [painel(), 'provando', true],
    [painel(), 'ligando', true],
  ])('%#', (p, fase, atrapalha) => expect(mexerAtrapalha(p, fase)).toBe(atrapalha));
});

describe('barra e duração da prova', () => {
  it.each([
    ['medindo 5 s', painel(), 'medindo', 5, 50],
    ['medindo além de 10 s', painel(), 'medindo', 14, 100],
    ['provando 300 s', painel({ duracao_da_prova_s: 300 }), 'provando', 30, 10],
    ['duração 0 não divide por zero', painel({ duracao_da_prova_s: 0, provando: true, prova_passados_s: 1 }), '', 1, 100],
    ['parado', painel({ ligado: true }), '', 4, null],
    ['prova automática: o andamento do programa', painel({ provando: true, prova_sozinha: true, prova_passados_s: 159 }), '', 0, 50],
    ['prova automática ainda sem andamento', painel({ provando: true, prova_sozinha: true }), '', 7, 0],
    ['prova desta tela com o andamento do programa', painel({ provando: true, prova_passados_s: 318 }), 'provando', 3, 100],
  ])('%s', (_, p, fase, s, pct) => expect(preenchimentoDoTurbo(p, fase, s)).toBe(pct));

  it('N minutos a partir da duração', () => {
    expect(textoDaProvaPlanejada(painel({ duracao_da_prova_s: 300 }))).toBe(
      'A prova alterna com e sem o Turbo por uns 5 minutos no mesmo jogo. Se piorar, o Turbo é desfeito.',
    );
    expect(linhaDoEstado(painel({ duracao_da_prova_s: 300 }), 'provando', 0, true)).toBe('Provando… 0:00 de 5 min');
  });
});

describe('receita', () => {
  it.each([
    [null, 'não liga'],
    [0, 'automático'],
    [1, 'só escala'],
    [2, '2×'],
  ])('multiplicador %s', (m, t) => expect(textoDoMultiplicador(m)).toBe(t));

  it('as linhas com os tons; memória e FPS só quando há', () => {
    expect(linhasDaReceita(lembrado()).map((l) => [l.rotulo, l.valor, l.tom])).toEqual([
      ['Quem segura o FPS', 'a placa de vídeo', null],
      ['Escala na janela', 'Qualidade', 'ok'],
      ['Frame Boost', '2×', 'ok'],
      ['Plano de energia', 'liga', 'ok'],
      ['FPS na medida', '112', null],
    ]);
    const outra = { receita: { ...receita, escala: null, multiplicador: 1, energia: false, memoria: true }, fps_antes: null };
    expect(linhasDaReceita(outra).map((l) => [l.valor, l.tom])).toEqual([
      ['a placa de vídeo', null],
      ['não liga', 'neutro'],
      ['só escala', 'neutro'],
      ['não mexe', 'neutro'],
      ['sugere fechar o que ocupa (nunca fecha sozinho)', 'atencao'],
    ]);
    expect(linhasDaReceita(null)).toEqual([]);
  });

  it.each([
    ['SemCarga', 'o jogo estava parado na medida'],
    ['Jogo', 'o próprio jogo (limite dele ou do servidor)'],
    ['Outro', 'Outro'],
  ])('gargalo %s', (g, t) => expect(nomeDoGargalo(g)).toBe(t));
});

describe('prova', () => {
  it.each([
    [{ Real: { pct: 8.46 } }, '+8,5%'],
    [{ Real: { pct: 0 } }, '+0,0%'],
    [{ Real: { pct: -3.14 } }, '-3,1%'],
    [{ Indistinguivel: { delta: 1, sobreposicao: 2 } }, 'sem diferença'],
    [{ SemRepeticoes: { falta: 2 } }, 'faltou medir'],
    [null, '—'],
  ])('diferença %j', (d, t) => expect(textoDaDiferenca(d)).toBe(t));

  it('os dois números leem a média, "—" sem resumo', () => {
    const p = { fps_sem: { media: 112.4 }, fps_com: { media: 121.6 }, low_sem: null, low_com: { media: 70 }, diferenca_fps: { Real: { pct: 8.2 } }, diferenca_low: null };
    expect(numerosDaProva(p)).toEqual([
      { valor: '112 → 122', legenda: 'FPS sem → com · +8,2%' },
      { valor: '— → 70', legenda: '1% pior sem → com · —' },
    ]);
  });

  it.each([
    ['Ganhou', 'Ganhou', 'ok'],
    ['Piorou', 'Piorou: o Turbo foi desfeito', 'perigo'],
    ['Indistinguivel', 'Sem diferença que dê para separar', 'neutro'],
    ['SemComparacaoJusta', 'Sem comparação justa', 'atencao'],
  ])('veredito %s', (d, texto, tom) => expect(vereditoDaProva(d)).toEqual({ texto, tom }));

  it.each([
    [{ trancos_por_minuto: 6, teto: 106 }, 'O Counter-Strike 2 deu 6 trancos por minuto na última medida. Um teto estável em 106 FPS tira o tranco (o Jogo liso chega aqui na próxima etapa).'],
    [{ trancos_por_minuto: 0, teto: 106 }, null],
    [null, null],
  ])('aviso de trancos %#', (ritmo, t) => expect(avisoDoRitmo(painel({ ritmo }))).toBe(t));
});

describe('perfil gráfico', () => {
  it.each([
    [{ pendente: 'competitivo', aplicado: null }, /^Máximo de FPS, pedido\. O QUELMO aplica quando você fechar o jogo/, ['Cancelar o pedido']],
    [{ pendente: null, aplicado: 'sem_teto' }, /^Sem limite de quadros, aplicado pelo QUELMO\. Desfaz no Histórico\.$/, []],
    [{ pendente: null, aplicado: null }, /MSAA/, ['Equilibrado', 'Máximo de FPS']],
    [{ pendente: 'outro', aplicado: null }, /^outro, pedido\./, ['Cancelar o pedido']],
  ])('%j', (estado, texto, botoes) => {
    expect(textoDoPerfilGrafico(estado)).toMatch(texto);
    expect(botoesDoPerfilGrafico(estado).map((b) => b.texto)).toEqual(botoes);
  });
  it('cancelar manda perfil nulo', () => expect(botoesDoPerfilGrafico({ pendente: 'equilibrado' })[0].perfil).toBeNull());
});
