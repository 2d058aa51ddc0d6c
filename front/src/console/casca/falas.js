// RUX's speeches, the ask box's routing and the match summary the bubble and the home share.
import { numeroBr, numeroBrAte, conhecido, plural } from '../lib/numeros.js';
import { limparNome } from '../lib/nomes.js';
import { ehArea } from './areas.js';
import { telaPrincipal } from './avisos.js';

export const TOPICOS = [
  { rotulo: 'Meu ping pula', tipo: 'abrir', area: 'rede' },
  { rotulo: 'O jogo parece atrasado', tipo: 'abrir', area: 'latencia' },
  { rotulo: 'Meu monitor está certo?', tipo: 'abrir', area: 'tela' },
  { rotulo: 'O que você mudou no PC?', tipo: 'abrir', area: 'historico' },
];

export function falaPadrao() {
  return {
    texto: 'O que você quer melhorar hoje?',
    detalhe: 'Escolha um assunto ou me pergunte ali embaixo.',
    humor: 'atento',
    acoes: TOPICOS,
  };
}

export function falaPorQueHz() {
  return {
    texto: 'Hz é quantas imagens o monitor mostra por segundo.',
    detalhe:
      'Em 60 Hz, tudo que sua placa faz acima de 60 FPS não chega aos seus olhos. Na taxa certa, o jogo fica mais liso e o clique aparece antes. Dá para desfazer pelo Histórico.',
    humor: 'falando',
    acoes: [
      { rotulo: 'Arrumar agora', tipo: 'abrir', area: 'tela', principal: true },
      { rotulo: 'Depois', tipo: 'falar', fala: falaPadrao },
    ],
  };
}

export function falaDaPrimeiraOlhada(avisos) {
  const hz = avisos.find((a) => String(a.id).startsWith('hz-'));
  if (hz) {
    return {
      texto: hz.titulo + '.',
      detalhe: 'Corrigir leva um clique, e dá para desfazer quando quiser. Quer que eu arrume?',
      humor: 'preocupado',
      acoes: [
        { rotulo: 'Arrumar', tipo: 'abrir', area: 'tela', principal: true },
        { rotulo: 'Por quê?', tipo: 'falar', fala: falaPorQueHz },
        { rotulo: 'Depois', tipo: 'falar', fala: falaPadrao },
      ],
    };
  }
  const a = avisos[0];
  return {
    texto: a.titulo + '.',
    detalhe: a.detalhe,
    humor: 'preocupado',
    acoes: [{ rotulo: 'Entendi', tipo: 'falar', fala: falaPadrao, principal: true }],
  };
}

export function falaDoJogoComecando(jogo) {
  return { texto: 'Bom jogo no ' + jogo + '!', detalhe: 'Vou ficar quietinho no canto para não pesar.', humor: 'jogando', acoes: [] };
}

export function falaDoJogoFechado(jogo) {
  return {
    texto: 'E aí, como foi?',
    detalhe: 'Se você jogou ' + jogo + ' comigo aberto, a partida está em Jogos.',
    humor: 'feliz',
    acoes: [
      { rotulo: 'Ver a partida', tipo: 'abrir', area: 'jogos', principal: true },
      { rotulo: 'Depois', tipo: 'falar', fala: falaPadrao },
    ],
  };
}

export const FALA_ROTEADA = { texto: 'Deixa comigo.', humor: 'feliz', acoes: [] };

export function falaNaoRoteada() {
  return {
    texto: 'Ainda não sei responder isso.',
    detalhe: 'Por enquanto eu entendo de ping e rede, atraso e travadinha, monitor e Hz, e do que eu mudei no PC.',
    humor: 'pensando',
    acoes: TOPICOS,
  };
}

