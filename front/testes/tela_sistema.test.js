// The system screen's logic: the catalogue's filters and count, the notes of each action, decimal sizes,
// the live list's bars, the bottleneck readings, the firmware sheet and its snapshot, the advanced tab.
import { describe, expect, it } from 'vitest';
import { dataBr } from '../src/console/lib/datas.js';
import {
  abaValida, botaoDoItem, contagemDoCatalogo, gruposDoCatalogo, notaDaLimpeza, notaDoAjuste, podeLimpar, pontosRecentes,
  avisosDoItem, etiquetasDoItem, estadoDoItem, linhaDaEntrada, vazioDoCatalogo,
} from '../src/console/telas/sistema/sistema.js';
import { tamanhoDecimal } from '../src/console/telas/sistema/sistema.js';
import { paginaDoDriver } from '../src/console/telas/sistema/enderecos.js';
import {
  cabecalhoDaLista, corpoDaLista, leiturasDoGargalo, linhasDaPlaca, linhasDosProcessos, paragrafos, pausado,
  rodapeDoGargalo,
} from '../src/console/telas/sistema/agora/agora.js';
import {
  compararComAFoto, foto, lerFoto, linhasDaFicha, textoDaComparacao, textoDaFicha, textoDoDefeito,
} from '../src/console/telas/sistema/bios/bios.js';
import {
  botaoDoServico, essenciaisListados, frasesDosEssenciais, linhaDaTarefa, linhaDoServico, podeRemover,
  resumoDosProgramas, tarefasVisiveis,
} from '../src/console/telas/sistema/avancado/avancado.js';

const item = (id, category, state, extra = {}) => ({ id, name: id, category, state, recommended: true, ...extra });

