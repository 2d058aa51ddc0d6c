// The view of each area. Screens not built yet share one placeholder. Each screen is a file of its
// own, fetched on demand: the console opens on the home area, so none of them is on the first paint,
// and their code stays out of the bundle the first paint waits for. After the first frame the shell
// fetches them all (carregarTodasAsTelas), before anyone can reach one.
import EmBreve from './EmBreve.svelte';

const CARREGAR = {
  jogos: () => import('./jogos/TelaJogos.svelte'),
  turbo: () => import('./turbo/TelaTurbo.svelte'),
  prova: () => import('./prova/TelaProva.svelte'),
  energia: () => import('./energia/TelaEnergia.svelte'),
  historico: () => import('./historico/TelaHistorico.svelte'),
  mira: () => import('./mira/TelaMira.svelte'),
  cores: () => import('./cores/TelaCores.svelte'),
  ajustes: () => import('./ajustes/TelaAjustes.svelte'),
  tela: () => import('./tela/TelaTela.svelte'),
  latencia: () => import('./latencia/TelaLatencia.svelte'),
  rede: () => import('./rede/TelaRede.svelte'),
  sistema: () => import('./sistema/TelaSistema.svelte'),
};

const prontas = new Map();
const pedidas = new Map();

// The area's view when it is at hand, null while its file is still on the way.
export function telaDaArea(area) {
  if (!Object.hasOwn(CARREGAR, area)) return EmBreve;
  return prontas.get(area) ?? null;
}

// Resolves with the area's view once its file is in; a failed fetch is tried again on the next call.
export function carregarTela(area) {
  if (!Object.hasOwn(CARREGAR, area)) return Promise.resolve(EmBreve);
  if (prontas.has(area)) return Promise.resolve(prontas.get(area));
  if (!pedidas.has(area)) {
    const pedido = CARREGAR[area]().then(
      (m) => {
        prontas.set(area, m.default);
        pedidas.delete(area);
        return m.default;
      },
      (e) => {
        pedidas.delete(area);
        throw e;
      },
    );
    pedidas.set(area, pedido);
  }
  return pedidas.get(area);
}

export function carregarTodasAsTelas() {
  return Promise.allSettled(Object.keys(CARREGAR).map(carregarTela));
}
