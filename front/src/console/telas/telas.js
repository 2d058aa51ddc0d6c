// The view of each area. Screens not built yet share one placeholder.
import EmBreve from './EmBreve.svelte';
import TelaJogos from './jogos/TelaJogos.svelte';
import TelaTurbo from './turbo/TelaTurbo.svelte';
import TelaProva from './prova/TelaProva.svelte';
import TelaEnergia from './energia/TelaEnergia.svelte';

const TELAS = { jogos: TelaJogos, turbo: TelaTurbo, prova: TelaProva, energia: TelaEnergia };

export function telaDaArea(area) {
  return TELAS[area] ?? EmBreve;
}
