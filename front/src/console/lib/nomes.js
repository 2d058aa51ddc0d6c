// Hardware names as the console shows them, without marks, clock speeds and the maker's filler.

// Title bar and assistant facts: also a trailing "CPU" and a leading "NVIDIA ".
export function limparNome(nome) {
  if (typeof nome !== 'string') return null;
  let s = nome.replace(/\((r|tm)\)/gi, '');
  s = s.replace(/@.*$/s, '');
  s = s.replace(/\s+CPU\s*$/i, '');
  s = s.replace(/^\s*NVIDIA /, '');
  return s.replace(/\s+/g, ' ').trim();
}

// The welcome tour's reading: everything from " CPU" or " @" on is dropped.
export function limparNomeDoTour(nome) {
  if (typeof nome !== 'string') return '';
  let s = nome.replace(/\((r|tm)\)/gi, '');
  for (const corte of [' CPU', ' @']) {
    const i = s.indexOf(corte);
    if (i >= 0) s = s.slice(0, i);
  }
  return s.replace(/\s+/g, ' ').trim();
}