export function falaDaPreparacao({ jogo, passos, sem_receita, recusa }) {
  if (recusa) return { texto: 'Abri o ' + jogo + ', mas não liguei a receita.', detalhe: String(recusa), humor: 'preocupado', acoes: [] };
  if (sem_receita) {
    return {
      texto: 'Abri o ' + jogo + '. Ainda não tenho a receita dele.',
      detalhe:
        'Com uns minutos de partida eu meço o jogo e guardo a receita, sem mexer em nada agora. Da próxima vez, o Jogar liga ela sozinho. Se quiser já nesta partida, abra o Turbo.',
      humor: 'atento',
      acoes: [{ rotulo: 'Abrir o Turbo', tipo: 'abrir', area: 'turbo', principal: true }],
    };
  }
  const lista = Array.isArray(passos) ? passos.map(String) : [];
  return {
    texto: jogo + ' pronto. Liguei a receita dele.',
    detalhe: lista.length ? lista.join(' · ') : 'A receita lembrada não precisou mudar nada agora.',
    humor: 'jogando',
    acoes: [],
  };
}

export function falaDaReceita({ jogo, explicacao }) {
  return {
    texto: 'Medi o ' + jogo + ' nesta partida e guardei a receita.',
    detalhe:
      (explicacao ?? '') + ' Ela liga sozinha da próxima vez que você jogar pelo QUELMO, e se deixar o jogo pior, desfaz.',
    humor: 'feliz',
    acoes: [],
  };
}

export function falaDaEstabilidade({ frase, desfeitos, falhas }) {
  const d = Array.isArray(desfeitos) ? desfeitos : [];
  const f = Array.isArray(falhas) ? falhas : [];
  const partes = [
    frase ? String(frase) : '',
    d.length ? 'Desfeito: ' + d.join(', ') + '.' : '',
    f.length ? 'Não consegui desfazer: ' + f.join('; ') + '.' : '',
  ].filter(Boolean);
  return {
    texto: d.length ? 'Desfiz um ajuste que deixou o PC instável.' : 'O PC caiu depois de um ajuste.',
    detalhe: partes.join(' '),
    humor: 'preocupado',
    acoes: [{ rotulo: 'Ver o histórico', tipo: 'abrir', area: 'historico', principal: true }],
  };
}

export function falaTermica({ frase }) {
  return {
    texto: String(frase ?? ''),
    humor: 'preocupado',
    acoes: [{ rotulo: 'Ver energia', tipo: 'abrir', area: 'energia', principal: true }],
  };
}

// ---- Asking ----

const PALAVRAS = [
  ['rede', ['ping', 'lag', 'internet', 'wifi', 'wi-fi', 'rede', 'conex', 'servidor', 'perda', 'jitter', 'roteador']],
  ['latencia', ['atras', 'delay', 'travad', 'engasg', 'input', 'dpc', 'audio', 'áudio', 'picot', 'latên', 'laten', 'stutter']],
  ['tela', ['hz', 'monitor', 'tela', 'hertz', 'taxa', 'vrr', 'hdr', 'g-sync', 'freesync']],
  ['historico', ['desfaz', 'mudou', 'mudanç', 'histór', 'voltar', 'reverter', 'restaur']],
  ['turbo', ['fps', 'turbo', 'desempenho', 'otimiz', 'rápid', 'rapid', 'lento']],
  ['jogos', ['jogo', 'fivem', 'cs2', 'valorant', 'fortnite', 'roblox', 'minecraft', 'gta']],
  ['energia', ['energia', 'bateria', 'plano', 'processador', 'cpu', 'clock', 'temperatura']],
];

export function rotear(pergunta) {
  const q = String(pergunta).toLowerCase();
  for (const [area, chaves] of PALAVRAS) if (chaves.some((k) => q.includes(k))) return area;
  return null;
}

const HUMORES_DO_ASSISTENTE = ['atento', 'feliz', 'pensando', 'preocupado'];

export function falaDoAssistente({ resposta, humor, acoes, restantes }) {
  const botoes = (Array.isArray(acoes) ? acoes : [])
    .filter((a) => a && ehArea(a.area))
    .map((a, i) => ({ rotulo: String(a.rotulo ?? ''), tipo: 'abrir', area: a.area, principal: i === 0 }));
  return {
    texto: String(resposta ?? ''),
    detalhe: conhecido(restantes) && restantes <= 3 ? (restantes === 1 ? 'Resta ' : 'Restam ') + plural(restantes, 'pergunta', 'perguntas') + ' para a IA hoje.' : undefined,
    humor: HUMORES_DO_ASSISTENTE.includes(humor) ? humor : 'atento',
    acoes: botoes,
  };
}

export const TAMANHO_DA_CONVERSA = 6;

