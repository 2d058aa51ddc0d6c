// Games screen logic: names and covers, the entry list, its texts, the FiveM and CS2 cards' lines.
import { describe, expect, it } from 'vitest';
import { capaDoCache, capaLocal, capaPreferida, chaveDoJogo, iniciais } from '../src/console/lib/capas.js';
import {
  avisoDoHd,
  filtrarEntradas,
  linhaDeApoio,
  montarEntradas,
  primeiroSelecionado,
  seloDoGanho,
  temCartaoDoCs2,
  temCartaoDoFivem,
  textoDaUltimaVez,
  textoDoTamanho,
} from '../src/console/telas/jogos/jogos.js';
import { acaoDaPasta, linhaDaPrevia, linhaDoCaro, linhaDoCs2, linhaDosCrashes, linhasDoCrash, textoDoAplicado } from '../src/console/telas/jogos/cartoes.js';

const steam = (id) => `https://cdn.cloudflare.steamstatic.com/steam/apps/${id}/library_600x900_2x.jpg`;

describe('nomes e capas', () => {
  it.each([
    ['Counter-Strike 2', 'counterstrike2'],
    ['counter strike 2', 'counterstrike2'],
    ['RobloxPlayerBeta', 'roblox'],
    ['CitizenFX FiveM', 'fivem'],
    ['Pokémon Ação™ 2', 'pokemonacao2'],
    ['<img src=x onerror=alert(1)>', 'imgsrcxonerroralert1'],
    ['日本', ''],
  ])('chave de "%s" → %s', (nome, chave) => expect(chaveDoJogo(nome)).toBe(chave));

  it.each([
    ['Counter-Strike 2', null, steam(730)],
    ['Grand Theft Auto V', 999, steam(271590)],
    ['FiveM', null, '/capas/fivem.svg'],
    ['Um Jogo Qualquer', 12345, steam(12345)],
    ['Um Jogo Qualquer', null, null],
    // Only a whole positive number becomes an address.
    ['Um Jogo Qualquer', '730', null],
    ['Um Jogo Qualquer', 7.5, null],
    ['Um Jogo Qualquer', 0, null],
    ['Um Jogo Qualquer', -3, null],
    ['Um Jogo Qualquer', '1/../../x', null],
  ])('capaPreferida(%s, %s)', (nome, appid, capa) => expect(capaPreferida(nome, appid)).toBe(capa));

  it('capa local só quando difere da que está em uso', () => {
    expect(capaLocal('Counter-Strike 2', steam(730))).toBe('/capas/counterstrike2.svg');
    expect(capaLocal('Counter-Strike 2', '/capas/counterstrike2.svg')).toBeNull();
    expect(capaLocal('FiveM', '/capas/fivem.svg')).toBeNull();
    expect(capaLocal('Grand Theft Auto V', steam(271590))).toBeNull();
  });

  it.each([
    ['data:image/jpeg;base64,/9j/4AA=', 'data:image/jpeg;base64,/9j/4AA='],
    ['data:image/svg+xml;base64,PHN2Zz4=', null],
    ['javascript:alert(1)', null],
    ['https://exemplo.com/x.jpg', null],
    [null, null],
    [{ src: 'data:image/jpeg;base64,' }, null],
  ])('capa do cache %s', (resposta, capa) => expect(capaDoCache(resposta)).toBe(capa));

  it.each([
    ['Grand Theft Auto V', 'GT'],
    ['Valorant', 'VA'],
    ['', '?'],
    ['<img src=x onerror=alert(1)>', 'IS'],
    // A letter outside the basic plane is one character, never half a pair.
    ['𝔸𝔹ℂ', '𝔸𝔹'],
    ['𝔸 mundo', '𝔸M'],
  ])('iniciais de "%s" → %s', (nome, i) => expect(iniciais(nome)).toBe(i));
});

