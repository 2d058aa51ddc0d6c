// Demonstration samples of the power screen: the product plan kept in page memory, a seven-step
// calibration, game power, hidden limits, the diagnosis, per-game profiles and a hybrid processor
// running FiveM.
const esperar = (ms) => new Promise((r) => setTimeout(r, ms));
const copia = (v) => JSON.parse(JSON.stringify(v));
const EXECUTAVEL = 'FiveM_GTAProcess.exe';

const AJUSTES = [
  ['Estacionamento de núcleos', 'Núcleos parados demoram a acordar no meio da partida.', '50', '100', 'Mudaria'],
  ['Estado mínimo do processador', 'O clock não despenca entre dois quadros.', '5', '100', 'Mudaria'],
  ['Estado máximo do processador', 'Já estava no máximo.', '100', '100', 'JaEstavaBom'],
  ['Impulso do processador', 'Sobe o clock assim que o jogo pede.', '1', '2', 'Mudaria'],
];

function relatorio(simulacao) {
  const ajustes = AJUSTES.map(([nome, porque, antes, alvo, status]) => ({
    nome, subgrupo: 'processador', ajuste: nome, classe: 'Recomendada', porque, suportado: true,
    ac_antes: antes, dc_antes: antes, ac_alvo: alvo, dc_alvo: alvo,
    ac_depois: simulacao ? null : alvo, dc_depois: simulacao ? null : alvo,
    status: simulacao || status === 'JaEstavaBom' ? status : 'Aplicado', mensagem: null,
  }));
  const aplicados = simulacao ? 0 : ajustes.filter((a) => a.status === 'Aplicado').length;
  return {
    simulacao, plano_existia: !simulacao, guid_do_plano: null, guid_anterior: null, plano_ativo: !simulacao,
    aplicados, ja_estavam_bons: 1, nao_suportados: 0, falhas: 0, maquina: null, ajustes, desfecho: 'Sucesso',
  };
}

const RESULTADO = {
  vencedor: 'Equilibrado rápido', fica_o_atual: false, pode_aplicar: true, confianca_pct: 86.4,
  fps_pct: 4.1, low_1_pct: 7.8, p99_pct: -6.1, temperatura_delta_c: 1.2,
  candidatos: [
    { rotulo: 'Padrão do Windows', nota: 100, vencedor: false },
    { rotulo: 'Equilibrado rápido', nota: 108.4, vencedor: true },
    { rotulo: 'Desempenho máximo', nota: 103.9, vencedor: false },
    { rotulo: 'Sem estacionar', nota: 97.2, vencedor: false },
  ],
  achados: [
    { texto: 'O clock ficou perto do máximo em todas as rodadas.', tom: 'ok' },
    { texto: 'Desempenho máximo esquentou 4 °C a mais para quase o mesmo FPS.', tom: 'atencao' },
  ],
  mediu_com_jogo: true, aviso: null,
};

const FRASES = [
  'Lendo o plano que você usa',
  'Medindo o padrão do Windows',
  'Medindo Equilibrado rápido',
  'Medindo Desempenho máximo',
  'Medindo Sem estacionar',
  'Medindo de novo os dois melhores',
  'Escolhendo o vencedor',
];

const NUCLEOS = {
  topologia: { nucleos: [], hibrido: true },
  conselho: { cabe: true, explicacao: 'Este processador tem 6 núcleos de desempenho e 8 de eficiência: prender o jogo nos de desempenho evita que ele caia num núcleo lento.' },
  fisicos: 14, mascara_de_desempenho: '4095', jogo_nome: 'FiveM', jogo_pid: 4242, jogo_mascara: '1048575', jogo_exe: EXECUTAVEL,
};

const RESULTADOS_DOS_NUCLEOS = [
  { executavel: EXECUTAVEL, escolha: 'SoDesempenho', fps_todos: 118, low_todos: 71, fps_desempenho: 126, low_desempenho: 82 },
];

