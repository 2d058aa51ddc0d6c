// Long runs as the page shows them: step k of n as a share of the bar, the time left in words, and the
// clock they are counted by.

// An event without a usable total keeps the bar where it was.
export function progressoDoPasso(atual, evento) {
  const total = Number(evento?.total);
  const passo = Number(evento?.passo);
  if (!Number.isFinite(total) || total <= 0 || !Number.isFinite(passo)) return atual;
  return Math.max(0, Math.min(100, (passo / total) * 100));
}

// The run's own figure when it gives one; otherwise the pace of the steps seen so far (step k began
// `decorrido` seconds after step `primeiro`), once there is a pace to go by.
export function restanteEstimado(evento, primeiro, decorrido) {
  const proprio = evento?.restante_s;
  if (typeof proprio === 'number' && Number.isFinite(proprio)) return Math.max(0, proprio);
  const passo = Number(evento?.passo);
  const total = Number(evento?.total);
  // Steps that took none of the clock's time leave none to wait for.
  if (![passo, total, primeiro, decorrido].every(Number.isFinite) || passo <= primeiro || decorrido < 0) return null;
  return (decorrido / (passo - primeiro)) * (total - passo + 1);
}

export function textoDoRestante(segundos) {
  if (typeof segundos !== 'number' || !Number.isFinite(segundos) || segundos < 0) return null;
  if (segundos < 10) return 'falta pouco';
  if (segundos < 55) return `faltam uns ${Math.round(segundos / 5) * 5} s`;
  if (segundos < 90) return 'falta cerca de 1 min';
  return `faltam uns ${Math.round(segundos / 60)} min`;
}

// The clock a run is followed by: the program's (`ler`), whose time may run at another pace than the
// browser's (a simulated PC's does). When it cannot be read at the first call, the page's own from
// then on, so one run never mixes the two; a later failed read is NaN.
export function relogioDaCorrida(ler, pagina = () => performance.now()) {
  let usar = null;
  return async () => {
    if (usar === pagina) return pagina();
    try {
      const v = await ler();
      if (typeof v === 'number' && Number.isFinite(v)) {
        usar = ler;
        return v;
      }
    } catch {
      // told apart below
    }
    if (usar !== null) return NaN;
    usar = pagina;
    return pagina();
  };
}

// A run's elapsed milliseconds on `relogio` (a `relogioDaCorrida`), told to `aoAndar` every `passoMs`.
// The start is read before it answers, so the run may be started right after; the answer stops it.
export async function cronometrar(relogio, aoAndar, passoMs) {
  const inicio = await relogio();
  let parado = false;
  let espera = null;
  const olhar = async () => {
    const agora = await relogio();
    if (parado) return;
    if (Number.isFinite(agora)) aoAndar(Math.max(0, agora - inicio));
    espera = setTimeout(olhar, passoMs);
  };
  espera = setTimeout(olhar, passoMs);
  return () => {
    parado = true;
    clearTimeout(espera);
  };
}

// The whole seconds of a run on the program's clock (`ler`, as for `relogioDaCorrida`), at most `teto`,
// told to `aoContar`; answers the stopper once the start is read, as `cronometrar` does.
export function contarSegundos(ler, aoContar, teto = Infinity, passoMs = 250) {
  return cronometrar(relogioDaCorrida(ler), (ms) => aoContar(Math.min(teto, Math.floor(ms / 1000))), passoMs);
}