describe('lista de jogos', () => {
  const instalados = [
    { nome: 'Grand Theft Auto V', loja: 'Steam', appid: 271590, ultima_vez: 0, gb: 95 },
    { nome: 'Counter-Strike 2', loja: 'Steam', appid: 730, ultima_vez: 0, gb: 34 },
  ];
  const medidos = [
    { nome: 'counter strike 2', partidas: 1, ultima: { quando: 1765000000 } },
    { nome: 'Jogo de Fora', partidas: 2, ultima: { quando: 1765000500 } },
  ];

  it('um jogo instalado e medido aparece uma vez; o só medido vem no fim, sem loja e sem Steam', () => {
    const e = montarEntradas(instalados, medidos);
    expect(e.map((x) => [x.jogo.nome, x.medido?.nome ?? null])).toEqual([
      ['Grand Theft Auto V', null],
      ['Counter-Strike 2', 'counter strike 2'],
      ['Jogo de Fora', 'Jogo de Fora'],
    ]);
    expect(e[2].jogo).toEqual({ nome: 'Jogo de Fora', loja: 'Medido pelo QUELMO', appid: null, ultima_vez: 1765000500, gb: null });
    expect(e[2].capa).toBeNull();
    expect(e[1].capa).toBe(steam(730));
    expect(primeiroSelecionado(e)).toBe('Counter-Strike 2');
  });

  it('sem medidos, o primeiro instalado; lista vazia, nada; lixo na resposta é ignorado', () => {
    expect(primeiroSelecionado(montarEntradas(instalados, null))).toBe('Grand Theft Auto V');
    expect(primeiroSelecionado(montarEntradas([], []))).toBeNull();
    expect(montarEntradas([null, { nome: 3 }], 'x')).toEqual([]);
  });

  it('filtro: medidos só, busca aparada e sem dobrar acento', () => {
    const e = montarEntradas([...instalados, { nome: 'Café', loja: 'Epic', appid: null }], medidos);
    const nomes = (busca, so) => filtrarEntradas(e, busca, so).map((x) => x.jogo.nome);
    expect(nomes('  COUNTER ', false)).toEqual(['Counter-Strike 2']);
    expect(nomes('', true)).toEqual(['Counter-Strike 2', 'Jogo de Fora']);
    expect(nomes('cafe', false)).toEqual([]);
    expect(nomes('café', false)).toEqual(['Café']);
    expect(nomes('gta', true)).toEqual([]);
  });

  it.each([
    [4.66, '4,7 GB'],
    [10.4, '10 GB'],
    [9.96, '10,0 GB'],
    [0, ''],
    [-1, ''],
    [null, ''],
    [NaN, ''],
  ])('tamanho %s → "%s"', (gb, t) => expect(textoDoTamanho(gb)).toBe(t));

  const agora = 1_766_000_000;
  it.each([
    [agora - 100, 'hoje'],
    [agora + 5000, 'hoje'],
    [agora - 86400, 'ontem'],
    [agora - 29 * 86400, 'há 29 dias'],
    [0, ''],
    [999_999_999, ''],
  ])('última vez %s → "%s"', (quando, t) => expect(textoDaUltimaVez(quando, agora)).toBe(t));

  it('30 dias atrás já é uma data, e a linha de apoio deixa de fora o que está vazio', () => {
    expect(textoDaUltimaVez(agora - 30 * 86400, agora)).toMatch(/^\d{1,2} de [a-zç]+\.? de 20\d\d$/);
    expect(linhaDeApoio({ loja: 'Steam', gb: 34, ultima_vez: agora - 86400 }, agora)).toBe('Steam · 34 GB · jogado ontem');
    expect(linhaDeApoio({ loja: 'Medido pelo QUELMO', gb: null, ultima_vez: 0 }, agora)).toBe('Medido pelo QUELMO');
  });

  it.each([
    [{ estado: 'Medido', pct: 9.24, folga_pct: 2 }, { texto: '+9,2%', tom: 'ok', selo: true }],
    [{ estado: 'Medido', pct: 0 }, { texto: '+0,0%', tom: 'ok', selo: true }],
    [{ estado: 'Medido', pct: -3.06 }, { texto: '-3,1%', tom: 'perigo', selo: true }],
    [{ estado: 'SemDiferenca' }, { texto: 'Sem diferença', tom: 'neutro', selo: true }],
    [{ estado: 'Medindo', antes: 3, depois: 1 }, { texto: 'Medindo (3 antes · 1 depois)', tom: 'neutro', selo: false }],
    [{ estado: 'Medido' }, { texto: '—', tom: 'neutro', selo: false }],
    [null, { texto: '—', tom: 'neutro', selo: false }],
  ])('selo do ganho %j', (g, s) => expect(seloDoGanho(g)).toEqual(s));

  it.each([
    [{ nome: 'FiveM' }, true, false],
    [{ nome: 'FiveM b2944' }, true, false],
    [{ nome: 'CS2' }, false, true],
    [{ nome: 'cs2' }, false, true],
    [{ nome: 'CS2 Tools' }, false, false],
    [{ nome: 'Counter-Strike 2 Workshop' }, false, true],
    [{ nome: 'Qualquer', appid: 730 }, false, true],
  ])('cartões de %j', (jogo, fivem, cs2) => {
    expect(temCartaoDoFivem(jogo.nome)).toBe(fivem);
    expect(temCartaoDoCs2(jogo)).toBe(cs2);
  });

  it('aviso do HD: só os mecânicos, "?" sem letra, modelo quando há', () => {
    const r = {
      jogos: [
        { jogo: 'A', unidade: 'E', midia: 'Mecanico', modelo: 'SATA Disk' },
        { jogo: 'B', unidade: 'D', midia: 'Ssd', modelo: 'NVMe' },
        { jogo: 'C', unidade: null, midia: 'Mecanico', modelo: null },
      ],
    };
    expect(avisoDoHd(r)).toEqual({ titulo: '2 jogos estão num HD mecânico', linhas: ['A · disco E: (SATA Disk)', 'C · disco ?:'] });
    expect(avisoDoHd({ jogos: [r.jogos[0]] }).titulo).toBe('1 jogo está num HD mecânico');
    expect(avisoDoHd({ jogos: [r.jogos[1]] })).toBeNull();
    expect(avisoDoHd(null)).toBeNull();
  });
});

