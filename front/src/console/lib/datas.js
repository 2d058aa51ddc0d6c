// Dates as a Brazilian player writes them: dd/mm/aaaa, without the time of day.
// Written by hand, as the browser writes them for pt-BR: the first date a page formats through Intl
// loads the calendar data, some 30 ms inside whichever screen shows a date first.

const MESES_CURTOS = ['jan.', 'fev.', 'mar.', 'abr.', 'mai.', 'jun.', 'jul.', 'ago.', 'set.', 'out.', 'nov.', 'dez.'];
const dois = (n) => String(n).padStart(2, '0');

// An instant in Unix seconds on the local calendar, written by `escrever`; one that is no date reads
// as the browser writes it.
function naData(segundos, escrever) {
  const d = new Date((segundos ?? 0) * 1000);
  return Number.isNaN(d.getTime()) ? d.toLocaleDateString('pt-BR') : escrever(d);
}
const diaMesAno = (d) => `${dois(d.getDate())}/${dois(d.getMonth() + 1)}/${d.getFullYear()}`;

// 28/12/2026.
export function dataCurta(segundos) {
  return naData(segundos, diaMesAno);
}

// 28/12/2026, 14:05.
export function dataEHora(segundos) {
  return naData(segundos, (d) => `${diaMesAno(d)}, ${dois(d.getHours())}:${dois(d.getMinutes())}`);
}

// 28 de dez. de 2026.
export function diaMesEAno(segundos) {
  return naData(segundos, (d) => `${d.getDate()} de ${MESES_CURTOS[d.getMonth()]} de ${d.getFullYear()}`);
}

// Windows hands them over in several shapes: 20240820 (WMI), 2024-08-20 (ISO), 08/20/2024 00:00:00
// (a US-formatted DateTime); anything else is shown as it came.
export function dataBr(texto) {
  if (typeof texto !== 'string' || texto.trim() === '') return null;
  const t = texto.trim();
  let m = t.match(/^(\d{4})-(\d{2})-(\d{2})(?:$|[T\s])/) ?? t.match(/^(\d{4})(\d{2})(\d{2})/);
  if (m) return `${m[3]}/${m[2]}/${m[1]}`;
  m = t.match(/^(\d{1,2})\/(\d{1,2})\/(\d{4})(?:$|\s)/);
  if (m) {
    // Day first only when the first field cannot be a month.
    const [dia, mes] = Number(m[1]) > 12 ? [m[1], m[2]] : [m[2], m[1]];
    return `${dia.padStart(2, '0')}/${mes.padStart(2, '0')}/${m[3]}`;
  }
  return t;
}