describe('catálogo de ajustes', () => {
  const catalogo = [
    item('a', 'Gaming', 'Available'),
    item('b', 'Gaming', 'Applied', { retirado: true, expert: true, recommended: false }),
    item('c', 'System', 'Available', { expert: true }),
    item('d', 'Network', 'Available', { recommended: false }),
    item('e', 'Privacy', 'Available', { retirado: true }),
    item('f', 'Outra', 'Available'),
    item('g', 'Startup', 'Applied'),
  ];
  const ids = (filtros) => gruposDoCatalogo(catalogo, filtros).map((g) => [g.titulo, g.itens.map((i) => i.id)]);

  it.each([
    ['de começo', { soRecomendados: true, mostrarAvancados: false }, [['Jogos', ['a', 'b']], ['Inicialização', ['g']]]],
    ['com os avançados', { soRecomendados: true, mostrarAvancados: true }, [['Jogos', ['a', 'b']], ['Sistema', ['c']], ['Inicialização', ['g']]]],
    ['sem filtro', { soRecomendados: false, mostrarAvancados: true }, [['Jogos', ['a', 'b']], ['Sistema', ['c']], ['Rede', ['d']], ['Inicialização', ['g']]]],
  ])('%s: aplicado sempre aparece, retirado e categoria estranha nunca', (_, filtros, esperado) => {
    expect(ids(filtros)).toEqual(esperado);
  });

  const comum = (id, extra = {}) => item(id, 'System', 'Available', { recommended: false, ...extra });
  it.each([
    ['nada recomendado neste PC', [comum('x'), comum('y'), comum('z', { expert: true })], 'recomendado para este PC', 2],
    ['só avançados fora do filtro', [comum('z', { expert: true, recommended: true })], 'com esses filtros', 0],
    ['algo à mostra', [comum('x'), item('a', 'Gaming', 'Available')], null, null],
    ['catálogo vazio', [], null, null],
  ])('a aba vazia diz por quê: %s', (_, lista, trecho, todos) => {
    const v = vazioDoCatalogo(lista, { soRecomendados: true, mostrarAvancados: false });
    if (trecho === null) expect(v).toBeNull();
    else expect(v).toMatchObject({ texto: expect.stringContaining(trecho), todos });
  });

  it.each([
    [[], '0', ' aplicados de 0'],
    [[item('x', 'Gaming', 'Applied'), item('y', 'Gaming', 'Available')], 1, ' aplicado de 2'],
    [catalogo, 2, ' aplicados de 7'],
  ])('a contagem conta o catálogo inteiro', (lista, aplicados, resto) => {
    expect(contagemDoCatalogo(lista)).toEqual({ aplicados: Number(aplicados), resto });
  });

  it.each([
    ['Applied', true, 'x', 'Desfazer', false],
    ['Applied', true, 'a', 'Desfazendo…', false],
    ['Available', true, 'a', 'Aplicando…', true],
    ['Available', false, null, 'Aplicar', true],
  ])('%s (reversível %s, ocupado %s) mostra %s', (state, reversible, ocupado, rotulo, primario) => {
    expect(botaoDoItem({ id: 'a', state, reversible }, ocupado)).toMatchObject({ rotulo, primario });
  });

  it('aplicado sem volta, já otimizado e indisponível não têm botão; estado estranho sai cru', () => {
    expect(botaoDoItem({ id: 'a', state: 'Applied', reversible: false }, null)).toBeNull();
    expect(botaoDoItem({ id: 'a', state: 'AlreadyOptimal' }, null)).toBeNull();
    expect(estadoDoItem('Unknown')).toEqual({ texto: 'Não deu para verificar', tom: 'neutro' });
    expect(estadoDoItem('Quebrado')).toEqual({ texto: 'Quebrado', tom: 'neutro' });
  });

  it('etiquetas e avisos só com o que veio', () => {
    const i = { expected_gain: 'Measurable', requires_admin: true, requires_restart: true, cuidado: 'Som some', security_tradeoff: true, detail: 'Mais.', risco_de_fps: { risco: 'PodeCustar', rotulo: 'em placa antiga', quando: 'driver velho' } };
    expect(etiquetasDoItem(i)).toBe(' · ganho medível · administrador · reiniciar');
    expect(avisosDoItem(i)).toEqual(['Pode dar errado: Som some', 'Pode custar FPS: em placa antiga (driver velho)', 'Troca segurança por desempenho.', 'Mais.']);
    expect(avisosDoItem({ expected_gain: 'X', risco_de_fps: { risco: 'Nenhum', rotulo: 'r' } })).toEqual([]);
    expect(etiquetasDoItem({ expected_gain: 'Estranho' })).toBe(' · Estranho');
  });

  it.each([
    [{ success: true, applied: true, requires_restart: false }, { tom: 'ok', texto: 'Mouse: aplicado.' }],
    [{ success: true, applied: false, requires_restart: true }, { tom: 'atencao', texto: 'Mouse: desfeito. Vale depois de reiniciar.' }],
    [{ success: false, message: '<b>Precisa de administrador</b>' }, { tom: 'perigo', texto: 'Mouse: <b>Precisa de administrador</b>' }],
  ])('a nota do ajuste', (r, nota) => {
    expect(notaDoAjuste('Mouse', r)).toEqual(nota);
  });

  it('aba desconhecida abre em Ajustes', () => {
    expect(abaValida('agora')).toBe('agora');
    expect(abaValida('nada')).toBe('ajustes');
    expect(abaValida(undefined)).toBe('ajustes');
  });
});

describe('o que abre com o Windows', () => {
  // The entry's name is what the player knows; its file only when it says something more.
  it.each([
    [{ name: 'Discord', executable: 'discord.exe', classe: 'Opcional' }, 'pode desligar'],
    [{ name: 'Discord', executable: 'discord.exe', classe: 'Opcional', enabled: true }, 'pode desligar'],
    [{ name: 'Discord', executable: 'discord.exe', classe: 'Opcional', enabled: false }, 'desligado'],
    [{ name: 'Spotify', executable: 'spotify.exe', classe: 'Util', enabled: false }, 'útil'],
    [{ name: 'Steam Client', executable: 'steamclient.exe', classe: 'Opcional' }, 'pode desligar'],
    [{ name: 'SecurityHealth', executable: 'securityhealthsystray.exe', classe: 'Essencial' }, 'essencial (som, mouse, drivers) · securityhealthsystray.exe'],
    [{ name: 'Atualizador', executable: '', classe: 'Desconhecido' }, 'desconhecido'],
    [{ name: 'X', executable: 'x.exe', classe: 'Novo' }, 'Novo'],
  ])('%j → %s', (e, linha) => expect(linhaDaEntrada(e)).toBe(linha));
});

