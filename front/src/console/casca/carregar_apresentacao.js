// The welcome tour's code lives in a file of its own: most starts never open it. The page links it
// for preloading, so a first start that opens it finds it already fetched.
let componente = null;
let carregando = null;

export function carregarApresentacao() {
  carregando ??= import('./Apresentacao.svelte').then(
    (m) => (componente = m.default),
    (e) => {
      carregando = null;
      throw e;
    },
  );
  return carregando;
}

export function apresentacaoCarregada() {
  return componente;
}
