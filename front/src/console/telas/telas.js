// The view of each area. Screens not built yet share one placeholder.
import EmBreve from './EmBreve.svelte';
import TelaJogos from './jogos/TelaJogos.svelte';
import TelaTurbo from './turbo/TelaTurbo.svelte';
import TelaProva from './prova/TelaProva.svelte';
import TelaEnergia from './energia/TelaEnergia.svelte';
import TelaHistorico from './historico/TelaHistorico.svelte';
import TelaMira from './mira/TelaMira.svelte';
import TelaCores from './cores/TelaCores.svelte';
import TelaAjustes from './ajustes/TelaAjustes.svelte';
import TelaTela from './tela/TelaTela.svelte';
import TelaLatencia from './latencia/TelaLatencia.svelte';
import TelaRede from './rede/TelaRede.svelte';
import TelaSistema from './sistema/TelaSistema.svelte';

const TELAS = {
  jogos: TelaJogos, turbo: TelaTurbo, prova: TelaProva, energia: TelaEnergia,
  historico: TelaHistorico, mira: TelaMira, cores: TelaCores, ajustes: TelaAjustes, tela: TelaTela, latencia: TelaLatencia, rede: TelaRede,
  sistema: TelaSistema,
};

export function telaDaArea(area) {
  return TELAS[area] ?? EmBreve;
}
