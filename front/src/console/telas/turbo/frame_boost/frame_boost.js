// Page logic of the Frame Boost panel: the choices in effect from what is stored and what the native
// side offers, and the texts of a live session.
import { numeroBr, numeroBrAte, conhecido } from '../../../lib/numeros.js';

export const CHAVES = {
  multiplicador: 'quelmo-fb-mult',
  escala: 'quelmo-fb-escala',
  alvo: 'quelmo-fb-alvo',
  nitidez: 'quelmo-fb-nitidez',
};

export const ESCALAS = [
  { id: 'UltraQualidade', nome: 'Ultra qualidade' },
  { id: 'Qualidade', nome: 'Qualidade' },
  { id: 'Equilibrado', nome: 'Equilibrado' },
  { id: 'Desempenho', nome: 'Desempenho' },
];

export const NITIDEZES = [
  { nome: 'Suave', stops: 1 },
  { nome: 'Padrão', stops: 0.2 },
  { nome: 'Forte', stops: 0 },
];
export const NITIDEZ_PADRAO = 0.2;

export const ALVOS = [60, 90, 120, 144, 165, 200, 240];

export const nomeDaEscala = (id) => ESCALAS.find((e) => e.id === id)?.nome ?? null;

// What the store holds, each value checked; anything else counts as absent.
export function escolhasGuardadas(ler) {
  const m = Number(ler(CHAVES.multiplicador));
  const escala = ler(CHAVES.escala);
  const alvoTexto = ler(CHAVES.alvo);
  const alvo = alvoTexto === null || alvoTexto === '' ? NaN : Number(alvoTexto);
  const n = Number(ler(CHAVES.nitidez));
  return {
    multiplicador: Number.isFinite(m) && ler(CHAVES.multiplicador) !== null ? m : 0,
    escala: ESCALAS.some((e) => e.id === escala) ? escala : null,
    alvo: Number.isFinite(alvo) ? alvo : null,
    nitidez: NITIDEZES.some((x) => x.stops === n) && ler(CHAVES.nitidez) !== null ? n : NITIDEZ_PADRAO,
  };
}

export function alvosMostrados(hz) {
  return conhecido(hz) ? ALVOS.filter((a) => a < hz) : [];
}

function faixaDe(resposta, multiplicador) {
  const e = (resposta?.estimativas ?? []).find((x) => x?.multiplicador === multiplicador);
  const f = e?.faixa;
  return f && conhecido(f.minimo) && conhecido(f.maximo) ? { minimo: f.minimo, maximo: f.maximo } : null;
}

// The choices in effect for this answer.
export function efeito(resposta, escolhas, escalaPermitida) {
  const rec = resposta?.recomendado ?? null;
  const proprio = rec?.recurso === 'FrameBoostQuelmo';
  const experimental =
    rec?.recurso === 'FrameBoostSmoothMotion' && typeof rec?.suporte?.motivo === 'string' && rec.suporte.motivo.startsWith('Experimental');
  const podeLigar = proprio || rec?.recurso === 'FrameBoostAfmf' || experimental;
  const escala = proprio && escalaPermitida === true ? (escolhas.escala ?? null) : null;

  const oferecidos = (Array.isArray(resposta?.multiplicadores) ? resposta.multiplicadores : []).filter(conhecido);
  const c = conhecido(escolhas.multiplicador) ? escolhas.multiplicador : 0;
  let multiplicador;
  if (c === 0 || oferecidos.includes(c) || (c === 1 && escala)) multiplicador = c;
  else {
    const abaixo = oferecidos.filter((m) => m <= c);
    multiplicador = abaixo.length ? Math.max(...abaixo) : oferecidos.length ? oferecidos[0] : 2;
  }

  const hz = conhecido(resposta?.hz) ? resposta.hz : null;
  const alvos = alvosMostrados(hz);
  const alvo = alvos.includes(escolhas.alvo) ? escolhas.alvo : null;
  const competitivo = resposta?.auto_competitivo === true;

  let faixa = null;
  if (resposta && multiplicador !== 1) {
    if (multiplicador === 0) {
      const dois = faixaDe(resposta, 2);
      if (competitivo) faixa = dois;
      else if (dois && hz !== null) {
        const teto = alvo ?? hz;
        faixa = { minimo: Math.min((dois.minimo / 2) * 6, teto), maximo: Math.min((dois.maximo / 2) * 6, teto) };
      }
    } else faixa = faixaDe(resposta, multiplicador);
  }
  return { proprio, experimental, podeLigar, escala, multiplicador, alvos, alvo, faixa, competitivo, hz };
}

export function textoDaFaixa(f) {
  if (!f) return null;
  const a = numeroBr(f.minimo);
  const b = numeroBr(f.maximo);
  return a === b ? a : `${a}–${b}`;
}