export function criarAmostrasDaEnergia() {
  const estado = { plano: 'NaoExiste', energiaDeJogo: false, perfis: [], dinamico: true, modoJogo: false };
  const energiaDeJogo = () => ({
    ligado: estado.energiaDeJogo,
    agindo_em: estado.energiaDeJogo ? 'FiveM' : null,
    impedimento: null,
    o_que_muda: 'Com um jogo aberto, o processador fica no clock máximo; quando o jogo fecha, volta ao seu plano.',
  });
  const FEITO = 'Demonstração: feito.';
  return {
    administrador: async () => true,
    abrirComoAdministrador: async () => null,
    vistoriarPlano: async () => ({ estado: estado.plano, ativo: estado.plano === 'Integro', ajustes: [] }),
    simularPlano: async () => {
      await esperar(700);
      return relatorio(true);
    },
    aplicarPlano: async () => {
      await esperar(900);
      estado.plano = 'Integro';
      return relatorio(false);
    },
    repararPlano: async () => {
      estado.plano = 'Integro';
      return relatorio(false);
    },
    desfazerPlano: async () => {
      estado.plano = 'NaoExiste';
      return 'Desfeito (demonstração).';
    },
    calibrarEnergia: async (aoProgresso) => {
      for (const [i, frase] of FRASES.entries()) {
        await esperar(700);
        aoProgresso?.({ passo: i + 1, total: FRASES.length, frase });
      }
      return copia(RESULTADO);
    },
    cancelarCalibracao: async () => null,
    aplicarCalibrado: async () => 'Pronto: o vencedor está no plano QUELMO (demonstração).',
    energiaDeJogo: async () => energiaDeJogo(),
    definirEnergiaDeJogo: async (ligado) => {
      estado.energiaDeJogo = !!ligado;
      return energiaDeJogo();
    },
    tetosEscondidos: async () => ({
      monitor_hz: 144,
      tetos: [{ tipo: 'LimiteNoJogo', fps: 60, jogo: 'GTA V', arquivo: 'settings.xml' }],
      lacunas: [],
    }),
    diagnosticoDeEnergia: async () => ({
      maquina: { cpu: 'Intel Core i7-12700K', notebook: false },
      elevado: true, powercfg_responde: true, planos_legiveis: true, planos: 3, plano_quelmo_existe: estado.plano !== 'NaoExiste',
      registro_de_energia_legivel: true, ajustes_suportados: 11, ajustes_totais: 12,
      ajustes_ausentes: ['Desempenho heterogêneo'], processo_64_bits: true,
      explicacao_do_governo: 'O Windows obedece ao plano ativo; nenhum programa do fabricante está mandando no processador.',
      avisos: [],
    }),
    energiaPainel: async () => ({
      // The demonstration saves only its FiveM sample.
      perfis_de_jogo: estado.perfis.map((executavel) => ({ executavel, titulo: 'FiveM' })),
      dinamico: estado.dinamico,
    }),
    salvarCalibradoParaOJogo: async (executavel) => {
      if (!estado.perfis.includes(executavel)) estado.perfis.push(executavel);
      return [...estado.perfis];
    },
    modoDinamico: async (ligado) => {
      estado.dinamico = !!ligado;
      return null;
    },
    removerPerfilDeJogo: async (executavel) => {
      estado.perfis = estado.perfis.filter((p) => p !== executavel);
      return [...estado.perfis];
    },
    nucleos: async () => copia(NUCLEOS),
    cpusetResultados: async () => copia(RESULTADOS_DOS_NUCLEOS),
    prenderJogo: async () => FEITO,
    cpusetTestar: async () => 'Demonstração: medido.',
    cpusetEsquecer: async () => FEITO,
    modoJogo: async () => ({ game_running: true, game: 'FiveM', active: estado.modoJogo, applied: [] }),
    definirModoJogo: async () => FEITO,
  };
}
