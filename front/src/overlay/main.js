// The native side runs window.fps(<reading>) twice a second; a page still loading ignores the call.
const numero = document.querySelector('#cartao .numero');

window.fps = (leitura) => {
  const fps = leitura && typeof leitura.fps === 'number' && Number.isFinite(leitura.fps) ? leitura.fps : null;
  numero.textContent = fps === null ? '—' : String(Math.round(fps));
};
