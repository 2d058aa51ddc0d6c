// A screen's reads of its subject against its own commands on it. Answers can land out of order: a
// read sent before a command began or answered may carry the state from before it, and a slow read
// may land after a later one. Every send and every command's start and end takes the next mark; an
// answer shows only if nothing marked after its read has shown, so what stays is what the last
// command or the latest read left.
export function criarPortaDeLeituras() {
  let marca = 0;
  let mostrada = 0;
  let emVoo = 0;
  const chegou = (minha, resposta) => {
    if (minha < mostrada) return { valida: false };
    mostrada = minha;
    return { valida: true, ...resposta };
  };
  return {
    // Whether no read is in flight: a screen that polls sends one at a time.
    podeLer: () => emVoo === 0,
    // Resolves with { valida, valor } or { valida, erro }; an answer that is not valida is older than
    // what the screen shows and changes nothing.
    async ler(f) {
      const minha = ++marca;
      emVoo++;
      try {
        const valor = await f();
        return chegou(minha, { valor });
      } catch (erro) {
        return chegou(minha, { erro });
      } finally {
        emVoo--;
      }
    },
    // A command's answer is the newest state there is: it always shows, and reads sent before it
    // answered are dropped when they land.
    async agir(f) {
      mostrada = ++marca;
      try {
        return await f();
      } finally {
        mostrada = ++marca;
      }
    },
  };
}
