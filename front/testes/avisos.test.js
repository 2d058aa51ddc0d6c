// Notices, the context line of the area headers, and the home's checklist.
import { describe, expect, it } from 'vitest';
import { calcularAvisos, comOsModosLidos, contextoDaArea } from '../src/console/casca/avisos.js';
import { curvaDaCpu, itensDoChecklist, prontidao, tituloDaProntidao, larguraDaBarra } from '../src/console/casca/inicio.js';
import { limparNome, limparNomeDoTour } from '../src/console/lib/nomes.js';
import { iniciais } from '../src/console/lib/capas.js';

const monitor = (hz_atual, hz_maximo, extra = {}) => ({
  nome: 'AOC 24G2',
  dispositivo: '\\\\.\\DISPLAY1',
  principal: true,
  largura: 1920,
  altura: 1080,
  hz_atual,
  hz_maximo,
  ...extra,
});

describe('comOsModosLidos', () => {
  const lido = (dispositivo, atual) => ({ dispositivo, atual, hz_maximo_aqui: 165 });
  const hardware = { placa: { nome: 'X' }, telas: [monitor(165, 165, { largura: 2560, altura: 1440 }), monitor(60, 75, { dispositivo: '\\\\.\\DISPLAY2', principal: false })] };

  it('cada monitor lido leva o modo de agora; o que a leitura não tem fica como estava', () => {
    const novo = comOsModosLidos(hardware, [
      lido('\\\\.\\display1', { largura: 1920, altura: 1080, hz: 60 }),
      lido('\\\\.\\DISPLAY2', null),
    ]);
    expect(novo.telas[0]).toEqual({ ...hardware.telas[0], hz_atual: 60, largura: 1920, altura: 1080 });
    expect(novo.telas[1]).toBe(hardware.telas[1]);
    expect(novo.placa).toBe(hardware.placa);
  });

  it('nada a mudar devolve o mesmo perfil (a tela não se redesenha à toa)', () => {
    for (const lista of [[lido('\\\\.\\DISPLAY1', { largura: 2560, altura: 1440, hz: 165 })], [], null])
      expect(comOsModosLidos(hardware, lista)).toBe(hardware);
    expect(comOsModosLidos(null, [lido('A', { largura: 1, altura: 1, hz: 1 })])).toBe(null);
  });
});

describe('calcularAvisos', () => {
  it('o aviso de Hz sai a partir de 1,2 × a taxa atual', () => {
    for (const [atual, maximo, sai] of [
      [60, 72, true],
      [60, 71, false],
      [60, 144, true],
      [0, 144, false],
      [144, 0, false],
    ]) {
      const a = calcularAvisos({ hardware: { telas: [monitor(atual, maximo)] } });
      expect(a.length, atual + '/' + maximo).toBe(sai ? 1 : 0);
    }
    const [a] = calcularAvisos({ hardware: { telas: [monitor(60, 144)] } });
    expect(a).toEqual({
      id: 'hz-\\\\.\\DISPLAY1',
      titulo: 'Seu monitor está em 60 Hz e aguenta 144',
      detalhe: 'AOC 24G2: o Windows está mostrando menos quadros do que a tela consegue.',
      gravidade: 'serio',
    });
  });

  it('memória a partir de 85% em uso, só sem jogo aberto; a conta de outro usuário vem primeiro', () => {
    const carga = (usada) => ({ ram: { total_gb: 8, used_gb: usada } });
    expect(calcularAvisos({ carga: carga(6.8) }).map((a) => a.titulo)).toEqual(['Só 1,2 GB de memória livre']);
    expect(calcularAvisos({ carga: carga(6.79) })).toEqual([]);
    expect(calcularAvisos({ carga: carga(6.8), jogo: { nome: 'FiveM' } })).toEqual([]);
    expect(calcularAvisos({ carga: carga(9) })[0].titulo).toBe('Só 0,0 GB de memória livre');
    const conta = { conta: { estado: 'Diferente' }, explicacao: 'Primeiro parágrafo.\n\nSegundo.' };
    const todos = calcularAvisos({ conta, hardware: { telas: [monitor(60, 144)] }, carga: carga(7) });
    expect(todos.map((a) => a.id)).toEqual(['conta', 'hz-\\\\.\\DISPLAY1', 'memoria']);
    expect(todos[0].detalhe).toBe('Primeiro parágrafo.');
  });
});

