// Proof screen logic: the laboratory and groups, the last match, the diagnosis, the live card and the disk check.
import { describe, expect, it } from 'vitest';
import {
  diferencaDoLab, linhaDoGrupo, marcasDosPassos, passoDoLab, provaParaMostrar, textoDeFaltam, faltamAntes, faltamDepois, textoDosDescartes, confiancaDoLab, nomeDaMedidaDoLab, valorDoLab, linhaDaProva,
} from '../src/console/telas/prova/lab.js';
import { blocoDaCausa, linhaDeLacunas, linhasDaPartida, notaDasAnteriores, passoDoRemedio, secaoDeLimites, semCausas } from '../src/console/telas/prova/partida.js';
import { blocoDoPronto, linhaDaQueda, linhaDoPronto, suspeitosDaInvestigacao, resultadoDoTeste } from '../src/console/telas/prova/diagnostico.js';
import { achados, leiturasAoVivo, linhaDosSensores, mediana, quadrosAoVivo, travadasAoVivo, progresso } from '../src/console/telas/prova/ao_vivo.js';
import { leiturasDoDisco, linhasFinaisDoDisco, vereditoDoDisco } from '../src/console/telas/prova/disco.js';

const lab = (antes, depois, minimo = 3) => ({ rodadas_antes: antes, rodadas_depois: depois, minimo_por_lado: minimo, linhas: [] });

describe('a prova alternada guardada', () => {
  const plano = { jogo: 'cs2.exe', quando: 100 };
  const turbo = { jogo: 'cs2.exe', quando: 200 };
  it.each([
    ['nenhuma', null, null, null],
    ['só a do Turbo', null, turbo, 'turbo'],
    ['só a do plano', plano, null, 'plano'],
    ['a do Turbo mais nova', plano, turbo, 'turbo'],
    ['a do plano mais nova', { ...plano, quando: 300 }, turbo, 'plano'],
  ])('%s', (_, doPlano, doTurbo, origem) => expect(provaParaMostrar(doPlano, doTurbo)?.origem ?? null).toBe(origem));
});

describe('laboratório', () => {
  it.each([
    [null, 0],
    [lab(0, 0), 1],
    [lab(2, 0), 1],
    [lab(3, 0), 2],
    [lab(3, 1), 3],
    [lab(5, 2), 3],
    [lab(3, 3), 4],
    [lab(1, 4), 1],
    [lab(0, 0, 0), 2],
  ])('estado %j → passo %i', (e, passo) => expect(passoDoLab(e)).toBe(passo));

  it('o passo 2 marca o primeiro item feito e o segundo atual', () => {
    expect(marcasDosPassos(2).map((m) => [m.texto, m.feito, m.atual])).toEqual([
      ['Medir antes', true, false],
      ['Mudar algo (Turbo, ajuste, driver)', false, true],
      ['Medir depois', false, false],
      ['Ver o resultado', false, false],
    ]);
    expect(marcasDosPassos(0).some((m) => m.atual || m.feito)).toBe(false);
  });

  it('5 antes e 2 depois: antes basta, depois falta 1', () => {
    const e = lab(5, 2);
    expect([textoDeFaltam(faltamAntes(e)), textoDeFaltam(faltamDepois(e))]).toEqual(['rodadas suficientes', 'faltam 1']);
  });

  it.each([
    [-2.5, '-2,5%', 'ruim'],
    [0, '0,0%', null],
    [3.14, '+3,1%', 'bom'],
    [-0.04, '0,0%', null],
    [null, '—', null],
  ])('diferença %s → %s (%s)', (v, texto, tom) => expect(diferencaDoLab(v)).toEqual({ texto, tom }));

  it.each([
    ['Alta', 'diferença clara', 'ok'],
    ['Media', 'diferença pequena, mas real', 'ok'],
    ['SemDiferenca', 'dentro do ruído', 'neutro'],
    ['Insuficiente', 'faltam rodadas', 'atencao'],
    ['Outra', 'Outra', 'neutro'],
  ])('confiança %s', (c, texto, tom) => expect(confiancaDoLab(c)).toEqual({ texto, tom }));

  // The same names and units as the rest of the console: no "1% low" beside "1% pior", no bare time.
  it.each([
    ['FPS médio', 143.25, 'FPS médio', '143,3'],
    ['1% low', 98, '1% pior', '98,0'],
    ['Tempo de quadro', 3.61, 'Tempo de quadro', '3,6 ms'],
    ['Pior 1% do tempo de quadro', 9.04, 'Pior 1% do tempo de quadro', '9,0 ms'],
    ['Tempo de quadro', null, 'Tempo de quadro', '—'],
    ['Engasgos por minuto', 1.5, 'Engasgos por minuto', '1,5'],
  ])('medida %s: %s', (metrica, v, nome, valor) => {
    expect(nomeDaMedidaDoLab(metrica)).toBe(nome);
    expect(valorDoLab(v, metrica)).toBe(valor);
  });

  it.each([
    [{ jogo: 'cs2.exe', titulo: 'Counter-Strike 2' }, 'Counter-Strike 2'],
    [{ jogo: 'jogo-caseiro.exe', titulo: ' ' }, 'jogo-caseiro.exe'],
    [{ jogo: 'jogo-caseiro.exe' }, 'jogo-caseiro.exe'],
  ])('a prova guardada de %j traz o jogo como %s', (p, jogo) => {
    const quando = new Date(2026, 11, 28, 20).getTime() / 1000;
    expect(linhaDaProva({ ...p, quando, fps_sem: { media: 140.4 }, fps_com: { media: 151.6 } })).toBe(`${jogo} · 28/12/2026 · FPS 140 → 152`);
  });

  it('descartes só aparecem acima de zero', () => {
    expect(textoDosDescartes(0)).toBeNull();
    expect(textoDosDescartes(2)).toBe('2 rodadas ficaram de fora porque tinham geração de quadros ligada.');
    expect(textoDosDescartes(1)).toBe('1 rodada ficou de fora porque tinha geração de quadros ligada.');
  });
});

