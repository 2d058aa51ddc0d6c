// Demonstration samples of the proof screen and the per-game cards: the laboratory kept in page memory,
// a seven-window match, the diagnosis, the live measurement and the disk check.
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));
const copia = (v) => JSON.parse(JSON.stringify(v));
const INICIO = 1765800000;
const COMPETITIVOS = ['counter-strike 2', 'valorant', 'fortnite'];
const METRICAS = [
  ['FPS médio', false, 1],
  ['1% low', false, 0.62],
  ['Tempo de quadro', true, null],
  ['Pior 1% do tempo de quadro', true, null],
  ['Engasgos por minuto', true, null],
];

const media = (v) => (v.length ? v.reduce((a, b) => a + b, 0) / v.length : null);

function estadoDoLab(lab) {
  const ambos = lab.antes.length >= 3 && lab.depois.length >= 3;
  const linhas = METRICAS.map(([metrica, menorEMelhor, fator]) => {
    const valor = (fps) => (fps === null ? null : fator ? fps * fator : metrica === 'Engasgos por minuto' ? 1200 / fps : metrica === 'Tempo de quadro' ? 1000 / fps : 1000 / (fps * 0.62));
    const antes = valor(media(lab.antes));
    const depois = valor(media(lab.depois));
    const temAmbos = antes !== null && depois !== null;
    const diferenca = temAmbos && ambos ? ((menorEMelhor ? antes - depois : depois - antes) / antes) * 100 : null;
    return { metrica, antes, depois, diferenca_pct: diferenca, confianca: ambos ? 'Alta' : 'Insuficiente', menor_e_melhor: menorEMelhor };
  });
  return { nome: lab.nome, rodadas_antes: lab.antes.length, rodadas_depois: lab.depois.length, minimo_por_lado: 3, linhas, descartadas: 0 };
}

const PONTOS = [142, 151, 128, 96, 139, 147, 144].map((fps, i) => ({
  quando: INICIO + i * 20,
  fps,
  low_1pct: Math.round(fps * 0.6),
  comparavel: i !== 3,
}));

const RELATORIO = {
  jogo: 'FiveM', inicio: INICIO, fim: INICIO + 140, janelas: 7, janelas_comparaveis: 6, fps_medio: 138.1, pior_low_1pct: 58,
  gargalo: 'Cpu', trancos: 4, janelas_com_trancos: 7, trancos_com_disco: 1, freios: 0, janelas_com_freio_lido: 7, ja_freava: false,
  anteriores: { partidas: 5, mediana_fps: 131, menor_fps: 118, maior_fps: 149 }, pontos: PONTOS,
};

const DIAGNOSTICO = {
  jogo: 'FiveM', janelas_lidas: 7,
  causas: [
    { tipo: 'Processador', confianca: 'Alta', evidencia: 'Em 6 de 7 janelas o núcleo mais ocupado passou de 95% com a placa abaixo de 70%.', ajuda: ['MenosCargaNoProcessador', 'PlanoDeEnergiaQuelmo', 'FecharProgramasPesados'], nao_ajuda: ['BaixarResolucao'], janelas: 6 },
    { tipo: 'DiscoNosTrancos', confianca: 'Hipotese', evidencia: '1 dos 4 trancos caiu com o disco ocupado.', ajuda: ['JogoNoSsd'], nao_ajuda: [], janelas: 1 },
  ],
  lacunas: ['A temperatura do processador não foi lida.'],
};

const RECEITA = {
  jogo: 'FiveM', diagnostico: DIAGNOSTICO, memoria_ilegivel: null, lembrancas: [],
  por_causa: [[
    { tipo: 'Processador' },
    [
      { ajuste: 'PlanoDeEnergiaQuelmo', estrategia: { tipo: 'PlanoQuelmo' }, aplicado: true, oferta: { estado: 'JaProvado', quando: INICIO - 86400 * 3, resultado: 'Ganhou' }, como_provar: 'ProximasPartidas' },
      { ajuste: 'MenosCargaNoProcessador', estrategia: null, aplicado: false, oferta: { estado: 'Oferecer' }, como_provar: 'PeloCliente' },
      { ajuste: 'FecharProgramasPesados', estrategia: null, aplicado: false, oferta: { estado: 'Oferecer' }, como_provar: 'PeloCliente' },
    ],
  ]],
};