describe('limpeza e restauração', () => {
  it.each([
    [0, '0 KB'],
    [999_999, '1000 KB'],
    [1_000_000, '1 MB'],
    [1_499_999, '1 MB'],
    [999_999_999, '1000 MB'],
    [1_000_000_000, '1,0 GB'],
    [1_500_000_000, '1,5 GB'],
  ])('%i bytes são %s', (bytes, texto) => {
    expect(tamanhoDecimal(bytes)).toBe(texto);
  });

  it('Limpar só a partir de 1 MB e sem outra ação em curso', () => {
    expect(podeLimpar({ bytes: 999_999 }, null)).toBe(false);
    expect(podeLimpar({ bytes: 1_000_000 }, null)).toBe(true);
    expect(podeLimpar({ bytes: 5_000_000 }, 'ponto')).toBe(false);
  });

  it.each([
    [{ bytes_liberados: 2_400_000, apagados: 3, ficaram: 0 }, 'Temporários: 2 MB liberados (3 arquivos).'],
    [{ bytes_liberados: 1_500_000_000, apagados: 120, ficaram: 2 }, 'Temporários: 1,5 GB liberados (120 arquivos). 2 estavam em uso e ficaram.'],
    [{ bytes_liberados: 2_400_000, apagados: 1, ficaram: 1 }, 'Temporários: 2 MB liberados (1 arquivo). 1 estava em uso e ficou.'],
  ])('a nota da limpeza', (r, texto) => {
    expect(notaDaLimpeza('Temporários', r)).toEqual({ tom: 'ok', texto });
  });

  it.each([
    [{ bytes_liberados: 0, apagados: 0, ficaram: 0, sem_acesso: ['C:\\Windows\\Temp'] },
      'Temporários: 0 KB liberados (0 arquivos). Não consegui abrir a pasta C:\\Windows\\Temp: nada foi apagado lá.'],
    [{ bytes_liberados: 0, apagados: 0, ficaram: 0, sem_acesso: ['A', 'B'] },
      'Temporários: 0 KB liberados (0 arquivos). Não consegui abrir as pastas A, B: nada foi apagado lá.'],
  ])('uma pasta que não abriu nunca aparece como limpa', (r, texto) => {
    expect(notaDaLimpeza('Temporários', r)).toEqual({ tom: 'atencao', texto });
  });

  it('oito pontos mostram do oitavo ao terceiro', () => {
    const points = Array.from({ length: 8 }, (_, i) => ({ sequence: i + 1 }));
    expect(pontosRecentes({ points }).map((p) => p.sequence)).toEqual([8, 7, 6, 5, 4, 3]);
    expect(pontosRecentes({ available: false })).toEqual([]);
  });
});