describe('grupos', () => {
  const grupo = (decisao, extra = {}) => ({ letra: 'A', nome: 'Energia', descricao: 'Plano e núcleos.', itens: ['x'], exige_reinicio: true, decisao, veredito: null, ...extra });
  it.each([
    [{ decisao: 'ReverterSozinho', queda_pct: -7.6 }, 'piorou, o QUELMO desfaz', 'atencao', 'Caiu 8% depois deste grupo. Como ele não exige reiniciar, a comparação é limpa e o QUELMO desfaz.'],
    [{ decisao: 'PiorouMasNaoReverto', queda_pct: 12.4, porque: 'Exige reiniciar.' }, 'piorou', 'atencao', 'Caiu 12% depois deste grupo. Exige reiniciar.'],
    [{ decisao: 'Manter', ganho_pct: 4.5 }, 'rendeu aqui', 'ok', 'Rendeu 5% nesta máquina. Mantenha.'],
    [{ decisao: 'Esperar', falta: 'Faltam 2 partidas <b>depois</b>.' }, 'ainda medindo', null, 'Faltam 2 partidas <b>depois</b>.'],
    [{ decisao: 'NaoMudouNada' }, 'não mudou nada aqui', null, 'Medido dos dois lados, a diferença ficou dentro da variação normal entre duas partidas. Não rende aqui.'],
  ])('decisão %j', (d, estado, tom, frase) => expect(linhaDoGrupo(grupo(d))).toMatchObject({ estado, tom, frase, cabeca: 'A · Energia' }));

  it.each([
    [['x'], true, 'Plano e núcleos. 1 ajuste, exige reiniciar.'],
    [['x', 'y'], false, 'Plano e núcleos. 2 ajustes, sem reiniciar.'],
  ])('itens %j, reinício %s', (itens, exige, texto) => expect(linhaDoGrupo(grupo({ decisao: 'Esperar' }, { itens, exige_reinicio: exige })).texto).toBe(texto));

  it('veredito dos dois lados com a variação arredondada', () => {
    const v = { antes: { fps: 101.4, low_1pct: 60.6, amostras: 1200 }, depois: { fps: 108.5, low_1pct: 66, amostras: 1300 }, variacao_fps_pct: 7.0 };
    expect(linhaDoGrupo(grupo({ decisao: 'Manter', ganho_pct: 7 }, { veredito: v })).veredito).toBe(
      'Antes 101 FPS, 1% pior 61 (1.200 medições) · depois 109 FPS, 1% pior 66 (1.300 medições) · +7%',
    );
    expect(linhaDoGrupo(grupo({ decisao: 'Esperar' }, { veredito: { ...v, variacao_fps_pct: null } })).veredito).not.toMatch(/\d%$/);
    expect(linhaDoGrupo(grupo({ decisao: 'Esperar' }, { veredito: { antes: v.antes, depois: null } })).veredito).toBeNull();
  });
});