export function fpsNaTela(ativo) {
  const f = ativo?.fps_na_tela;
  return f && (f.origem === 'Medido' || f.origem === 'Estimado') && conhecido(f.valor) ? f.valor : null;
}

export function soEscala(ativo) {
  return !!ativo?.escala && ativo?.automatico !== true && !(ativo?.multiplicador > 1);
}

const tamanho = (px) => (Array.isArray(px) && px.length === 2 && px.every(conhecido) ? `${px[0]}×${px[1]}` : null);

export function linhaDeSituacao(ativo) {
  if (!ativo) return null;
  if (ativo.pelo_driver === true) return typeof ativo.nota === 'string' ? ativo.nota : null;
  if (ativo.situacao === 'ProcurandoJanela') return 'Ajustando à janela do jogo…';
  if (ativo.situacao === 'SemQuadros') return 'O jogo parou de desenhar: a sobreposição some até ele voltar.';
  let t = '';
  const jogo = tamanho(ativo.jogo_px);
  const tela = tamanho(ativo.tela_px);
  if (ativo.escala && jogo && tela) t += `jogo ${jogo} → tela ${tela} · `;
  if (soEscala(ativo)) t += 'só escala, sem gerar quadros';
  else if (ativo.automatico === true) t += `Auto (agora ${numeroBr(ativo.multiplicador)}×)`;
  else t += `${numeroBr(ativo.multiplicador)}×`;
  if (conhecido(ativo.hz)) t += ` · monitor de ${numeroBr(ativo.hz)} Hz`;
  if (conhecido(ativo.atraso_ms?.valor)) t += ` · atraso +${numeroBr(ativo.atraso_ms.valor, 1)} ms (estimado)`;
  if (conhecido(ativo.placa_pct)) t += ` · usa ${numeroBr(ativo.placa_pct, 1)}% da placa (medido)`;
  return t;
}

export function linhaDoJogo(ativo) {
  if (!ativo || ativo.pelo_driver === true || ativo.situacao !== 'Gerando' || !conhecido(ativo.fps_do_jogo)) return null;
  const base = `Jogo a ${numeroBr(ativo.fps_do_jogo)} fps`;
  if (soEscala(ativo)) return base;
  if (!conhecido(ativo.manteve_pct)) return base + ' · conferindo se o jogo perde FPS com o Frame Boost…';
  const n = conhecido(ativo.comparacoes) ? ativo.comparacoes : 0;
  return `${base} · manteve ${numeroBr(ativo.manteve_pct, 1)}% do FPS com o Frame Boost (medido em ${numeroBr(n)} ${n === 1 ? 'comparação' : 'comparações'})`;
}

export function linhaDaUltimaSessao(u) {
  if (!u) return null;
  let t = `Jogo a ${numeroBr(u.fps_do_jogo)} fps → ${numeroBr(u.fps_na_tela?.valor)} na tela`;
  if (conhecido(u.manteve_pct)) t += ` · o jogo manteve ${numeroBr(u.manteve_pct, 1)}% do FPS`;
  if (u.desligou_por_perda === true) t += ' · desligou sozinho: o jogo perdia FPS';
  return t;
}

export const SELO_DO_SUPORTE = {
  Suportado: { texto: 'funciona aqui', tom: 'ok' },
  Parcial: { texto: 'com condição', tom: 'atencao' },
  PrecisaAtualizar: { texto: 'atualize o driver', tom: 'atencao' },
};
export const seloDoSuporte = (estado) => SELO_DO_SUPORTE[estado] ?? { texto: 'indisponível', tom: 'neutro' };

export function dicaDoMultiplicador(m, competitivo) {
  if (m === 0)
    return competitivo ? 'Jogo competitivo: o Auto fica em 2×, com menos atraso.' : 'Enche o monitor. Para jogo competitivo, o 2× tem menos atraso.';
  if (m === 1) return 'Sem gerar quadros: só a escala.';
  return `${numeroBrAte(m)} quadros na tela para cada um do jogo.`;
}

// The arguments of a switch-on: the target only for Auto.
export function pedidoDeLigar(ef) {
  return { multiplicador: ef.multiplicador, escala: ef.escala, alvo: ef.multiplicador === 0 ? ef.alvo : null };
}

export function pedidoDaLembrada(lembrada, escalaPermitida) {
  const m = conhecido(lembrada?.multiplicador) ? lembrada.multiplicador : 0;
  return {
    multiplicador: m,
    escala: escalaPermitida === true && ESCALAS.some((e) => e.id === lembrada?.escala) ? lembrada.escala : null,
    alvo: m === 0 && conhecido(lembrada?.alvo_fps) ? lembrada.alvo_fps : null,
  };
}

// Only inline images of the three kinds reach an <img>: an answer never names an address to load.
export function fonteDeImagem(v) {
  return typeof v === 'string' && /^data:image\/(png|jpeg|webp);base64,/.test(v) ? v : null;
}
