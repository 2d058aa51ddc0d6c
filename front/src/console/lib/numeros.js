// Brazilian figures: decimal comma, dot between thousands, a fixed number of decimals, "—" when absent.
export const TRACO = '—';

const formatos = new Map();
function formato(min, max) {
  const k = min + ':' + max;
  if (!formatos.has(k))
    formatos.set(k, new Intl.NumberFormat('pt-BR', { minimumFractionDigits: min, maximumFractionDigits: max }));
  return formatos.get(k);
}

export function conhecido(v) {
  return typeof v === 'number' && Number.isFinite(v);
}

// Exactly `casas` decimals.
export function numeroBr(v, casas = 0) {
  return conhecido(v) ? formato(casas, casas).format(v) : TRACO;
}

// At most `casas` decimals ("8,2", "14").
export function numeroBrAte(v, casas = 1) {
  return conhecido(v) ? formato(0, casas).format(v) : TRACO;
}

// A signed change: "+" above zero, one decimal and "%".
export function pctComSinal(v) {
  if (!conhecido(v)) return TRACO;
  return (v > 0 ? '+' : '') + formato(1, 1).format(v) + '%';
}