const AO_VIVO = {
  jogo: 'FiveM',
  placa: { nome: 'NVIDIA GeForce RTX 3070', vram_total_mb: 8192 },
  amostras: [38, 41, 44, 40].map((c, i) => ({ cpu_total_pct: c, cpu_nucleo_max_pct: 94 + i, clock_efetivo_mhz: 4450, gpu_pct: 64 + i, vram_usada_mb: 5100 + i * 40, ram_disponivel_mb: 14800, disco_latencia_ms: 0.8 })),
  saude: { quadros: 5520, duracao_s: 40, fps_medio: 138, p99_ms: 11.8, low_1pct_fps: 84.7, low_01pct_fps: null, indice_de_fluidez: 81, engasgos: { micro: 6, perceptivel: 2, severo: 1, extremo: 0 } },
  quadros_erro: null,
  gargalo: {
    conclusao: 'Encontrado',
    achados: [{ classe: 'CpuUmNucleo', forca: 'Causa', evidencia: 'Núcleo mais ocupado em 95% com o total em 41%.', idade_ms: 300 }],
    nao_verificado: [{ classe: 'Rede', falta: 'sem medida de rede' }],
    classes_avaliadas: 12, classes_totais: 13,
  },
  travadas: {
    travadas: [{ instante_ms: 8200, duracao_ms: 61, gravidade: 'Perceptivel' }, { instante_ms: 21400, duracao_ms: 48, gravidade: 'Perceptivel' }, { instante_ms: 33800, duracao_ms: 112, gravidade: 'Severo' }],
    pistas: [{ suspeito: { tipo: 'ThreadPrincipal' }, forca: 'Alta', travadas: 2 }],
    sem_causa_visivel: 1,
  },
  sensores_da_placa: { amostras: 80, temperatura_max_c: 71, clock_medio_mhz: 1890, potencia_media_w: 168, limite_w: 220, pct_termico: 0, pct_teto_de_energia: 12, pct_freio_de_hardware: 0, motivos_lidos: true },
};

const DISCO = {
  analise: {
    veredito: 'NaoEODisco', engasgos_por_minuto: 1.7, coincidencia_pct: 25, latencia_ms: 0.9, memoria_pct: 58, midia: 'Ssd', falta: [],
    explicacao: 'Só 1 dos 4 trancos caiu com o disco ocupado, e o disco respondeu rápido: o jogo não esperou por ele.', proximo_passo: null,
  },
  jogo: { jogo: 'FiveM', caminho: 'C:\\Users\\jogador\\AppData\\Local\\FiveM', unidade: 'C:' },
  lacunas: [],
};

const INVESTIGACAO = {
  jogo: 'FiveM',
  investigacao: {
    segundos: 30, quadros: 4100, episodios: [], por_minuto: 8, conclusao: 'O Discord coincidiu com 3 de 4 travadas.',
    avaliacoes: [
      { hipotese: { tipo: 'Processo', nome: 'Discord.exe' }, confianca: 'Forte', episodios_com_sinal: 3, episodios_cobertos: 4, a_favor: ['3 de 4 travadas aconteceram com o Discord.exe usando o processador; ao acaso seriam umas 1 (18% delas: o sinal fica ligado em 18% do tempo).'] },
      { hipotese: { tipo: 'Disco' }, confianca: 'SemEvidencia', episodios_com_sinal: 0, episodios_cobertos: 4, a_favor: [] },
    ],
  },
  teste_possivel: 'Discord.exe',
  motivo_sem_teste: null,
};

