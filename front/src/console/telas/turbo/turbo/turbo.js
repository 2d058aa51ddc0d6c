// Page logic of the Turbo panel: the state line and the actions by the panel and the running phase,
// the recipe's rows, the proof's verdict and figures, and the graphics profile card's texts.
import { conhecido, numeroBr } from '../../../lib/numeros.js';

const GARGALOS = {
  Placa: 'a placa de vídeo',
  Processador: 'o processador',
  Memoria: 'a memória',
  Nenhum: 'nada no limite',
  SemCarga: 'o jogo estava parado na medida',
  Jogo: 'o próprio jogo (limite dele ou do servidor)',
};
export const nomeDoGargalo = (g) => GARGALOS[g] ?? String(g ?? '');

const ESCALAS = { UltraQualidade: 'Ultra qualidade', Qualidade: 'Qualidade', Equilibrado: 'Equilibrado', Desempenho: 'Desempenho' };
export const nomeDaEscala = (e) => ESCALAS[e] ?? String(e ?? '');

const VEREDITOS = {
  Ganhou: { texto: 'Ganhou', tom: 'ok' },
  Piorou: { texto: 'Piorou: o Turbo foi desfeito', tom: 'perigo' },
  Indistinguivel: { texto: 'Sem diferença que dê para separar', tom: 'neutro' },
  SemComparacaoJusta: { texto: 'Sem comparação justa', tom: 'atencao' },
};
export const vereditoDaProva = (d) => VEREDITOS[d] ?? { texto: String(d ?? ''), tom: 'neutro' };

export const DURACAO_DA_MEDIDA_S = 10;

// The proof's length in whole minutes.
export const minutosDaProva = (painel) => Math.round((conhecido(painel?.duracao_da_prova_s) ? painel.duracao_da_prova_s : 0) / 60);

export const emProva = (painel, fase) => fase === 'provando' || painel?.provando === true;

export const temReceita = (painel) => !!painel?.perfil?.receita;

// "{m}:{ss}" of a seconds counter.
export function minutosESegundos(s) {
  const n = Math.max(0, Math.floor(Number(s) || 0));
  return `${Math.floor(n / 60)}:${String(n % 60).padStart(2, '0')}`;
}

// How far the running proof is: the program's own count when the panel has it (it runs on the
// machine's clock, whoever started the proof), else this screen's counter of its own proof, else none.
export function segundosDaProva(painel, segundos, proprio) {
  if (conhecido(painel?.prova_passados_s)) return painel.prova_passados_s;
  return proprio ? Number(segundos) || 0 : null;
}

// The line under the game's name; `proprio` is true when this screen started the running proof.
export function linhaDoEstado(painel, fase, segundos, proprio) {
  if (fase === 'medindo') return `Medindo o jogo… ${segundos} de ${DURACAO_DA_MEDIDA_S} s. Jogue normalmente.`;
  if (emProva(painel, fase)) {
    const feitos = segundosDaProva(painel, segundos, proprio);
    const resto = feitos !== null ? `${minutosESegundos(feitos)} de ${minutosDaProva(painel)} min` : 'jogue normalmente';
    return 'Provando' + (painel?.prova_sozinha ? ' (automática)' : '') + '… ' + resto;
  }
  if (painel?.ligado) return 'Turbo ligado';
  if (painel?.perfil?.prova === 'Piorou') return 'A receita lembrada piorou na prova e não liga de novo';
  if (temReceita(painel)) return 'Receita lembrada para este jogo';
  return 'Ainda sem receita para este jogo';
}

export function tomDoEstado(painel, fase) {
  if (painel?.ligado) return 'ok';
  if (fase || painel?.provando) return 'atencao';
  return null;
}

// Anything that switches the Turbo or its recipe would spoil a running proof's rounds.
export const mexerAtrapalha = (painel, fase) => !!fase || emProva(painel, fase);

// The buttons of the state section, in order: { id, texto, primario, desabilitado }.
export function acoesDoTurbo(painel, fase) {
  const ocupado = mexerAtrapalha(painel, fase);
  if (painel?.ligado)
    return [{ id: 'desligar', texto: fase === 'desligando' ? 'Desligando…' : 'Desligar', primario: false, desabilitado: ocupado || painel.provando === true }];
  if (temReceita(painel) && painel.perfil.prova !== 'Piorou')
    return [
      { id: 'medir', texto: 'Medir de novo', primario: false, desabilitado: ocupado },
      { id: 'lembrado', texto: fase === 'ligando' ? 'Ligando…' : 'Ligar o Turbo', primario: true, desabilitado: ocupado },
    ];
  return [{ id: 'medir', texto: fase === 'medindo' ? 'Medindo…' : 'Medir e ligar', primario: true, desabilitado: ocupado }];
}

// The progress bar's fill in per cent, or null when it does not show.
export function preenchimentoDoTurbo(painel, fase, segundos, proprio = fase === 'provando') {
  const s = Number(segundos) || 0;
  if (fase === 'medindo') return Math.min(100, (s / DURACAO_DA_MEDIDA_S) * 100);
  if (emProva(painel, fase)) {
    const feitos = segundosDaProva(painel, s, proprio) ?? 0;
    return Math.min(100, (feitos / Math.max(1, Number(painel?.duracao_da_prova_s) || 0)) * 100);
  }
  return null;
}