const relatorio = (extra = {}) => ({
  jogo: 'Counter-Strike 2', inicio: 1765800000, fim: 1765800000 + 58 * 60, janelas: 126, janelas_comparaveis: 126, fps_medio: 212.4,
  pior_low_1pct: 98.6, gargalo: 'Gpu', trancos: 14, janelas_com_trancos: 126, trancos_com_disco: 3, freios: 0, janelas_com_freio_lido: 126,
  ja_freava: false, anteriores: null, pontos: [], ...extra,
});
const texto = (r, rotulo) => linhasDaPartida(r).find(([l]) => l === rotulo)?.[1];

describe('última partida', () => {
  it('58 min, 126 janelas sem gerador: o tempo medido é o das janelas, sem nota de janelas fora', () => {
    expect(texto(relatorio(), 'Quando')).toMatch(/, 42 min medidos · 126 janelas de 20 s$/);
    expect(texto(relatorio(), 'FPS')).toBe('212 de média; o 1% pior chegou a 99');
  });

  it.each([
    [{ janelas: 1, janelas_comparaveis: 1, fim: 1765800000 }, 'Quando', /, 20 s medidos · 1 janela de 20 s$/],
    // Two runs' windows 27 minutes apart measured 40 s, not 27 min.
    [{ janelas: 2, janelas_comparaveis: 2, fim: 1765800000 + 27 * 60 }, 'Quando', /, 40 s medidos · 2 janelas de 20 s$/],
    [{ janelas: 5, janelas_comparaveis: 5 }, 'Quando', /, 100 s medidos · 5 janelas de 20 s$/],
    [{ janelas: 6, janelas_comparaveis: 6 }, 'Quando', /, 2 min medidos · 6 janelas de 20 s$/],
    [{ janelas_comparaveis: 125 }, 'FPS', /\(1 janela com gerador ficou fora\)$/],
    [{ janelas_comparaveis: 120 }, 'FPS', /\(6 janelas com gerador ficaram fora\)$/],
    [{ fps_medio: null }, 'FPS', /^Todas as janelas tinham gerador de quadros: ficaram fora da conta\.$/],
    [{}, 'Trancos', /^14 nas janelas medidas, 3 com o disco ocupado na hora$/],
    [{ janelas_com_trancos: 100 }, 'Trancos', /^14 nas janelas medidas, 3 com o disco ocupado na hora \(em 100 de 126 janelas\)$/],
    [{ trancos: null }, 'Trancos', /^Sem o instante de cada tranco nesta partida\.$/],
    [{ trancos_com_disco: 0 }, 'Trancos', /^14 nas janelas medidas$/],
    [{ freios: 1 }, 'Placa', /^Começou a frear 1 vez nas janelas medidas\.$/],
    [{ freios: 3, janelas_com_freio_lido: 90 }, 'Placa', /^Começou a frear 3 vezes nas janelas medidas\. \(em 90 de 126 janelas\)$/],
    [{ freios: null }, 'Placa', /^Freio não lido \(só placas NVIDIA informam\)\.$/],
    [{ ja_freava: true, freios: 2 }, 'Placa', /^Já estava freando/],
    [{ freios: 0 }, 'Placa', /^Não freou por calor ou energia nas janelas medidas\.$/],
    [{ gargalo: 'Espera' }, 'Limite', /^limite de FPS ou V-Sync$/],
  ])('%j → %s', (extra, rotulo, esperado) => expect(texto(relatorio(extra), rotulo)).toMatch(esperado));

  it('sem gargalo não há linha de limite', () => expect(texto(relatorio({ gargalo: null }), 'Limite')).toBeUndefined());

  it.each([
    [null, 'Com mais partidas medidas, aparece aqui a faixa das anteriores para comparar.'],
    [{ partidas: 1, menor_fps: 80, maior_fps: 80, mediana_fps: 80 }, /^Nas suas 1 partida anterior deste jogo, o FPS médio ficou entre 80 e 80 \(mediana 80\)\./],
    [{ partidas: 4, menor_fps: 1180.2, maior_fps: 1302, mediana_fps: 1250 }, /^Nas suas 4 partidas anteriores deste jogo, o FPS médio ficou entre 1.180 e 1.302 \(mediana 1.250\)\./],
  ])('faixa %j', (a, esperado) => expect(notaDasAnteriores(a)).toMatch(esperado));
});