export function criarAmostrasDaProva(jogoAberto) {
  const lab = { nome: null, antes: [], depois: [] };
  const atraso = new Map();
  return {
    labEstado: async () => estadoDoLab(lab),
    labMedir: async (_processo, lado) => {
      await esperar(1500);
      lab.nome = (await jogoAberto())?.nome ?? lab.nome;
      const nivel = lado === 'Depois' ? 95 : 85;
      (lado === 'Depois' ? lab.depois : lab.antes).push(nivel + (Math.random() - 0.5) * 4);
      return estadoDoLab(lab);
    },
    labZerar: async () => {
      lab.antes = [];
      lab.depois = [];
      lab.nome = null;
    },
    provaGuardada: async () => null,
    compartilharProva: async () => {
      throw 'Ainda não há prova com comparação justa para compartilhar.';
    },
    protocoloDeGrupos: async () => [
      { grupo: 'Energia', letra: 'A', nome: 'Energia', descricao: 'Plano de energia e núcleos sem estacionar.', itens: ['plano_quelmo', 'nucleos'], exige_reinicio: false, decisao: { decisao: 'Manter', ganho_pct: 6.2 }, veredito: { antes: { fps: 128, low_1pct: 71, amostras: 4 }, depois: { fps: 136, low_1pct: 78, amostras: 4 }, variacao_fps_pct: 6.2 } },
      { grupo: 'Rede', letra: 'B', nome: 'Rede', descricao: 'Fila da placa de rede e varredura do Wi-Fi.', itens: ['rede_fila'], exige_reinicio: true, decisao: { decisao: 'Esperar', falta: 'Faltam 3 partidas depois da mudança.' }, veredito: null },
    ],
    relatorioDaPartida: async () => copia(RELATORIO),
    receitaDaPartida: async () => copia(RECEITA),
    diagnosticoDaPartida: async () => copia(DIAGNOSTICO),
    perfilDoPc: async () => ({ limitacoes: [{ tipo: 'MonitorAbaixoDoMaximo', atual: 60, maximo: 144 }], nao_lido: [] }),
    notaDoJogo: async () => ({ estado: 'Calculada', nota: 74, fps_medio: 138, low_1pct: 58, pontos_do_um_por_cento: 41, pontos_da_media: 33 }),
    prontoParaJogar: async () => ({
      pronto: false,
      itens: [{ tipo: 'MonitorAbaixo', monitor: 'AOC 24G2', hz_atual: 60, hz_maximo: 144 }, { tipo: 'SegundoPlanoPesado', programas: [['chrome.exe', 0.121]] }],
      conferido: ['monitor', 'programas em segundo plano', 'memória', 'modo jogo'],
    }),
    quedasDeDesempenho: async () => [],
    porQueOFpsEstaBaixo: async () => {
      await esperar(800);
      return {
        suspeitos: [{ id: 'nucleo', titulo: 'Um núcleo no limite', medido: 'Núcleo mais ocupado em 96% na última partida.', porque: 'O FiveM prende quase tudo num núcleo só.', como_confirmar: 'Baixe a distância de visão e veja se o FPS sobe.' }],
        lacunas: [],
      };
    },
    investigarTravadas: async () => {
      await esperar(1200);
      return copia(INVESTIGACAO);
    },
    testarCausaDaTravada: async (processo) => {
      await esperar(1200);
      return { processo, mantido: true, aviso: null, frase: 'As travadas caíram com ele acalmado.' };
    },
    devolverTesteDaTravada: async () => null,
    caminhoDoMouse: async () => ({ achados: [] }),
    diagnosticoAoVivo: async () => {
      await esperar(600);
      return copia(AO_VIVO);
    },
    laboratorioDeStreaming: async () => copia(DISCO),
    catalogoDeJogos: async () => [
      { id: 'cs2', nome: 'Counter-Strike 2', executaveis: ['cs2.exe'] },
      { id: 'fivem', nome: 'FiveM', executaveis: ['FiveM.exe'] },
    ],
    oQueMudou: async () => [
      {
        jogo: 'FiveM', partidas: 6, quelmo_antes_da_primeira: 1,
        julgamento: { estado: 'NaoCaiu' },
        marcos: [
          { tipo: 'Partida', quando: INICIO, fps: 138, low_1pct: 58, fonte: 'PresentMon', comparavel: true },
          { tipo: 'Troca', quando: INICIO - 86400, troca: { campo: 'Driver', de: '551.23', para: '560.94' } },
          { tipo: 'QUELMO', quando: INICIO - 86400 * 2, nome: 'Plano de energia QUELMO' },
        ],
      },
      {
        jogo: 'CS2.exe', partidas: 1, quelmo_antes_da_primeira: 0,
        julgamento: { estado: 'PoucasPartidas', comparaveis: 1, precisa: 6 },
        marcos: [{ tipo: 'Partida', quando: INICIO - 3600, fps: 288, low_1pct: 171, fonte: 'CanalAntigo', comparavel: true }],
      },
    ],
    turboDoJogo: async (nome, menor) => {
      const chave = String(nome ?? '').toLowerCase();
      if (menor !== null && menor !== undefined) atraso.set(chave, !!menor);
      const competitivo = COMPETITIVOS.includes(chave);
      const menorAtraso = atraso.get(chave) ?? competitivo;
      const receita = chave === 'fivem' && !menorAtraso
        ? { perfil: { receita: { gargalo: 'Processador', escala: null, multiplicador: 0, energia: true, memoria: true, explicacao: 'O processador segura o FiveM: energia de jogo e memória livre rendem mais que escala.' }, fps_antes: 121, medido_em: INICIO - 86400, prova: 'Ganhou' } }
        : null;
      return { id: chave, menor_atraso: menorAtraso, competitivo, receita };
    },
    comunidadeParecidos: async (jogo) => ({
      processador: 'Ryzen 7 5800X3D', placa: 'RTX 3070', jogo, minimo: 5,
      receitas: jogo === 'FiveM' ? [{ receita: 'energia:QUELMO', pcs: 14, ganho_fps_pct: 7.1, ganho_low_pct: 11.4 }, { receita: 'turbo:Processador', pcs: 9, ganho_fps_pct: 4, ganho_low_pct: 6.2 }] : [],
    }),
  };
}
