// Page logic of the optimise-now card: which levels are offered, which one is chosen, and the
// closing sentence of a batch.
export const CHAVE_DO_NIVEL = 'quelmo.nivel';
export const NIVEL_PADRAO = 'Competitivo';

export function niveisOferecidos(resposta) {
  return (Array.isArray(resposta) ? resposta : []).filter((n) => n && n.aplica_de_uma_vez === true);
}

export function nivelEscolhido(guardado, niveis) {
  if (niveis.some((n) => n.id === guardado)) return guardado;
  return niveis.length ? niveis.at(-1).id : NIVEL_PADRAO;
}

// A cost that says there is none is not a warning.
export function exigenciaVisivel(texto) {
  if (typeof texto !== 'string' || !texto.trim()) return null;
  return /^\s*(nenhum|nada)/i.test(texto) ? null : texto;
}

export function fraseDeFechamento(resultados, nomeDoNivel) {
  const aplicados = (Array.isArray(resultados) ? resultados : []).filter((r) => r?.success === true && r?.applied === true);
  const n = aplicados.length;
  if (!n) return 'Nada a mudar: o que é compatível já estava certo.';
  const k = aplicados.filter((r) => r.requires_restart === true).length;
  return (
    `${n} ${n === 1 ? 'ajuste aplicado' : 'ajustes aplicados'} no nível ${nomeDoNivel}.` +
    (k > 0 ? ` ${k} só valem depois de reiniciar o PC.` : '') +
    ' Jogue alguns minutos: o QUELMO mede o antes e o depois. Tudo se desfaz no Histórico.'
  );
}

export function preenchimento(feitos, total) {
  if (!(total > 0)) return 0;
  return Math.min(100, (feitos / total) * 100);
}
