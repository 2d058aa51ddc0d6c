// Samples of the Turbo screen's panels, of the same shape as the native answers.
export function amostraDoPainelDoFrameBoost(jogo) {
  return {
    jogo,
    recomendado: { recurso: 'FrameBoostQuelmo', nome: 'Frame Boost do QUELMO', suporte: { estado: 'Suportado' } },
    opcoes: [{ recurso: 'FrameBoostDoJogo', nome: 'Gerador do jogo', suporte: { estado: 'NaoSuportado', motivo: 'Este jogo não tem gerador próprio.' } }],
    multiplicadores: [2, 3],
    hz: 144,
    estimativas: [
      { multiplicador: 2, faixa: { minimo: 130, maximo: 144, origem: 'Estimado' } },
      { multiplicador: 3, faixa: { minimo: 144, maximo: 144, origem: 'Estimado' } },
    ],
    auto_competitivo: false,
    ativo: null,
    aviso: null,
    base: null,
    nota_da_base: null,
    base_solta: false,
    ultima_sessao: null,
    lembrada: null,
    lembrada_texto: null,
    monitor: [1920, 1080],
    escalas: [
      { nivel: 'UltraQualidade', largura: 1477, altura: 831 },
      { nivel: 'Qualidade', largura: 1280, altura: 720 },
      { nivel: 'Equilibrado', largura: 1129, altura: 635 },
      { nivel: 'Desempenho', largura: 960, altura: 540 },
    ],
  };
}

export function amostraDeSessaoDoFrameBoost(multiplicador, escala) {
  return {
    recurso: 'FrameBoostQuelmo',
    multiplicador: multiplicador || 2,
    automatico: !multiplicador,
    sem_limite: false,
    fps_na_tela: { valor: 138, origem: 'Estimado' },
    situacao: 'Gerando',
    hz: 144,
    hdr: false,
    integrada: false,
    refeitas: 0,
    atraso_ms: { valor: 8.4, origem: 'Estimado' },
    pelo_driver: false,
    geracao_vista: true,
    nota: null,
    placa_pct: 11.5,
    leve: false,
    fps_do_jogo: 70,
    manteve_pct: null,
    comparacoes: 0,
    escala: escala ?? null,
    jogo_px: null,
    tela_px: [1920, 1080],
  };
}

const AJUSTES_NVIDIA = [
  ['energia', 'Energia no máximo desempenho', 'A placa não baixa o clock entre quadros.'],
  ['cache_shader', 'Cache de shader ligado', 'Menos travadas ao carregar efeitos novos.'],
  ['cache_shader_tamanho', 'Cache de shader sem limite', 'O cache não apaga shaders antigos por falta de espaço.'],
  ['latencia', 'Baixa latência', 'Fila de quadros curta: menos atraso.'],
  ['vsync', 'Sincronia vertical desligada', 'Resposta antes de suavidade.'],
  ['textura', 'Filtragem de textura em desempenho', 'Um pouco mais de FPS, textura um pouco mais simples.'],
];

// The driver of the sample card: NVIDIA answers its six settings (the first applied); the other
// makers' libraries do not load in demonstration.
export function criarAmostrasDoDriver(executavel) {
  const naoCarregou = (nota) => async () => ({ estado: 'NaoCarregou', nota, ajustes: null, aplicados: [] });
  return {
    driverNvidia: async () => ({
      estado: 'Disponivel',
      nota: 'Demonstração: nada é gravado no driver.',
      ajustes: AJUSTES_NVIDIA.map(([id, titulo, explicacao], i) => ({ id, titulo, explicacao, historico: i === 0 ? 'nvidia-' + id : null, aplicado: i === 0 })),
      limites: [],
    }),
    aplicarAjusteNvidia: async () => null,
    driverAmd: naoCarregou('Demonstração: sem placa AMD.'),
    aplicarAjusteAmd: async () => null,
    driverIntel: naoCarregou('Demonstração: sem placa Intel.'),
    aplicarAjusteIntel: async () => null,
    limitarFpsNvidia: async (_, fps) => ({ message: `${executavel} limitado a ${fps} FPS pelo driver.` }),
  };
}

// The graphics card block's example: two cards, one game left to Windows, a stale cache.
export function criarAmostrasDaPlaca() {
  return {
    preferenciaDePlaca: async () => ({
      placas: ['Intel(R) UHD Graphics 630', 'NVIDIA GeForce RTX 3060 Laptop GPU'],
      tem_placa_dupla: true,
      definidos: [['C:\\Games\\FiveM\\FiveM.exe', 'Automatica']],
      findings: [],
      erro_de_leitura: null,
    }),
    cachesDeShader: async () => ({
      caches: [{ id: 'nvidia_dx', name: 'Cache DirectX da NVIDIA', formatted: '1,8 GB', files: 2140, stale: true, bytes: 1932735283 }],
      total_formatted: '1,8 GB',
      note: 'O driver foi instalado há 140 dias: o cache guarda shaders de versões antigas.',
    }),
    rbar: async () => ({ estado: 'DesligadoESuportado', modelo: null, nota: 'Liga na BIOS: procure Re-Size BAR e Above 4G Decoding.' }),
    definirPreferenciaDePlaca: async () => ({ message: 'Demonstração: feito.' }),
    limparCacheDeShader: async () => ({ message: 'Demonstração: apagado.' }),
  };
}

