// Work that need not hold the page's next frame. Each returns the function that calls it off.

// Once the next frame is drawn. A window that starts hidden draws no frame: the timer runs it all the
// same.
export function depoisDoQuadro(f) {
  let feito = false;
  const uma = () => {
    if (feito) return;
    feito = true;
    cancelAnimationFrame(quadro);
    clearTimeout(reserva);
    f();
  };
  const quadro = requestAnimationFrame(() => setTimeout(uma, 0));
  const reserva = setTimeout(uma, 250);
  return () => {
    feito = true;
    cancelAnimationFrame(quadro);
    clearTimeout(reserva);
  };
}

// Once the next frame is drawn and nothing more urgent waits on the page's thread, or `prazo` ms after
// that at the latest; an engine without idle callbacks runs it `semOcioso` ms after the frame.
export function quandoOQuadroSair(f, { prazo, semOcioso = 0 }) {
  let ocioso = null;
  let turno = null;
  const parar = depoisDoQuadro(() => {
    if (globalThis.requestIdleCallback) ocioso = requestIdleCallback(f, { timeout: prazo });
    else turno = setTimeout(f, semOcioso);
  });
  return () => {
    parar();
    if (ocioso !== null) cancelIdleCallback(ocioso);
    clearTimeout(turno);
  };
}

// The parts of the shown screen still to come after its first frame (MaisAbaixo): while any is, the
// root carries data-por-vir, so whoever waits for the whole screen (the page bench) can tell. Answers
// the function that says the part is in (once).
let porVir = 0;
export function parteQueVem() {
  let feita = false;
  const marcar = () => document.documentElement.toggleAttribute('data-por-vir', porVir > 0);
  porVir += 1;
  marcar();
  return () => {
    if (feita) return;
    feita = true;
    porVir -= 1;
    marcar();
  };
}