describe('cartões do FiveM e do CS2', () => {
  it.each([
    [{ cleanable: true, bytes: 10 }, 'limpar'],
    [{ cleanable: true, bytes: 0 }, null],
    [{ cleanable: false, bytes: 10 }, 'protegido'],
    [{ cleanable: false, bytes: 0 }, 'protegido'],
  ])('pasta %j → %s', (p, a) => expect(acaoDaPasta(p)).toBe(a));

  it.each([
    [{ crashes: [] }, 'Nenhum relatório de crash do FiveM neste PC.'],
    [{ crashes: [{}], antes_do_quelmo: 1, depois_do_quelmo: 0 }, '1 relatório: 1 antes do QUELMO e 0 depois.'],
    [{ crashes: Array(7).fill({}), antes_do_quelmo: 4, depois_do_quelmo: 3 }, '7 relatórios: 4 antes do QUELMO e 3 depois.'],
  ])('linha dos crashes', (r, t) => expect(linhaDosCrashes(r)).toBe(t));

  it('um crash: o que se sabe entra, o que falta sai; sem erro, "erro não registrado"', () => {
    const cheio = linhasDoCrash({ quando: 1765790000, erro: 'ERR_MEM', hash: 'oregon', memoria_pct: 93, veiculo: 'sultan', minutos_de_jogo: 42 });
    expect(cheio.titulo).toMatch(/^\d\d\/\d\d\/\d{4},? \d\d:\d\d · 42 min de jogo$/);
    expect(cheio.detalhe).toBe('ERR_MEM · oregon · memória a 93% · veículo sultan');
    const vazio = linhasDoCrash({ quando: 1765790000, erro: null, hash: null, memoria_pct: null, veiculo: null, minutos_de_jogo: null });
    expect(vazio.titulo).not.toContain('min de jogo');
    expect(vazio.detalhe).toBe('erro não registrado');
  });

  it('texto do perfil aplicado', () => {
    expect(textoDoAplicado(['MSAA 4 → 0', 'VSync 1 → 0'])).toBe('Aplicado: MSAA 4 → 0; VSync 1 → 0. Vale ao abrir o jogo de novo; desfaz pelo Histórico.');
    expect(textoDoAplicado([])).toBe('Nada a mudar: o arquivo já estava assim.');
  });

  it.each([
    [['Distância de detalhe', '1', '0', 'detalhe some mais perto'], 'Distância de detalhe: 1 → 0 · detalhe some mais perto'],
    [['Taxa de atualização', '60 Hz', '144 Hz', ''], 'Taxa de atualização: 60 Hz → 144 Hz'],
  ])('linha da prévia %j', (linha, texto) => expect(linhaDaPrevia(linha)).toBe(texto));

  it.each([
    [
      { chave: 'MSAA', valor: '4x', onde: 'Gráficos → MSAA → Desligado', ganho: '30% a 50%', nome: 'Suavização de serrilhado (MSAA)' },
      'Suavização de serrilhado (MSAA): 4x',
      ' (Gráficos → MSAA → Desligado): 30% a 50%',
    ],
    [
      { chave: 'ShadowQuality', valor: 'muito alto', onde: 'Gráficos → Qualidade das sombras → Normal', ganho: '5% a 15%', nome: 'Qualidade das sombras' },
      'Qualidade das sombras: muito alto',
      ' (Gráficos → Qualidade das sombras → Normal): 5% a 15%',
    ],
    // An answer without names (an older program) still reads, by the file's key.
    [{ chave: 'SSAO', valor: 'normal', onde: 'Gráficos → Oclusão de ambiente → Desligada', ganho: '3% a 8%' }, 'SSAO: normal', ' (Gráficos → Oclusão de ambiente → Desligada): 3% a 8%'],
  ])('linha cara %j', (c, destaque, resto) => expect(linhaDoCaro(c)).toEqual({ destaque, resto }));

  it.each([
    [{ ligado: false, estado: null }, false, null],
    [{ ligado: true, estado: null }, true, { tom: 'neutro', texto: 'Ligada. Feche e abra o CS2 para valer.' }],
    [{ ligado: true, estado: null }, false, { tom: 'neutro', texto: 'Ligada. Esperando o CS2 abrir.' }],
    [{ ligado: true, estado: { momento: 'jogando', mapa: 'de_dust2', mapa_nome: 'Dust II', rodada: 7 } }, true, { tom: 'ok', texto: 'Rodada valendo, você vivo · Dust II · rodada 7' }],
    [{ ligado: true, estado: { momento: 'jogando', mapa: 'de_dust2', rodada: 7 } }, true, { tom: 'ok', texto: 'Rodada valendo, você vivo · de_dust2 · rodada 7' }],
    [{ ligado: true, estado: { momento: 'pausa', mapa: '', rodada: 0 } }, false, { tom: 'neutro', texto: 'Aquecimento, intervalo ou começo de rodada' }],
    [{ ligado: true, estado: { momento: 'assistindo', mapa: 'de_nuke' } }, false, { tom: 'neutro', texto: 'Morto ou assistindo · de_nuke' }],
    [{ ligado: true, estado: { momento: 'menu', mapa: null, rodada: null } }, false, { tom: 'neutro', texto: 'No menu' }],
  ])('linha do CS2 %j (ligou aqui: %s)', (painel, aqui, linha) => expect(linhaDoCs2(painel, aqui)).toEqual(linha));
});