describe('causas e remédios', () => {
  const causa = (extra = {}) => ({ tipo: 'PlacaDeVideo', confianca: 'Alta', evidencia: 'A placa ficou em 99%.', ajuda: ['PerfilGraficoMaisLeve', 'BaixarResolucao'], nao_ajuda: ['PlanoDeEnergiaQuelmo'], janelas: 10, ...extra });

  it('sem receita os remédios viram uma frase; hipótese leva "Talvez: " e selo sem tom', () => {
    expect(blocoDaCausa(causa(), [])).toMatchObject({
      titulo: 'A placa de vídeo segura o FPS', selo: 'evidência forte', tom: 'atencao',
      remedios: 'Ajuda: gráfico mais leve no jogo, baixar a resolução.', naoAjuda: 'Não ajuda: plano de energia QUELMO.', passos: null,
    });
    expect(blocoDaCausa(causa({ confianca: 'Hipotese', ajuda: [], nao_ajuda: [] }), [])).toMatchObject({
      titulo: 'Talvez: A placa de vídeo segura o FPS', selo: 'hipótese', tom: null, remedios: 'Não há o que fazer pelo FPS aqui.', naoAjuda: null,
    });
  });

  const quando = 1765800000;
  const data = new Date(quando * 1000).toLocaleDateString('pt-BR');
  const oferta = (extra) => ({ ajuste: 'PlanoDeEnergiaQuelmo', estrategia: { tipo: 'PlanoQuelmo' }, aplicado: false, como_provar: 'ProximasPartidas', oferta: { estado: 'Oferecer', quando }, ...extra });
  const junto = (p) => p.pedacos.map((x) => (x.forte ? `*${x.texto}*` : x.texto)).join('');
  it.each([
    [{}, '*plano de energia QUELMO* na área Energia: as próximas partidas confirmam sozinhas, e o QUELMO desfaz se piorar.'],
    [{ aplicado: true }, '*plano de energia QUELMO* (já aplicado): as próximas partidas confirmam sozinhas, e o QUELMO desfaz se piorar.'],
    [{ ajuste: 'PerfilGraficoMaisLeve', estrategia: { tipo: 'PerfilGrafico', perfil: 'Competitivo' }, como_provar: 'ProvaNoJogo', oferta: { estado: 'JaProvado', resultado: 'Ganhou', quando } },
      `*gráfico mais leve no jogo* em Jogos, configuração do jogo, perfil "Máximo de FPS": a prova no jogo, no Turbo, confirma. Já provou ganho aqui em ${data}.`],
    [{ estrategia: null, como_provar: 'PeloCliente', oferta: { estado: 'JaProvado', resultado: 'Igual', quando } },
      `*plano de energia QUELMO*: é você quem faz; as próximas partidas medidas mostram o efeito. Em ${data} não fez diferença medida aqui.`],
    [{ estrategia: { tipo: 'ModoJogo' }, oferta: { estado: 'ProvarDeNovo', quando } },
      `*plano de energia QUELMO* nos Ajustes, modo jogo automático: as próximas partidas confirmam sozinhas, e o QUELMO desfaz se piorar. Piorou em ${data}, mas o driver ou o Windows mudou desde então: vale provar de novo.`],
    [{ oferta: { estado: 'NaoOferecer', quando, contexto: 'Igual' } }, `plano de energia QUELMO: já deixou este jogo pior neste PC em ${data}, com o mesmo driver e Windows de agora. Não é oferecido de novo.`],
    [{ oferta: { estado: 'NaoOferecer', quando, contexto: 'NaoLido' } }, `plano de energia QUELMO: já deixou este jogo pior neste PC em ${data}, e não deu para conferir se o driver ou o Windows mudou desde então. Não é oferecido de novo.`],
  ])('oferta %j', (extra, esperado) => expect(junto(passoDoRemedio(oferta(extra)))).toBe(esperado));

  it('a receita da causa troca a frase pelos passos, e só a ofertas recusadas vêm riscadas', () => {
    const b = blocoDaCausa(causa(), [[{ tipo: 'PlacaDeVideo' }, [oferta({}), oferta({ oferta: { estado: 'NaoOferecer', quando, contexto: 'Igual' } })]]]);
    expect(b.remedios).toBeNull();
    expect(b.passos.map((p) => p.riscado)).toEqual([false, true]);
  });

  it.each([
    [{ janelas_lidas: 0 }, 'Sem partida medida ainda: o diagnóstico aparece depois da primeira.'],
    [{ janelas_lidas: 1 }, 'Nas 1 janela medida, nenhuma causa apareceu com clareza.'],
    [{ janelas_lidas: 30 }, 'Nas 30 janelas medidas, nenhuma causa apareceu com clareza.'],
  ])('sem causas %j', (d, esperado) => expect(semCausas(d)).toBe(esperado));

  it('lacunas e memória ilegível numa linha só', () => {
    expect(linhaDeLacunas({ lacunas: ['Sem placa.', 'Sem disco.'] }, null)).toBe('Sem placa. Sem disco.');
    expect(linhaDeLacunas({ lacunas: [] }, 'arquivo truncado')).toBe(
      'Não consegui ler o registro do que já foi provado neste PC (arquivo truncado): não dá para dizer o que já piorou.',
    );
    expect(linhaDeLacunas({ lacunas: [] }, null)).toBeNull();
  });
});