describe('contextoDaArea', () => {
  it.each([
    ['tela', { hardware: { telas: [monitor(60, 144)] } }, { texto: 'Monitor em 60 Hz, aceita 144', tom: 'atencao' }],
    ['tela', { hardware: { telas: [monitor(144, 144)] } }, { texto: 'Monitor no máximo dele: 144 Hz', tom: 'ok' }],
    ['rede', { conexao: { ligacao: { tipo: 'cabo' } } }, { texto: 'Você está no cabo', tom: 'ok' }],
    ['rede', { conexao: { ligacao: { tipo: 'wi_fi', leitura: { estado: 'nao_li' } } } }, { texto: 'Você está no Wi-Fi', tom: 'neutro' }],
    ['rede', { conexao: { ligacao: { tipo: 'wi_fi', leitura: { estado: 'lida', conexao: { qualidade: 38.6 } } } } }, { texto: 'Wi-Fi com sinal de 39%', tom: 'atencao' }],
    ['historico', { mudancasAtivas: 0 }, { texto: 'Nada mudado neste PC ainda', tom: 'neutro' }],
    ['historico', { mudancasAtivas: 1 }, { texto: '1 mudança no histórico, cada uma com desfazer', tom: 'neutro' }],
    ['turbo', { jogo: { nome: 'FiveM' } }, { texto: 'FiveM aberto: o Turbo mede ele agora', tom: 'ok' }],
    ['jogos', { medidos: [{}, {}] }, { texto: '2 jogos com partida medida', tom: 'neutro' }],
    ['sistema', { carga: { ram: { total_gb: 8, used_gb: 6.8 } } }, { texto: 'Memória em 85%: veja quem está pesando', tom: 'atencao' }],
    ['rede', {}, null],
    ['energia', { jogo: { nome: 'x' } }, null],
  ])('%s %j', (area, s, esperado) => expect(contextoDaArea(area, s)).toEqual(esperado));
});

describe('checklist da visão geral', () => {
  it('sem dado nenhum só há o item de avisos, em ordem: 100% e "Pronto pra jogar"', () => {
    const itens = itensDoChecklist({});
    expect(itens.map((i) => [i.id, i.ok, i.texto])).toEqual([['avisos', true, 'Nenhum aviso']]);
    const p = prontidao(itens);
    expect(p.fracao).toBe(1);
    expect(tituloDaProntidao(p)).toBe('Pronto pra jogar');
  });

  it('cada item, quando aparece e quando está em ordem', () => {
    const avisos = [
      { id: 'hz-x', titulo: 'Seu monitor está em 60 Hz e aguenta 144' },
      { id: 'memoria', titulo: 'Só 1,0 GB de memória livre' },
    ];
    const itens = itensDoChecklist({
      hardware: { telas: [monitor(60, 144)] },
      banda: { ligado: false, impedimento: 'Precisa rodar como administrador.' },
      varredura: { ligado: false },
      conexao: { ligacao: { tipo: 'wi_fi' } },
      mudancasAtivas: 0,
      avisos,
    });
    expect(itens.map((i) => [i.id, i.ok, i.texto, i.botao])).toEqual([
      ['tela', false, 'Monitor 60 de 144 Hz', undefined],
      ['wifi', false, 'Wi-Fi varrendo redes', 'Ligar'],
      ['vazezevdo', false, 'Ainda não vazezevdo', undefined],
      ['avisos', false, 'Só 1,0 GB de memória livre', undefined],
    ]);
    const p = prontidao(itens);
    expect(tituloDaProntidao(p)).toBe('Dá pra deixar melhor');
    const cheio = itensDoChecklist({ hardware: { telas: [monitor(144, 144)] }, banda: { ligado: true, impedimento: 'x' }, mudancasAtivas: 3 });
    expect(cheio.map((i) => [i.id, i.ok, i.texto])).toEqual([
      ['tela', true, 'Monitor a 144 Hz'],
      ['banda', true, 'Downloads segurados'],
      ['vazezevdo', true, '3 ajustes ativos'],
      ['avisos', true, 'Nenhum aviso'],
    ]);
    expect(cheio[2].acao).toEqual({ tipo: 'abrir', area: 'historico' });
    expect(itensDoChecklist({ mudancasAtivas: 1 }).find((i) => i.id === 'vazezevdo').texto).toBe('1 ajuste ativo');
    expect(tituloDaProntidao({ ok: 3, total: 4 })).toBe('Quase pronto pra jogar');
  });

  it('a curva ao vivo e as barras', () => {
    const c = curvaDaCpu([10, 20, 40]);
    // top = max(25, min(100, 52)) = 52: 40 reaches y = 34 − 40/52 × 30
    expect(c.linha).toBe('M0.0,28.2 L60.0,22.5 L120.0,10.9');
    expect(c.area.endsWith('L120,36 L0,36 Z')).toBe(true);
    expect(curvaDaCpu([0, 0, 0]).linha).toBe('M0.0,34.0 L60.0,34.0 L120.0,34.0');
    expect([larguraDaBarra(0), larguraDaBarra(0.5), larguraDaBarra(1.4), larguraDaBarra(null)]).toEqual([2, 50, 100, null]);
  });
});