export function textoDoMultiplicador(m) {
  if (m === null || m === undefined) return 'não liga';
  if (m === 0) return 'automático';
  if (m === 1) return 'só escala';
  return `${m}×`;
}

// The recipe's list: { rotulo, valor, tom }.
export function linhasDaReceita(perfil) {
  const r = perfil?.receita;
  if (!r) return [];
  const linhas = [
    { rotulo: 'Quem segura o FPS', valor: nomeDoGargalo(r.gargalo), tom: null },
    { rotulo: 'Escala na janela', valor: r.escala ? nomeDaEscala(r.escala) : 'não liga', tom: r.escala ? 'ok' : 'neutro' },
    { rotulo: 'Frame Boost', valor: textoDoMultiplicador(r.multiplicador), tom: r.multiplicador !== null && r.multiplicador !== undefined && r.multiplicador !== 1 ? 'ok' : 'neutro' },
    { rotulo: 'Plano de energia', valor: r.energia ? 'liga' : 'não mexe', tom: r.energia ? 'ok' : 'neutro' },
  ];
  if (r.memoria) linhas.push({ rotulo: 'Memória', valor: 'sugere fechar o que ocupa (nunca fecha sozinho)', tom: 'atencao' });
  if (conhecido(perfil.fps_antes)) linhas.push({ rotulo: 'FPS na medida', valor: numeroBr(perfil.fps_antes), tom: null });
  return linhas;
}

// A `Diferenca` as the proof box shows it.
export function textoDaDiferenca(d) {
  if (!d || typeof d !== 'object') return '—';
  if (d.Real) {
    const pct = d.Real.pct;
    if (!conhecido(pct)) return 'faltou medir';
    return (pct >= 0 ? '+' : '') + numeroBr(pct, 1) + '%';
  }
  if (d.Indistinguivel) return 'sem diferença';
  return 'faltou medir';
}

// The two figures of the proof box.
export function numerosDaProva(prova) {
  const media = (r) => numeroBr(conhecido(r?.media) ? r.media : null);
  return [
    { valor: `${media(prova?.fps_sem)} → ${media(prova?.fps_com)}`, legenda: `FPS sem → com · ${textoDaDiferenca(prova?.diferenca_fps)}` },
    { valor: `${media(prova?.low_sem)} → ${media(prova?.low_com)}`, legenda: `1% pior sem → com · ${textoDaDiferenca(prova?.diferenca_low)}` },
  ];
}

export const textoDaProvaPlanejada = (painel) =>
  `A prova alterna com e sem o Turbo por uns ${minutosDaProva(painel)} minutos no mesmo jogo. Se piorar, o Turbo é desfeito.`;

export function rotuloDoProvar(painel, fase) {
  if (emProva(painel, fase)) return 'Provando…';
  return painel?.prova ? 'Provar de novo' : 'Provar';
}

export const podeProvar = (painel, fase) => painel?.ligado === true && !fase && painel?.provando !== true;

export function avisoDoRitmo(painel) {
  const r = painel?.ritmo;
  if (!r || !conhecido(r.trancos_por_minuto) || r.trancos_por_minuto === 0) return null;
  return `O ${painel.jogo} deu ${numeroBr(r.trancos_por_minuto)} trancos por minuto na última medida. Um teto estável em ${numeroBr(r.teto)} FPS tira o tranco (o Jogo liso chega aqui na próxima etapa).`;
}

// The share text: the native side answers the line itself; the samples wrap it.
export const textoParaCompartilhar = (r) => (typeof r === 'string' ? r : String(r?.texto ?? ''));

const PERFIS_GRAFICOS = { competitivo: 'Máximo de FPS', equilibrado: 'Equilibrado', sem_teto: 'Sem limite de quadros' };
export const nomeDoPerfilGrafico = (p) => PERFIS_GRAFICOS[p] ?? String(p ?? '');

export function textoDoPerfilGrafico(estado) {
  if (estado?.pendente)
    return `${nomeDoPerfilGrafico(estado.pendente)}, pedido. O QUELMO aplica quando você fechar o jogo, e desfazer devolve o arquivo exatamente como estava.`;
  if (estado?.aplicado) return `${nomeDoPerfilGrafico(estado.aplicado)}, aplicado pelo QUELMO. Desfaz no Histórico.`;
  return 'No FiveM e no GTA, o que mais pesa é a suavização (MSAA), as sombras, os reflexos e a grama. O jogo reescreve a configuração ao sair, então a troca entra quando você fechar o jogo.';
}

// The card's buttons: { texto, perfil }.
export function botoesDoPerfilGrafico(estado) {
  if (estado?.pendente) return [{ texto: 'Cancelar o pedido', perfil: null }];
  if (estado?.aplicado) return [];
  return [
    { texto: 'Equilibrado', perfil: 'equilibrado' },
    { texto: 'Máximo de FPS', perfil: 'competitivo' },
  ];
}
