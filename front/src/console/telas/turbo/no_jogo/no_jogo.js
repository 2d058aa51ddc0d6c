// Page logic of the in-game panel: the smooth-game lines and the previous measurement, the memory
// figures, and what each game's configuration offers.
import { conhecido, numeroBr } from '../../../lib/numeros.js';

export const CHAVE_DA_ULTIMA = 'quelmo-liso-ultima';

const APRESENTACAO = {
  Direta: 'direto ao monitor',
  Copiada: 'copiado pelo Windows',
  Composta: 'composto pelo Windows',
  Desconhecida: 'não identificado',
};
export const rotuloDaApresentacao = (a) => APRESENTACAO[a] ?? APRESENTACAO.Desconhecida;

// A stored entry that is not the expected shape counts as none.
export function medicaoAnterior(texto) {
  try {
    const v = JSON.parse(texto ?? 'null');
    return v && conhecido(v.trancos) && conhecido(v.fps) ? v : null;
  } catch {
    return null;
  }
}

export const paraGuardar = (m, agora) => JSON.stringify({ trancos: m?.trancos_por_minuto, fps: m?.fps_agora, quando: agora });

export function linhaDaAnterior(anterior, m) {
  if (!anterior) return null;
  return `Medição anterior: ${numeroBr(anterior.trancos)}×/min a ${numeroBr(anterior.fps)} fps → agora ${numeroBr(m?.trancos_por_minuto)}×/min a ${numeroBr(m?.fps_agora)} fps.`;
}

export const gb = (mb) => numeroBr(conhecido(mb) ? mb / 1024 : null, 1);

export function poucaMemoria(m) {
  return conhecido(m?.livre_gb) && conhecido(m?.total_gb) && m.livre_gb < 2.5 && m.total_gb <= 16;
}

export function somaDosPesados(m) {
  return (Array.isArray(m?.pesados) ? m.pesados : []).reduce((s, p) => s + (conhecido(p?.mb) ? p.mb : 0), 0);
}

export function linhaDoPesado(p) {
  return `${p?.nome} · ${gb(p?.mb)} GB` + (conhecido(p?.processos) && p.processos > 1 ? ` (${numeroBr(p.processos)} processos)` : '');
}

export const configsListadas = (lista) => (Array.isArray(lista) ? lista : []).filter((c) => c && c.arquivo);

// What a game's row shows first, and the button it offers.
export function situacaoDaConfig(c) {
  const previsao = Array.isArray(c?.previsao) ? c.previsao : [];
  let situacao;
  if (c?.aplicado === true) situacao = { tipo: 'aplicado', texto: 'Perfil leve aplicado pelo QUELMO. O desfazer devolve o arquivo exatamente como estava.' };
  else if (c?.ilegivel) situacao = { tipo: 'ilegivel', texto: String(c.ilegivel) };
  else if (!previsao.length) situacao = { tipo: 'leve', texto: 'Já está leve: nada a mudar.' };
  else situacao = { tipo: 'previsao', texto: c.aberto ? 'Feche o jogo para aplicar: ele reescreve a configuração ao sair.' : null };
  const botao = c?.aplicado === true ? 'Desfazer' : previsao.length ? 'Aplicar' : null;
  return { ...situacao, previsao: situacao.tipo === 'previsao' ? previsao : [], botao, bloqueado: botao === 'Aplicar' && c?.aberto === true };
}