describe('aba Agora', () => {
  it.each([
    [false, '', false],
    [true, '', true],
    [false, 'tema-noite jogo-aberto', true],
    [false, 'jogo-abertos', false],
  ])('oculto %s, classes "%s": pausado %s', (oculto, classe, esperado) => {
    expect(pausado(oculto, classe)).toBe(esperado);
  });

  it.each([
    [true, null, 'Atualização pausada · % do processador inteiro'],
    [false, 'x', 'Leitura indisponível · % do processador inteiro'],
    [false, null, 'Ao vivo · % do processador inteiro'],
  ])('cabeçalho', (p, erro, texto) => {
    expect(cabecalhoDaLista(p, erro)).toBe(texto);
  });

  it.each([
    [[{}], 'falhou', false, { tipo: 'lista', nota: 'Falha ao atualizar. Exibindo a última leitura disponível.' }],
    [null, null, true, { tipo: 'texto', texto: 'A lista será carregada quando o monitor voltar à atividade.' }],
    [null, 'sem acesso', false, { tipo: 'texto', texto: 'Não consegui ler os programas: sem acesso' }],
    [null, null, false, { tipo: 'carregando' }],
    [[], null, false, { tipo: 'vazia' }],
    [[{}], null, true, { tipo: 'lista' }],
  ])('o corpo da lista', (lista, erro, p, esperado) => {
    expect(corpoDaLista(lista, erro, p)).toEqual(esperado);
  });

  it('barras contra o maior, nunca contra menos de 1 %; uma instância não mostra contagem', () => {
    const baixa = linhasDosProcessos([{ name: 'a.exe', cpu_percent: 0.4, ram_mb: 12.6, instances: 1 }]);
    expect(baixa[0]).toMatchObject({ largura: 40, cpu: '0,4%', memoria: '13 MB de memória', instancias: null, noBoot: false });
    const alta = linhasDosProcessos([
      { name: 'a.exe', cpu_percent: 20, ram_mb: 1840, instances: 3, in_startup: true },
      { name: 'b.exe', cpu_percent: 5, ram_mb: 10, instances: 1 },
    ]);
    expect(alta.map((l) => l.largura)).toEqual([100, 25]);
    expect(alta[0]).toMatchObject({ instancias: '×3', noBoot: true, memoria: '1.840 MB de memória', cpu: '20,0%' });
  });

  it('as quatro leituras e os parágrafos do conselho', () => {
    const r = { cpu_total: 38.4, cpu_max_core: 91.2, gpu_percent: 99, vram_used_mb: 6120, vram_total_mb: 8192, ram_available_gb: 5.25, ram_total_gb: 15.9, disk_percent: 3 };
    expect(leiturasDoGargalo(r).map((l) => [l.valor, l.apoio])).toEqual([
      ['38%', 'núcleo mais cheio: 91%'],
      ['99%', 'memória: 6.120 de 8.192 MB'],
      ['5,3 GB', 'de 16 GB'],
      ['3%', 'ocupado'],
    ]);
    expect(leiturasDoGargalo({ ...r, vram_total_mb: null })[1].apoio).toBe('memória: 6.120 MB');
    expect(paragrafos('Um.\n\nDois\nainda dois.\n \nTrês.')).toEqual(['Um.', 'Dois\nainda dois.', 'Três.']);
  });

  it.each([
    [{ limite: 'SemCarga', samples: 29, seconds: 10.29051437 }, 'Limite: sem carga · 29 leituras em 10 s.'],
    [{ limite: 'SemCarga', samples: 28, seconds: 9.6 }, 'Limite: sem carga · 28 leituras em 10 s.'],
    [{ limite: 'SemCarga', samples: 0, seconds: null }, 'Limite: sem carga · 0 leituras em 0 s.'],
  ])('o rodapé da medição conta segundos inteiros: %j', (r, texto) => {
    expect(rodapeDoGargalo(r)).toBe(texto);
  });

  it('a placa: data sem idade, placa sem nome, marca sem página', () => {
    const l = linhasDaPlaca({ nome: null, vram_gb: 0, driver: '31.0.15', driver_data: '2024-01-10', driver_dias: null, driver_origem: null });
    expect(l).toEqual([
      { rotulo: 'Placa', valor: 'Não consegui identificar a placa' },
      { rotulo: 'Memória de vídeo', valor: 'não sei dizer' },
      { rotulo: 'Driver', valor: 'versão 31.0.15', pequeno: '· de 10/01/2024' },
      { rotulo: 'Origem', valor: 'não deu para ler' },
    ]);
    expect(linhasDaPlaca({ driver_data: 'x', driver_dias: 12 })[2].pequeno).toBe('· de x, há 12 dias');
    expect(linhasDaPlaca({ driver_data: 'x', driver_dias: 1 })[2].pequeno).toBe('· de x, há 1 dia');
    expect(paginaDoDriver('nvidia')).toMatch(/^https:\/\//);
    expect(paginaDoDriver('desconhecida')).toBeNull();
    expect(paginaDoDriver('constructor')).toBeNull();
  });
});

describe('datas como o jogador escreve', () => {
  it.each([
    ['20230512000000.000000+000', '12/05/2023'],
    ['2026-11-06', '06/11/2026'],
    ['2026-11-06T10:00:00Z', '06/11/2026'],
    ['08/20/2024 00:00:00', '20/08/2024'],
    ['8/2/2024', '02/08/2024'],
    ['20/08/2024 00:00:00', '20/08/2024'],
    ['2023-05', '2023-05'],
    ['', null],
    [null, null],
  ])('%s → %s', (entrada, saida) => expect(dataBr(entrada)).toBe(saida));
});

describe('ficha da BIOS', () => {
  const ficha = { leitura: { cpu: 'Intel(R) Core(TM) i9-13900K', microcodigo: 297, integridade_de_memoria: false, tempo_da_bios_s: 14.2, lacunas: ['sem tempo de boot anterior'] }, defeitos: [{ tipo: 'MicrocodigoIntelAntigo', atual: 297 }], notebook: false };
  const passos = { leitura: { placa_mae: 'Z790 AORUS', versao_da_bios: 'F10', data_da_bios: '20230512000000.000000+000', uefi: true, secure_boot: null, lacunas: ['Secure Boot'] }, passos: [{ titulo: 'XMP', onde: 'Tweaker', o_que_faz: 'Memória na velocidade', risco_e_volta: 'Baixo', medido_aqui: true }] };
  const memoria = { slots: 4, pentes_gb: [8, 8], canais: 2, mhz: 4800 };

  it('as linhas lidas', () => {
    expect(linhasDaFicha(ficha, passos, memoria).map((r) => [r.rotulo, r.valor])).toEqual([
      ['Placa-mãe', 'Z790 AORUS'],
      ['Versão da BIOS', 'F10 · 12/05/2023'],
      ['Modo de inicialização', 'UEFI'],
      ['Secure Boot', 'não deu para ler'],
      ['Processador', 'Intel Core i9-13900K'],
      ['Microcódigo', '0x129'],
      ['Integridade de Memória', 'desligada'],
      ['Memória', '16 GB · 4800 MHz · 2 canais'],
      ['Tempo da placa no boot', '14,2 s'],
    ]);
  });

  it('sem respostas tudo fica não lido, sem linha de microcódigo; canal único e velocidade não lida', () => {
    expect(linhasDaFicha(null, null, null).map((r) => r.valor)).toEqual([...Array(7).fill('não deu para ler'), 'não registrado']);
    const l = linhasDaFicha({ leitura: { microcodigo: null } }, { leitura: { versao_da_bios: 'A1', data_da_bios: '2023-05' } }, { pentes_gb: [16], canais: 1, mhz: 0 });
    expect(l.find((r) => r.rotulo === 'Microcódigo')).toBeUndefined();
    expect(l.find((r) => r.rotulo === 'Versão da BIOS').valor).toBe('A1 · 2023-05');
    expect(l.find((r) => r.rotulo === 'Memória').valor).toBe('16 GB · velocidade não lida · canal único');
    expect(linhasDaFicha(null, { leitura: { uefi: false } }, null)[2].valor).toBe('Legacy (CSM)');
  });

  it('o texto da ficha', () => {
    const t = textoDaFicha(ficha, passos, memoria).split('\n');
    expect(t[0]).toBe('Ficha do firmware (QUELMO)');
    expect(t[1]).toBe('Placa-mãe: Z790 AORUS');
    expect(t.slice(10)).toEqual([
      '',
      'Defeitos conhecidos:',
      '- ' + textoDoDefeito({ tipo: 'MicrocodigoIntelAntigo', atual: 297 }),
      '',
      'O que olhar na BIOS, em ordem de risco:',
      '- XMP (medido aqui)',
      '  Onde: Tweaker',
      '  O que faz: Memória na velocidade',
      '  Risco e volta: Baixo',
      '',
      'Não deu para ler:',
      '- Secure Boot',
      '- sem tempo de boot anterior',
    ]);
    expect(textoDoDefeito({ tipo: 'MicrocodigoIntelAntigo', atual: 297 })).toMatch(/^O microcódigo do processador é o 0x129\. /);
    const vazia = textoDaFicha(null, null, null).split('\n');
    expect(vazia.slice(-2)).toEqual(['Defeitos conhecidos:', '- não conferido']);
    expect(textoDaFicha({ leitura: { cpu: 'x' }, defeitos: [] }, null, null).split('\n').at(-1)).toBe('- nenhum');
  });

  it.each([
    ['BootLento', 31.5, 'A placa-mãe levou 31,5 s no último boot. Vale conferir'],
    ['BootLentoAm5', 40, 'A placa-mãe levou 40 s no último boot. Em placas AM5'],
  ])('%s', (tipo, segundos, comeco) => {
    expect(textoDoDefeito({ tipo, segundos })).toMatch(new RegExp('^' + comeco));
  });

  it('comparação: só o lido dos dois lados entra; o resto conta como fora', () => {
    const antes = linhasDaFicha(ficha, passos, memoria);
    const f = foto(antes, new Date(2026, 11, 17, 9, 5).getTime());
    const agoraIgual = linhasDaFicha(ficha, { ...passos, leitura: { ...passos.leitura, secure_boot: true } }, memoria);
    const c = compararComAFoto(agoraIgual, f);
    expect(c).toEqual({ quando: '17/12/2026 09:05', mudaram: [], fora: 1 });
    expect(textoDaComparacao(c)).toBe('Nada mudou desde a foto de 17/12/2026 09:05 no que foi lido dos dois lados. 1 item(ns) não foram lidos em um dos lados e ficaram fora.');
    const mudou = compararComAFoto(linhasDaFicha(ficha, passos, { ...memoria, mhz: 6000 }), f);
    expect(mudou.mudaram).toEqual([{ rotulo: 'Memória', antes: '16 GB · 4800 MHz · 2 canais', agora: '16 GB · 6000 MHz · 2 canais' }]);
    expect(textoDaComparacao(mudou)).toBe('Desde a foto de 17/12/2026 09:05:');
    expect(textoDaComparacao(null)).toMatch(/^Antes de mexer na BIOS/);
  });

  it.each([[null], ['nada'], ['{"quando":"x","valores":{}}'], ['{"quando":1,"valores":[]}'], ['[]']])('foto guardada inválida (%s) conta como nenhuma', (bruto) => {
    expect(lerFoto(bruto)).toBeNull();
  });
});

describe('aba Avançado', () => {
  it.each([
    [{ desativados: 0 }, 'Todos os serviços que o Windows precisa estão como deveriam.'],
    [{ desativados: 1 }, /^1 serviço que o Windows precisa está desligado — em geral/],
    [{ desativados: 2 }, /^2 serviços que o Windows precisa estão desligados — /],
  ])('a frase dos essenciais', (e, esperado) => {
    expect(frasesDosEssenciais(e)).toMatch(esperado);
  });

  it('serviço que não existe fica fora da lista', () => {
    expect(essenciaisListados({ servicos: [{ servico: 'A', inicio: 'NaoExiste' }, { servico: 'B', inicio: 'Ativo' }] }).map((s) => s.servico)).toEqual(['B']);
  });

  it.each([
    [{ start_mode: 'Automatic', running: true, ram_mb: 12.44 }, 'automático · rodando · 12,4 MB', { rotulo: 'Passar para manual', automatico: false }],
    [{ start_mode: 'Manual' }, 'manual', { rotulo: 'Voltar para automático', automatico: true }],
    [{ start_mode: 'Disabled' }, 'desativado', null],
    [{ start_mode: 'Automatic', protected: 'Áudio' }, 'automático · Áudio: não mexer', null],
    [{ start_mode: 'Boot' }, '', null],
  ])('serviço %o', (s, linha, botao) => {
    expect(linhaDoServico(s)).toBe(linha);
    expect(botaoDoServico(s)).toEqual(botao);
  });

  it('tarefas: as da Microsoft só com a caixa; autor vazio', () => {
    const t = [{ name: 'a', microsoft: false, author: '' }, { name: 'b', microsoft: true, author: 'Microsoft Corporation' }];
    expect(tarefasVisiveis(t, false).map((x) => x.name)).toEqual(['a']);
    expect(tarefasVisiveis(t, true).map((x) => x.name)).toEqual(['a', 'b']);
    expect(linhaDaTarefa(t[0])).toBe('autor não informado');
    expect(linhaDaTarefa(t[1])).toBe('Microsoft Corporation · Microsoft');
  });

  it('resumo dos programas e o botão de cada um', () => {
    expect(resumoDosProgramas({ items: [{}, {}], programs_scanned: 80, total_mb: 412, unmeasured: 1 })).toBe(
      '2 de 80 programas, 0,4 GB medidos (+1 sem tamanho). Driver, áudio e biblioteca de sistema nunca aparecem aqui.',
    );
    expect(resumoDosProgramas({ items: [], programs_scanned: 40 })).toBe('Nada para tirar entre os 40 programas. Driver, áudio e biblioteca de sistema nunca aparecem aqui.');
    expect(podeRemover({ removable_here: true, package: null, kind: 'StoreApp' })).toBe(false);
    expect(podeRemover({ removable_here: true, package: 'a.b_1' })).toBe(true);
  });
});