describe('o que este PC permite', () => {
  it.each([
    [{ limitacoes: [], nao_lido: [] }, /^Nada neste PC segura o jogo por si só\./, null],
    [{ limitacoes: [], nao_lido: ['disco', 'monitor'] }, /^No que deu para ler/, 'Não deu para ler: disco, monitor.'],
    [{ limitacoes: [{ tipo: 'PoucaMemoria', gb: 8 }], nao_lido: [] }, /^O que este hardware permite\./, null],
  ])('%j', (p, texto, naoLido) => {
    const s = secaoDeLimites(p);
    expect(s.texto).toMatch(texto);
    expect(s.naoLido).toBe(naoLido);
  });

  it.each([
    [{ tipo: 'MonitorAbaixoDoMaximo', atual: 60, maximo: 144 }, 'Monitor em 60 Hz, mas ele aceita 144 Hz.'],
    [{ tipo: 'MonitorLimitaATela', hz: 75 }, 'Monitor de 75 Hz.'],
    [{ tipo: 'PoucaMemoria', gb: 8 }, '8 GB de memória.'],
    [{ tipo: 'PoucosNucleos', nucleos: 4 }, '4 núcleos no processador.'],
    [{ tipo: 'PoucaMemoriaDeVideo', gb: 3.5 }, '3,5 GB de memória de vídeo.'],
    [{ tipo: 'PoucaMemoriaDeVideo', gb: 4 }, '4 GB de memória de vídeo.'],
    [{ tipo: 'SistemaEmHd' }, 'Windows num HD, não SSD.'],
  ])('limite %j', (l, lider) => expect(secaoDeLimites({ limitacoes: [l] }).limites[0].lider).toBe(lider));
});

