// The games screen's page logic: one entry per game from the installed and the measured lists, the
// filter, and the texts of the featured panel and the grid.
import { capaPelaChave, chaveDoJogo } from '../../lib/capas.js';
import { diaMesEAno } from '../../lib/datas.js';
import { plural } from '../../lib/numeros.js';

export const LOJA_DO_MEDIDO = 'Medido pelo QUELMO';
export const TRACO = '—';

function lista(v) {
  return Array.isArray(v) ? v : [];
}

// Installed games first, in the order given, each with its measurements; then the measured games
// installed nowhere known.
export function montarEntradas(instalados, medidos) {
  const porChave = new Map();
  for (const m of lista(medidos)) {
    if (!m || typeof m.nome !== 'string') continue;
    const k = chaveDoJogo(m.nome);
    if (!porChave.has(k)) porChave.set(k, m);
  }
  const usadas = new Set();
  const entradas = [];
  for (const j of lista(instalados)) {
    if (!j || typeof j.nome !== 'string') continue;
    const k = chaveDoJogo(j.nome);
    const medido = porChave.get(k) ?? null;
    if (medido) usadas.add(k);
    entradas.push({ jogo: j, capa: capaPelaChave(k, j.appid ?? null), medido });
  }
  for (const [k, m] of porChave) {
    if (usadas.has(k)) continue;
    usadas.add(k);
    const ultima = m.ultima?.quando;
    entradas.push({
      jogo: { nome: m.nome, loja: LOJA_DO_MEDIDO, appid: null, ultima_vez: typeof ultima === 'number' ? ultima : 0, gb: null },
      capa: capaPelaChave(k, null),
      medido: m,
    });
  }
  return entradas;
}

export function primeiroSelecionado(entradas) {
  if (!entradas.length) return null;
  return (entradas.find((e) => e.medido) ?? entradas[0]).jogo.nome;
}

export function filtrarEntradas(entradas, busca, soMedidos) {
  const termo = String(busca ?? '').trim().toLowerCase();
  return entradas.filter((e) => (!soMedidos || e.medido) && (!termo || e.jogo.nome.toLowerCase().includes(termo)));
}

export function inteiro(v) {
  return typeof v === 'number' && Number.isFinite(v) ? String(Math.round(v)) : TRACO;
}

export function textoDoTamanho(gb) {
  if (typeof gb !== 'number' || !Number.isFinite(gb) || !(gb > 0)) return '';
  if (gb >= 10) return Math.round(gb) + ' GB';
  return gb.toFixed(1).replace('.', ',') + ' GB';
}

export function textoDaUltimaVez(quando, agoraSegundos) {
  if (typeof quando !== 'number' || !Number.isFinite(quando) || quando < 1_000_000_000) return '';
  const dias = Math.floor((agoraSegundos - quando) / 86400);
  if (dias <= 0) return 'hoje';
  if (dias === 1) return 'ontem';
  if (dias < 30) return `há ${dias} dias`;
  return diaMesEAno(quando);
}

export function linhaDeApoio(jogo, agoraSegundos) {
  const quando = textoDaUltimaVez(jogo?.ultima_vez, agoraSegundos);
  return [jogo?.loja ?? '', textoDoTamanho(jogo?.gb), quando ? 'jogado ' + quando : ''].filter(Boolean).join(' · ');
}

export function seloDoGanho(g) {
  if (g?.estado === 'Medido' && typeof g.pct === 'number' && Number.isFinite(g.pct)) {
    const t = Math.abs(g.pct).toFixed(1).replace('.', ',');
    const positivo = g.pct >= 0;
    return { texto: (positivo ? '+' : '-') + t + '%', tom: positivo ? 'ok' : 'perigo', selo: true };
  }
  if (g?.estado === 'SemDiferenca') return { texto: 'Sem diferença', tom: 'neutro', selo: true };
  if (g?.estado === 'Medindo') return { texto: `Medindo (${g.antes ?? 0} antes · ${g.depois ?? 0} depois)`, tom: 'neutro', selo: false };
  return { texto: TRACO, tom: 'neutro', selo: false };
}

export function temCartaoDoFivem(nome) {
  return String(nome ?? '').toLowerCase().includes('fivem');
}

export function temCartaoDoCs2(jogo) {
  const n = String(jogo?.nome ?? '').toLowerCase();
  return jogo?.appid === 730 || n.includes('counter-strike 2') || n === 'cs2';
}

// The games on spinning disks, or null when there are none (or the answer is not a list).
export function avisoDoHd(resposta) {
  const mecanicos = lista(resposta?.jogos).filter((j) => j?.midia === 'Mecanico');
  if (!mecanicos.length) return null;
  const n = mecanicos.length;
  return {
    titulo: `${plural(n, 'jogo está', 'jogos estão')} num HD mecânico`,
    linhas: mecanicos.map((j) => `${j.jogo ?? ''} · disco ${j.unidade || '?'}:` + (j.modelo ? ` (${j.modelo})` : '')),
  };
}
