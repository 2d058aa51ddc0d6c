// What hangs over the console (the notices, the background menu, RUX's bubble) closes by Escape and by
// a press anywhere outside it. A press on its own opener is left to the opener, which toggles it: closed
// here first, it would open again at once. `fechar` hears how it went ('tecla' or 'fora'), so the
// notices can give the focus back to the bell.
export function fecharPorFora(painel, { fechar, abridor = null }) {
  let aoFechar = fechar;
  const fora = (e) => {
    if (painel.contains(e.target)) return;
    if (abridor && e.target instanceof Element && e.target.closest(abridor)) return;
    aoFechar?.('fora');
  };
  const tecla = (e) => {
    if (e.key === 'Escape') aoFechar?.('tecla');
  };
  document.addEventListener('pointerdown', fora);
  window.addEventListener('keydown', tecla);
  return {
    update(novo) {
      aoFechar = novo?.fechar;
    },
    destroy() {
      document.removeEventListener('pointerdown', fora);
      window.removeEventListener('keydown', tecla);
    },
  };
}