describe('diagnóstico', () => {
  it.each([
    [{ tipo: 'SegundoPlanoPesado', programas: [['a', 0.182], ['b', 0.07]] }, 'Pesando por trás: a (18% do processador), b (7% do processador).'],
    [{ tipo: 'MemoriaApertada', livre_mb: 1536, commit_pct: 90, maiores: [['chrome.exe', 1200], ['Discord.exe', 400]] },
      'Só 1,5 GB de memória livre; os maiores: chrome.exe, Discord.exe. Veja "Memória para o jogo" no Turbo.'],
    [{ tipo: 'MemoriaApertada', livre_mb: 1536, maiores: [] }, 'Só 1,5 GB de memória livre. Veja "Memória para o jogo" no Turbo.'],
    [{ tipo: 'LimitesEscondidos', quantos: 1 }, '1 limite escondido segurando o FPS. Veja na área Energia.'],
    [{ tipo: 'LimitesEscondidos', quantos: 2 }, '2 limites escondidos segurando o FPS. Veja na área Energia.'],
    [{ tipo: 'MonitorAbaixo', monitor: 'AOC', hz_atual: 60, hz_maximo: 144 }, 'O monitor AOC está em 60 Hz e aguenta 144. Ajuste na área Tela.'],
    [{ tipo: 'ModoJogoDesligado' }, 'O modo jogo está desligado (Energia › Processador no jogo).'],
  ])('pronto %j', (item, esperado) => expect(linhaDoPronto(item)).toBe(esperado));

  it('pronto, cabeça e conferido', () => {
    expect(blocoDoPronto({ pronto: true, itens: [], conferido: ['monitor', 'memória'] })).toEqual({ tom: 'ok', cabeca: 'Pronto para jogar', linhas: [], conferido: 'Conferido: monitor, memória.' });
    expect(blocoDoPronto({ pronto: false, itens: [{ tipo: 'Desconhecido' }], conferido: [] })).toMatchObject({ tom: 'atencao', cabeca: 'Antes de jogar', linhas: [] });
  });

  it.each([
    [{ jogo: 'FiveM', mudou: { tipo: 'Nada' }, fps_antes: 120.4, fps_depois: 100.2, queda_pct: 16.78 }, 'FiveM: de 120 para 100 FPS (\u221216,8%) · sem mudança de driver ou Windows registrada.'],
    [{ jogo: 'CS2', mudou: { tipo: 'Driver', de: '551.23', para: '560.94' }, fps_antes: 300, fps_depois: 270, queda_pct: 10 }, 'CS2: de 300 para 270 FPS (\u221210,0%) · driver 551.23 → 560.94.'],
    [{ jogo: 'CS2', mudou: { tipo: 'Windows', de: '22631', para: '26100' }, fps_antes: 300, fps_depois: 270, queda_pct: -10 }, 'CS2: de 300 para 270 FPS (\u221210,0%) · Windows 22631 → 26100.'],
  ])('queda %j', (q, esperado) => expect(linhaDaQueda(q)).toBe(esperado));

  it('só hipóteses Moderada ou Forte viram suspeitos, na ordem da resposta', () => {
    const av = (tipo, confianca, k, j, a_favor = []) => ({ hipotese: tipo === 'Processo' ? { tipo, nome: 'obs64.exe' } : { tipo }, confianca, episodios_com_sinal: k, episodios_cobertos: j, a_favor });
    const r = { investigacao: { avaliacoes: [av('Processo', 'Forte', 5, 6, ['5 de 6 travadas aconteceram com o obs64.exe.']), av('Disco', 'SemEvidencia', 0, 6), av('Vram', 'Moderada', 3, 6), av('Paginacao', 'NaoMedido', 0, 0)] } };
    expect(suspeitosDaInvestigacao(r)).toEqual([
      { titulo: 'O obs64.exe usando o processador', medido: '5 de 6 travadas com o sinal ligado', porque: '5 de 6 travadas aconteceram com o obs64.exe.', forte: true },
      { titulo: 'A memória de vídeo cheia', medido: '3 de 6 travadas com o sinal ligado', porque: null, forte: false },
    ]);
    expect(suspeitosDaInvestigacao({ investigacao: {} })).toEqual([]);
  });

  it.each([
    [{ processo: 'obs64.exe', mantido: true }, 'obs64.exe era a causa: fica acalmado até o jogo fechar.'],
    [{ processo: 'obs64.exe', mantido: false }, 'obs64.exe não mudou as travadas: foi devolvido.'],
  ])('teste %j', (t, esperado) => expect(resultadoDoTeste(t)).toBe(esperado));
});

