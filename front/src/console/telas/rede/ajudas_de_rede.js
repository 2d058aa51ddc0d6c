// The play aids' texts: what the bandwidth hold acts on and the lines of its last toggle.

export const nomeDaPolitica = (p) => String(p ?? '').replace(/^quelmo-/i, '');

export function linhaDeAgindo(painel) {
  if (!painel?.agindo_em) return null;
  const politicas = (Array.isArray(painel.politicas) ? painel.politicas : []).map(nomeDaPolitica);
  return (
    `Agindo em ${painel.agindo_em}` +
    (politicas.length ? `: ${politicas.join(', ')}` : '') +
    (painel.update_limitado ? ' · Windows Update limitado' : '')
  );
}

function linhaDoUpdate(c) {
  if (c === 'Confirmado') return 'Windows Update em segundo plano limitado (o Windows confirmou).';
  if (c === 'NaoSeAplica') return 'Windows Update em segundo plano limitado.';
  if (c && typeof c === 'object' && 'Divergente' in c)
    return 'O limite do Windows Update foi escrito, mas o Windows está usando outro valor (outra política manda mais).';
  return 'O limite do Windows Update foi escrito, mas não consegui conferir se o Windows está usando.';
}

const avisosDe = (r) => (Array.isArray(r?.avisos) ? r.avisos.map(String) : []);

// `agindoAgora`: the panel read after the toggle acts on a game.
export function resultadoDaBanda(r, agindoAgora) {
  switch (r?.tipo) {
    case 'Aplicado': {
      const n = Array.isArray(r.politicas) ? r.politicas.length : 0;
      const linhas = [n === 0 ? 'Nenhum programa de fundo enviando agora.' : `Envio limitado agora: ${n} ${n === 1 ? 'programa' : 'programas'}.`];
      if (r.update_limitado) linhas.push(linhaDoUpdate(r.update_confirmado));
      if (r.ressalva) linhas.push(String(r.ressalva));
      linhas.push(...avisosDe(r));
      return { tom: r.ressalva ? 'atencao' : 'ok', linhas };
    }
    case 'NadaALimitar':
      return { tom: 'ok', linhas: [agindoAgora ? 'Nada de fundo para segurar agora.' : 'Ligado. Age quando um jogo abrir.', ...avisosDe(r)] };
    case 'SemAdministrador':
      return { tom: 'atencao', linhas: ['Segurar a banda exige abrir o QUELMO como administrador.'] };
    case 'IndisponivelNesteWindows':
      return { tom: 'perigo', linhas: [`Este Windows não deixa: ${r.motivo ?? ''}`] };
    case 'Desligado':
      return { tom: 'ok', linhas: ['Desligado. O que estava limitado voltou.'] };
    case 'JaAplicado':
      return { tom: 'ok', linhas: ['Já está agindo neste jogo.'] };
    default:
      return { tom: 'atencao', linhas: [String(r?.tipo ?? '')] };
  }
}