describe('nomes', () => {
  it.each([
    ['Intel(R) Core(TM) i5-12400F CPU @ 2.50GHz', 'Intel Core i5-12400F', 'Intel Core i5-12400F'],
    ['AMD Ryzen 7 5800X3D 8-Core Processor', 'AMD Ryzen 7 5800X3D 8-Core Processor', 'AMD Ryzen 7 5800X3D 8-Core Processor'],
    ['NVIDIA GeForce RTX 4070', 'GeForce RTX 4070', 'NVIDIA GeForce RTX 4070'],
    ['intel(r)   core(tm)  i3', 'intel core i3', 'intel core i3'],
  ])('%s', (bruto, barra, tour) => {
    expect(limparNome(bruto)).toBe(barra);
    expect(limparNomeDoTour(bruto)).toBe(tour);
  });

  it.each([
    ['Counter-Strike 2', 'CS'],
    ['Valorant', 'VA'],
    ['Grand Theft Auto V', 'GT'],
    ['', '?'],
    ['  -- ', '?'],
  ])('iniciais de "%s" → %s', (n, i) => expect(iniciais(n)).toBe(i));
});

describe('números no formato brasileiro', async () => {
  const { numeroBr, numeroBrAte, pctComSinal, plural } = await import('../src/console/lib/numeros.js');
  it.each([
    [numeroBr, [1212.4], '1.212'],
    [numeroBr, [1234567.891, 2], '1.234.567,89'],
    [numeroBr, [0.5], '1'],
    [numeroBr, [-0.4], '0'],
    [numeroBr, [-1500.25, 1], '-1.500,3'],
    [numeroBr, [999.96, 1], '1.000,0'],
    [numeroBr, [null], '—'],
    [numeroBr, [NaN], '—'],
    [numeroBrAte, [8.2, 1], '8,2'],
    [numeroBrAte, [14, 1], '14'],
    [numeroBrAte, [14.04, 1], '14'],
    [numeroBrAte, [1000.25, 1], '1.000,3'],
    [pctComSinal, [4.25], '+4,3%'],
    [pctComSinal, [0], '0,0%'],
    [pctComSinal, [-12], '-12,0%'],
    [plural, [1, 'ajuste', 'ajustes'], '1 ajuste'],
    [plural, [0, 'ajuste', 'ajustes'], '0 ajustes'],
    [plural, [1200, 'arquivo', 'arquivos'], '1.200 arquivos'],
  ])('%o', (f, args, texto) => expect(f(...args)).toBe(texto));
});
