// The service objects inside the application: each method calls its command(s).
import { comandos, nomeDoInvolucro } from './comandos.js';
import { ouvir } from './canal.js';
import { ENCAMINHADOS, ENCAMINHADOS_DE_JOGO } from './encaminhados.js';

function encaminhar(tabela) {
  return Object.fromEntries(
    Object.entries(tabela).map(([metodo, comando]) => [metodo, (...a) => comandos[nomeDoInvolucro(comando)](...a)]),
  );
}

// Subscribes to an event and hands the handler only its payload.
function assinar(evento) {
  return (tratador) => ouvir(evento, (entrega) => tratador(entrega?.payload));
}

// A long command's steps: subscribed before it starts, so its first steps are not lost; released in
// every case.
async function comPassos(evento, aoPasso, chamar) {
  const soltar = await ouvir(evento, (e) => aoPasso?.(e?.payload));
  try {
    return await chamar();
  } finally {
    soltar();
  }
}

async function jogoAbertoOuNulo() {
  try {
    return await comandos.jogoAberto();
  } catch {
    return null;
  }
}

async function executavelDoJogoAberto() {
  const j = await comandos.jogoAberto();
  return j ? j.executavel : null;
}

export const servicos = {
  ...encaminhar(ENCAMINHADOS),
  hardware: () => comandos.hardwarePerfil(false),
  jogoAberto: async () => {
    const j = await comandos.jogoAberto();
    return j ? { nome: j.nome } : null;
  },
  processoDoJogo: executavelDoJogoAberto,
  // The game a saved power profile is for: the one open now.
  executavelParaOPerfil: executavelDoJogoAberto,
  iniciarMonitor: async () => {
    await comandos.startMonitoring();
  },
  metricas: async () => {
    const m = await comandos.getPerformanceMetrics();
    return { cpu: { overall: m?.cpu?.overall }, ram: { total_gb: m?.ram?.total_gb, used_gb: m?.ram?.used_gb } };
  },
  bandejaHumor: async (humor) => {
    try {
      return await comandos.bandejaHumor(humor);
    } catch {
      return null;
    }
  },
  calibrarEnergia: (aoProgresso) =>
    comPassos('energia:calibracao', aoProgresso, async () => {
      const jogo = await jogoAbertoOuNulo();
      return comandos.energiaCalibrar(jogo ? jogo.executavel : null);
    }),
  vazezevrAgora: (nivel, aoPasso) => comPassos('optimize:step', aoPasso, () => comandos.optimizeNow(null, nivel)),
  provarPlaca: (aoPasso) => comPassos('rede:placa', aoPasso, () => comandos.redeProvarPlaca()),
  cpusetTestar: (pid, executavel, aoPasso) =>
    comPassos('nucleos:teste', aoPasso, () => comandos.cpusetTestar(pid, executavel)),
  desfazerPlano: () => comandos.revertOptimization('plano_quelmo'),
  definirPrioridadeNaRede: (ligar) => (ligar ? comandos.redePrioridadeLigar() : comandos.redePrioridadeDesligar()),
  definirVarredura: (ligar) => (ligar ? comandos.redeVarreduraWifiLigar() : comandos.redeVarreduraWifiDesligar()),
  definirBanda: (ligar) => (ligar ? comandos.bandaLigar() : comandos.bandaDesligar()),
  definirInicializacao: (item, ligado) => comandos.setStartupEnabled(item?.hive, item?.name, ligado),
  perguntarAoZeb: (pergunta, fatos, historico) => comandos.zebPerguntar(pergunta, JSON.stringify(fatos ?? {}), historico),
  aoPrepararPartida: assinar('partida:preparada'),
  aoMedirReceita: assinar('partida:receita_medida'),
  aoAvisoDeEstabilidade: assinar('estabilidade:aviso'),
  aoTerminarPartida: assinar('partida:terminou'),
  aoMudarHistorico: assinar('historico:mudou'),
  aoMudarEnergiaDeJogo: assinar('energia:de_jogo'),
  aoPassoDaProvaDoTurbo: assinar('turbo:prova'),
  aoFimDaProvaDoTurbo: assinar('turbo:prova_fim'),
  aoAvisoTermico: assinar('zeb:aviso-termico'),
  // A simulated game exists only in demonstration mode.
  simularJogo: async () => {},
};

export const servicosDeJogo = {
  ...encaminhar(ENCAMINHADOS_DE_JOGO),
  contadorFivemDefinir: (ligar) => (ligar ? comandos.contadorFivemLigar() : comandos.contadorFivemDesligar()),
  frameBoostLigar: (multiplicador, escala, alvo) =>
    comandos.frameBoostLigar(multiplicador ?? null, false, escala ?? null, alvo ?? null),
  escalaPermitida: async () => {
    const f = await comandos.flagsLer();
    return !!f?.escala_permitida;
  },
  definirEscalaPermitida: async (permitida) => {
    const f = await comandos.flagsLer();
    await comandos.flagsGravar({ ...f, escala_permitida: permitida });
    return permitida;
  },
  escalaNitidez: async (stops) => (await comandos.escalaNitidez(stops)) ?? stops,
  jogoAberto: async () => {
    const j = await comandos.jogoAberto();
    if (!j) return null;
    return { id: j.no_catalogo ? j.perfil?.id : String(j.executavel ?? '').toLowerCase(), nome: j.nome };
  },
  miraAtualizar: async (mira) => {
    await comandos.miraAtualizar(mira);
  },
  miraDesligar: async () => {
    await comandos.miraDesligar();
  },
  coresRestaurar: async () => {
    await comandos.coresRestaurar();
  },
};

export async function lerContaQueEstaRodando() {
  try {
    return await comandos.contaQueEstaRodando();
  } catch {
    return null;
  }
}
