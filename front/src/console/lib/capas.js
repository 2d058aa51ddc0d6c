// Game covers: until the games screen brings the cover table, every game is drawn by its initials.
export function capaPreferida(_nome, _appid) {
  return null;
}

export function capaLocal(_nome, _emUso) {
  return null;
}

export function iniciais(nome) {
  const palavras = String(nome ?? '')
    .replace(/[^\p{L}\p{N}\s]/gu, ' ')
    .split(/\s+/)
    .filter(Boolean);
  if (palavras.length >= 2) return (firstChar(palavras[0]) + firstChar(palavras[1])).toUpperCase();
  if (palavras.length === 1) return [...palavras[0]].slice(0, 2).join('').toUpperCase();
  return '?';
}

function firstChar(p) {
  return [...p][0];
}