export function continuarConversa(conversa, pergunta, resposta) {
  return [...conversa, { papel: 'pessoa', texto: pergunta }, { papel: 'zeb', texto: String(resposta ?? '') }].slice(
    -TAMANHO_DA_CONVERSA,
  );
}

// What the assistant is told about this PC, at the moment of asking.
export function fatosDoPc({ hardware, carga, jogo, destaque, avisos }) {
  const t = telaPrincipal(hardware);
  const total = carga?.ram?.total_gb;
  const usada = carga?.ram?.used_gb;
  let uso = null;
  if (!jogo && carga) {
    uso = {
      processador_pct: carga?.cpu?.overall ?? null,
      memoria_pct: total > 0 && typeof usada === 'number' ? (usada / total) * 100 : null,
    };
  }
  let ultima = null;
  if (destaque?.ultima) {
    const g = destaque.ganho_low;
    ultima = {
      jogo: destaque.nome ?? null,
      fps: destaque.ultima.fps_nativo ?? null,
      um_por_cento_pior: destaque.ultima.low_1pct ?? null,
      ganho_medido_pct: g?.estado === 'Medido' && conhecido(g.pct) ? g.pct : null,
    };
  }
  return {
    processador: limparNome(hardware?.processador) ?? null,
    placa: limparNome(hardware?.placa?.nome) ?? null,
    memoria_gb: hardware?.memoria_gb ?? null,
    tela: t ? { hz: t.hz_atual ?? null, aguenta: t.hz_maximo ?? null } : null,
    uso_agora: uso,
    jogo_aberto: jogo?.nome ?? null,
    ultima_partida: ultima,
    avisos: (avisos ?? []).map((a) => a.titulo),
  };
}

// ---- The match summary ----

export const JANELA_S = 20;
export const PRIMEIRA_MEDICAO_S = 180;
export const CURTA_S = PRIMEIRA_MEDICAO_S + 30;
// A run's first window begins three minutes after the game opened, and the run before it ended before
// this one began: a report whose last window began before this run's first minute is of another run.
export const FOLGA_DO_RELATORIO_S = 60;
export const TRANCOS_PARA_O_TETO = 5;

export function duracaoDaPartida(segundos) {
  const s = Number(segundos) || 0;
  let m = Math.max(1, Math.round(s / 60));
  // A match too short for the first measurement never reads as long as the wait it was short of.
  if (s < PRIMEIRA_MEDICAO_S) m = Math.min(m, PRIMEIRA_MEDICAO_S / 60 - 1);
  if (m < 60) return m + ' min';
  const h = Math.floor(m / 60);
  const r = m % 60;
  return h + 'h' + (r > 0 ? String(r).padStart(2, '0') : '');
}

const APELIDOS = { robloxplayer: 'roblox', robloxplayerbeta: 'roblox', fivemclient: 'fivem' };

