// Once the page's first content is on the screen (the paint entry the engine records when it has
// shown it), or `prazo` ms at the latest. A hidden window draws nothing: it goes on at once. An
// engine that records no paint entries goes on once its next frame is out.
export function depoisDaPrimeiraPintura(prazo = 1000) {
  return new Promise((seguir) => {
    if (document.visibilityState === 'hidden') return seguir();
    let observador = null;
    let quadro = 0;
    const fim = () => {
      clearTimeout(limite);
      cancelAnimationFrame(quadro);
      observador?.disconnect();
      seguir();
    };
    const limite = setTimeout(fim, prazo);
    if (!globalThis.PerformanceObserver?.supportedEntryTypes?.includes('paint')) {
      quadro = requestAnimationFrame(() => setTimeout(fim, 0));
      return;
    }
    observador = new PerformanceObserver((lista) => {
      if (lista.getEntriesByName('first-contentful-paint').length) fim();
    });
    observador.observe({ type: 'paint', buffered: true });
  });
}