describe('diagnóstico ao vivo', () => {
  it.each([
    [[40, 50, 60, 70], 55],
    [[70, 40, 60], 60],
    [[null, 3, NaN, Infinity], 3],
    [[], null],
    [[null], null],
  ])('mediana de %j', (v, m) => expect(mediana(v)).toBe(m));

  it.each([
    [0, 0],
    [20_000, 50],
    [40_000, 100],
    [41_000, 100],
  ])('progresso em %i ms', (ms, p) => expect(progresso(ms)).toBe(p));

  it('leituras pela mediana, com "não medido" e a placa ou o total faltando', () => {
    const amostras = [40, 50, 60, 70].map((c) => ({ cpu_total_pct: c, cpu_nucleo_max_pct: c + 20, clock_efetivo_mhz: 4200, gpu_pct: null, vram_usada_mb: 3000, ram_disponivel_mb: 8000.4, disco_latencia_ms: 1.25 }));
    const l = leiturasAoVivo({ amostras, placa: null });
    expect(l.map((x) => [x.nome, x.valor, x.sob])).toEqual([
      ['Processador', '55%', 'núcleo mais ocupado 75% · 4.200 MHz'],
      ['Memória livre', '8.000 MB', null],
      ['Disco', '1,3 ms', 'latência média'],
      ['Placa de vídeo', 'não medido', 'placa não identificada'],
      ['Memória de vídeo', '3.000 MB', 'total não lido'],
    ]);
    expect(leiturasAoVivo({ amostras, placa: { nome: 'RTX <i>3070</i>', vram_total_mb: 8192 } })[4].sob).toBe('de 8.192 MB');
  });

  const sensores = (extra) => ({ amostras: 40, temperatura_max_c: 83.6, clock_medio_mhz: 1850, potencia_media_w: 212.4, limite_w: 220, pct_termico: 0, pct_teto_de_energia: 0, pct_freio_de_hardware: 0, motivos_lidos: true, ...extra });
  it.each([
    [{ pct_termico: 5 }, true, 'A placa foi limitada por temperatura em 5% deste teste (máx. 84 °C · 1.850 MHz · 212 W de 220 W).'],
    [{ pct_termico: 4.9, pct_teto_de_energia: 60 }, false, 'Placa: máx. 84 °C · 1.850 MHz · 212 W de 220 W. Passou 60% do tempo no teto de energia'],
    [{ pct_termico: 4.9, pct_freio_de_hardware: 5, pct_teto_de_energia: 90 }, true, 'A placa acionou o freio de hardware em 5% deste teste'],
    [{ pct_teto_de_energia: 59.4 }, false, 'Placa: máx. 84 °C · 1.850 MHz · 212 W de 220 W. Nada segurou o clock além do normal.'],
    [{ motivos_lidos: false, pct_termico: 50, limite_w: null }, false, 'Placa: máx. 84 °C · 1.850 MHz · 212 W. O driver não informou se estava segurando o clock.'],
    [{ temperatura_max_c: null, clock_medio_mhz: null, potencia_media_w: null }, false, 'Placa: . Nada segurou'],
  ])('sensores %j', (extra, atencao, comeco) => {
    const l = linhaDosSensores(sensores(extra));
    expect(l.atencao).toBe(atencao);
    expect(l.texto.startsWith(comeco)).toBe(true);
  });
  it('sem amostras da placa não há linha', () => expect(linhaDosSensores(sensores({ amostras: 0 }))).toBeNull());

  it.each([
    [{ conclusao: 'SemCarga', achados: [] }, 'Counter-Strike 2', /^A máquina estava parada/],
    [{ conclusao: 'SemEvidencia', achados: [] }, null, /^Não houve medição suficiente/],
    [{ conclusao: 'NadaNoLimite', achados: [] }, 'Counter-Strike 2', /^Nada encostou no limite\. Com o jogo aberto/],
    [{ conclusao: 'NadaNoLimite', achados: [] }, null, /^Nada encostou no limite\. Sem jogo aberto é o esperado/],
  ])('sem achado %j', (g, jogo, esperado) => expect(achados({ gargalo: g, jogo }).semAchado).toMatch(esperado));

  it('achados com selo e cobertura com e sem classes faltando', () => {
    const r = { gargalo: { conclusao: 'Encontrado', achados: [{ classe: 'Gpu', forca: 'Causa', evidencia: 'placa 99%' }, { classe: 'Disco', forca: 'Hipotese', evidencia: 'e' }], nao_verificado: [{ classe: 'Rede' }, { classe: 'MemoriaVideo' }], classes_avaliadas: 11, classes_totais: 13 } };
    const a = achados(r);
    expect(a.lista.map((x) => [x.titulo, x.selo])).toEqual([['A placa de vídeo é o limite', 'medido agora'], ['O disco está no limite', 'hipótese']]);
    expect(a.lista[0].fazer).toMatch(/^O que fazer: Baixe primeiro sombras/);
    expect(a.semAchado).toBeNull();
    expect(a.cobertura).toBe('11 de 13 tipos de gargalo avaliados; sem dado para: Rede, MemoriaVideo.');
    expect(achados({ gargalo: { achados: [], classes_avaliadas: 13, classes_totais: 13 } }).cobertura).toBe('13 de 13 tipos de gargalo avaliados.');
    // The total the answer carries counts neither the four types never measurable nor all it lists: the line counts what it names.
    const nove = ['Teto de quadros', 'Engasgo', 'Streaming de assets', 'Limite fora do hardware', 'Limitado pela rede', 'Engasgo de shader', 'Problema de driver', 'Limite do motor do jogo', 'Placa híbrida em notebook'];
    const agora = achados({ gargalo: { achados: [], nao_verificado: nove.map((classe) => ({ classe, falta: 'x' })), classes_avaliadas: 8, classes_totais: 14 } });
    expect(agora.cobertura).toBe(`8 de 17 tipos de gargalo avaliados; sem dado para: ${nove.join(', ')}.`);
  });

  it('quadros: "amostra curta" só nas figuras que dependem do tamanho', () => {
    const q = quadrosAoVivo({ jogo: null, saude: { quadros: 4800, duracao_s: 40, fps_medio: null, p99_ms: 9.25, low_1pct_fps: 88, low_01pct_fps: null, indice_de_fluidez: null, engasgos: { micro: 1, perceptivel: 2, severo: 0, extremo: 1 } } });
    expect(q.cabeca).toBe('Os quadros de jogo');
    expect(q.figuras).toEqual([['FPS médio', 'não medido'], ['1% pior', '88'], ['0,1% pior', 'amostra curta'], ['P99 do tempo de quadro', '9,3 ms'], ['Índice de fluidez', 'amostra curta']]);
    expect(q.travadas).toBe('Travadas: 1 leve, 2 perceptíveis, 0 graves e 1 congelamento de 100 ms ou mais.');
    expect(quadrosAoVivo({ jogo: 'cs2', saude: null, quadros_erro: 'a medição parou' })).toEqual({ erro: 'O cs2 estava aberto, mas os quadros não puderam ser medidos: a medição parou' });
    expect(quadrosAoVivo({ jogo: null, saude: null, quadros_erro: 'x' })).toBeNull();
  });

  it.each([
    [1, /^1 travada sem salto/],
    [3, /^3 travadas sem salto/],
    [0, null],
  ])('%i travadas sem causa visível', (n, esperado) => {
    const t = travadasAoVivo({ travadas: { travadas: [{}, {}, {}, {}], pistas: [{ suspeito: { tipo: 'SegundoPlano', processo: 'obs64.exe' }, forca: 'Alta', travadas: 3 }], sem_causa_visivel: n } });
    expect(t.pistas).toEqual([{ texto: 'Em 3 de 4, o obs64.exe disparou o uso de processador', forca: 'coincidência forte', fazer: 'O que fazer: Feche esse programa antes de jogar.' }]);
    if (esperado) expect(t.semCausa).toMatch(esperado);
    else expect(t.semCausa).toBeNull();
  });
  it('sem travadas', () => expect(travadasAoVivo({ travadas: { travadas: [], pistas: [] } })).toEqual({ nenhuma: 'Nenhuma travada perceptível nesta medição.' }));
});