export function chaveDaPartida(nome) {
  const k = String(nome ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
  return APELIDOS[k] ?? k;
}

// An empty key (a name of symbols only) names no game, so it matches nothing.
export function mesmoJogo(a, b) {
  const ka = chaveDaPartida(a);
  const kb = chaveDaPartida(b);
  if (!ka || !kb) return false;
  return ka === kb || ka.includes(kb) || kb.includes(ka);
}

// The native side names both by the one game key it stores every game under; answers without it
// (the demonstration's samples) fall back to the names.
export function mesmaPartida(relatorio, evento) {
  const a = relatorio?.chave;
  const b = evento?.chave;
  if (typeof a === 'string' && typeof b === 'string') return a !== '' && a === b;
  return mesmoJogo(relatorio?.jogo, evento?.jogo);
}

export function resumirPartida(evento, relatorio, agoraS) {
  const segundos = Number(evento?.segundos) || 0;
  const base = { jogo: evento?.jogo ?? '', duracao: duracaoDaPartida(segundos), pelo_jogar: !!evento?.pelo_jogar };
  // The report's instants are the machine's: its own clock, when it says it, is the one to count them by.
  const agora = typeof relatorio?.agora === 'number' && Number.isFinite(relatorio.agora) ? relatorio.agora : agoraS;
  const doRun =
    relatorio &&
    mesmaPartida(relatorio, evento) &&
    typeof relatorio.fim === 'number' &&
    relatorio.fim >= agora - segundos + FOLGA_DO_RELATORIO_S;
  if (!doRun || !(relatorio.janelas_comparaveis > 0)) {
    return { ...base, medido: false, porque: segundos < CURTA_S ? 'curta' : 'sem-medicao' };
  }
  const fps = conhecido(relatorio.fps_medio) ? relatorio.fps_medio : null;
  const minutos = ((Number(relatorio.janelas_com_trancos) || 0) * JANELA_S) / 60;
  const trancos = conhecido(relatorio.trancos) && minutos > 0 ? relatorio.trancos / minutos : null;
  const a = relatorio.anteriores;
  let comparacao = null;
  if (fps !== null && a && a.partidas >= 2 && [a.menor_fps, a.maior_fps, a.mediana_fps].every(conhecido)) {
    const sentido = fps > a.maior_fps ? 'acima' : fps < a.menor_fps ? 'abaixo' : 'dentro';
    comparacao = { sentido, partidas: a.partidas, mediana: a.mediana_fps };
  }
  return {
    ...base,
    medido: true,
    fps,
    low: conhecido(relatorio.pior_low_1pct) ? relatorio.pior_low_1pct : null,
    trancosPorMinuto: trancos,
    comparacao,
    rede: relatorio.rede ?? null,
  };
}

const INICIO_DA_COMPARACAO = {
  acima: 'Acima de todas as suas ',
  abaixo: 'Abaixo de todas as suas ',
  dentro: 'Dentro da faixa das suas ',
};

export function fraseDaComparacao(c) {
  return INICIO_DA_COMPARACAO[c.sentido] + c.partidas + ' partidas anteriores (mediana ' + numeroBr(c.mediana) + ').';
}

export function ofereceJogoLiso(resumo, nvidia) {
  return !!(resumo?.medido && nvidia && conhecido(resumo.fps) && (resumo.trancosPorMinuto ?? 0) >= TRANCOS_PARA_O_TETO);
}

export function falaDoFimDaPartida(r) {
  if (!r.medido) {
    return {
      texto: r.jogo + ': ' + r.duracao + ' de partida.',
      detalhe:
        r.porque === 'curta'
          ? 'Foi curta demais para medir: a primeira medição sai três minutos depois de o jogo abrir.'
          : 'Não consegui medir esta partida. Com o QUELMO aberto como administrador, a medição usa o PresentMon.',
      humor: 'atento',
      acoes: [],
    };
  }
  let texto = r.jogo + ': ' + numeroBr(r.fps) + ' FPS médio, 1% pior ' + numeroBr(r.low);
  if (conhecido(r.trancosPorMinuto)) texto += ' · ' + numeroBrAte(r.trancosPorMinuto, 1) + ' trancos/min';
  texto += '.';
  let detalhe = r.duracao + ' de partida.';
  if (r.comparacao) detalhe += ' ' + fraseDaComparacao(r.comparacao);
  if (r.rede?.frase) detalhe += ' ' + r.rede.frase;
  return {
    texto,
    detalhe,
    humor: r.comparacao?.sentido === 'abaixo' ? 'preocupado' : 'feliz',
    acoes: [{ rotulo: 'Ver a partida', tipo: 'abrir', area: 'prova', principal: true }],
  };
}

export function textoParaCompartilhar(r) {
  const partes = [];
  if (conhecido(r.fps)) partes.push(numeroBr(r.fps) + ' FPS médio');
  if (conhecido(r.low)) partes.push('1% pior ' + numeroBr(r.low));
  if (conhecido(r.trancosPorMinuto)) partes.push(numeroBrAte(r.trancosPorMinuto, 1) + ' trancos/min');
  let t = r.jogo + ' · ' + r.duracao + ' de partida: ' + partes.join(' · ') + '.';
  if (r.comparacao) t += ' ' + fraseDaComparacao(r.comparacao);
  return t + ' Medido pelo QUELMO.';
}

// The mood the last match leaves behind.
export function humorDoResumo(r) {
  if (!r?.medido || !r.comparacao) return r ? 'atento' : null;
  if (r.comparacao.sentido === 'acima') return 'feliz';
  if (r.comparacao.sentido === 'abaixo') return 'preocupado';
  return 'atento';
}
