// While nobody can see the console (its window hidden, minimised or behind another one), the root
// carries "parado" and the global sheet pauses every animation. Focus is followed by its events,
// not polled: a poll would itself wake the page. `aoMudar` is told the state after each event.
export function vigiarAtencao(raiz, doc = document, win = window, aoMudar = () => {}) {
  let semFoco = typeof doc.hasFocus === 'function' ? !doc.hasFocus() : false;
  const marcar = () => aoMudar(raiz.classList.toggle('parado', doc.hidden || semFoco));
  const perdeu = () => {
    semFoco = true;
    marcar();
  };
  const ganhou = () => {
    semFoco = false;
    marcar();
  };
  doc.addEventListener('visibilitychange', marcar);
  win.addEventListener('blur', perdeu);
  win.addEventListener('focus', ganhou);
  marcar();
  return () => {
    doc.removeEventListener('visibilitychange', marcar);
    win.removeEventListener('blur', perdeu);
    win.removeEventListener('focus', ganhou);
    raiz.classList.remove('parado');
  };
}