describe('disco', () => {
  it.each([
    ['SemMedicao', 'Falta medir', null],
    ['AssetsDeMidiaLenta', 'É o disco', 'atencao'],
    ['NaoEODisco', 'Não é o disco', 'ok'],
    ['OutraCoisaNoDisco', 'Outra coisa no disco', null],
  ])('veredito %s', (v, texto, tom) => expect(vereditoDoDisco(v)).toEqual({ texto, tom }));

  it('leituras com no máximo uma casa e "—" para o que falta', () => {
    expect(leiturasDoDisco({ engasgos_por_minuto: 4.25, coincidencia_pct: 71, latencia_ms: 12.04, memoria_pct: null })).toEqual([
      ['Trancos por minuto', '4,3'], ['Com o disco ocupado', '71%'], ['Resposta do disco', '12 ms'], ['Memória do sistema', '—'],
    ]);
  });

  it('linhas finais só do que veio', () => {
    expect(linhasFinaisDoDisco({ analise: { falta: [], proximo_passo: null }, jogo: null, lacunas: [] })).toEqual([]);
    expect(linhasFinaisDoDisco({ analise: { falta: ['latência', 'memória'], proximo_passo: 'Mova o jogo.' }, jogo: { jogo: 'GTA V', caminho: 'D:\\Jogos' }, lacunas: ['ler o D:'] })).toEqual([
      'Mova o jogo.', 'O jogo que entrou na conta: GTA V, em D:\\Jogos.', 'Não entrou na conta, por falta de medida: latência; memória.', 'A leitura dos discos não conseguiu: ler o D:.',
    ]);
  });
});