export const amostraDoJogoLiso = () => ({
  fps_agora: 118,
  hz: 144,
  teto: 106,
  trancos_por_minuto: 6,
  motivo: 'O FPS oscila entre 96 e 140: um teto um pouco abaixo do pior momento deixa o ritmo constante.',
  teto_no_driver: 0,
  aviso_do_teto: null,
  tela: { apresentacao: 'Direta', aviso: null },
});

export const amostraDaMemoria = () => ({
  total_gb: 16,
  livre_gb: 2.4,
  pesados: [
    { nome: 'chrome.exe', mb: 1946, processos: 14, aviso: null },
    { nome: 'Discord.exe', mb: 512, processos: 1, aviso: 'Fechar tira a voz da chamada.' },
  ],
});

export const amostraDasConfiguracoes = () => [
  {
    id: 'cs2',
    nome: 'Counter-Strike 2',
    arquivo: 'C:\\Program Files (x86)\\Steam\\userdata\\1\\730\\local\\cfg\\cs2_video.txt',
    aberto: false,
    ilegivel: null,
    historico: null,
    aplicado: false,
    previsao: [{ chave: 'setting.r_csgo_cmaa_enable', antes: '1', depois: '0', por_que: 'Suavização extra que quase não aparece.' }],
  },
];

// The Turbo panel over the sample game: a recipe measured once, turned on, proved; same record shape
// as `turbo_painel`. `jogoAberto` answers the sample game's name or null.
export function criarAmostrasDoTurbo(jogoAberto, esperar) {
  const receita = {
    gargalo: 'Placa',
    escala: 'Qualidade',
    multiplicador: 2,
    energia: true,
    memoria: false,
    explicacao: 'A placa de vídeo está no limite: o jogo renderiza menos pixels e o Frame Boost dobra os quadros na tela.',
  };
  const prova = {
    jogo: 'FiveM_GTAProcess.exe', quando: 1765800000, segundos_por_rodada: 53, rodadas: [],
    fps_sem: { id: 'fps_sem', n: 3, media: 112.4, mediana: 112, desvio: 1.2, margem: 2.1 },
    fps_com: { id: 'fps_com', n: 3, media: 121.9, mediana: 122, desvio: 1.4, margem: 2.3 },
    low_sem: { id: 'low_sem', n: 3, media: 71.2, mediana: 71, desvio: 2, margem: 3.1 },
    low_com: { id: 'low_com', n: 3, media: 78.8, mediana: 79, desvio: 2.2, margem: 3.4 },
    diferenca_fps: { Real: { delta: 9.5, pct: 8.5, folga: 4.4 } },
    diferenca_low: { Indistinguivel: { delta: 7.6, sobreposicao: 1.2 } },
    desfecho: 'Ganhou',
    leitura: 'Com o Turbo o FPS médio subiu 8,5% nas três rodadas de cada lado.',
    contra_o_equilibrado: false, ficou_com_quelmo: true, falha_ao_desfazer: null,
  };
  const estado = { perfil: null, ligado: false, menor_atraso: false, prova: null, provando: false, passos: [] };
  const copia = (v) => JSON.parse(JSON.stringify(v));
  const painel = async () => {
    const jogo = await jogoAberto();
    return copia({
      jogo,
      menor_atraso: jogo ? estado.menor_atraso : false,
      perfil: jogo ? estado.perfil : null,
      passos: estado.passos,
      ligado: estado.ligado,
      resultado: null,
      prova: jogo ? estado.prova : null,
      provando: estado.provando,
      prova_sozinha: false,
      duracao_da_prova_s: 318,
      ritmo: jogo && estado.perfil ? { fps: 118, trancos_por_minuto: 6, teto: 106 } : null,
    });
  };
  const comJogo = async () => {
    if (!(await jogoAberto())) throw 'Abra o jogo primeiro.';
  };
  const perfilGrafico = { oferece: true, pendente: null, aplicado: null };
  return {
    turbo: painel,
    ligarTurbo: async (lembrado) => {
      if (!(await jogoAberto())) throw 'Abra o jogo primeiro: o Turbo mede o jogo aberto.';
      await esperar(lembrado ? 400 : 2000);
      if (!lembrado || !estado.perfil) estado.perfil = { receita, fps_antes: 112, medido_em: 1765800000, prova: null };
      estado.ligado = true;
      estado.passos = ['Escala na janela: Qualidade', 'Frame Boost 2×', 'Plano de energia de jogo ligado'];
      return painel();
    },
    desligarTurbo: async () => {
      estado.ligado = false;
      estado.passos = [];
      return painel();
    },
    provarTurbo: async () => {
      estado.provando = true;
      await esperar(3000);
      estado.provando = false;
      estado.prova = prova;
      if (estado.perfil) estado.perfil.prova = 'Ganhou';
      return copia(prova);
    },
    compartilharTurbo: async () => 'Turbo no FiveM: +8,5% de FPS médio. Medido pelo QUELMO.',
    provaDoTurboGuardada: async () => (estado.prova ? copia(estado.prova) : null),
    atrasoDoTurbo: async (menor) => {
      await comJogo();
      if (!!menor !== estado.menor_atraso && estado.perfil?.prova !== 'Piorou') estado.perfil = null;
      estado.menor_atraso = !!menor;
      return painel();
    },
    esquecerTurbo: async () => {
      await comJogo();
      estado.perfil = null;
      return painel();
    },
    turboPerfilDoJogo: async () => copia(perfilGrafico),
    turboPerfilDoJogoPedir: async (perfil) => {
      perfilGrafico.pendente = perfil ?? null;
      return copia(perfilGrafico);
    },
  };
}
