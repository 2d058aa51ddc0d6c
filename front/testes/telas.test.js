// The areas' screens come as files of their own: at hand only once fetched, each the component its
// area names, the placeholder for areas without one.
import { describe, expect, it } from 'vitest';
import { AREAS } from '../src/console/casca/areas.js';
import EmBreve from '../src/console/telas/EmBreve.svelte';
import TelaJogos from '../src/console/telas/jogos/TelaJogos.svelte';
import TelaSistema from '../src/console/telas/sistema/TelaSistema.svelte';
import { carregarTela, carregarTodasAsTelas, telaDaArea } from '../src/console/telas/telas.js';

describe('telas das áreas', () => {
  it('uma tela só está à mão depois de buscada, e é a da área; área sem tela dá o aviso de em breve', async () => {
    expect(telaDaArea('jogos')).toBeNull();
    expect(telaDaArea('nao-existe')).toBe(EmBreve);
    const [a, b] = [carregarTela('jogos'), carregarTela('jogos')];
    expect(await a).toBe(TelaJogos);
    expect(await b).toBe(TelaJogos);
    expect(telaDaArea('jogos')).toBe(TelaJogos);
    expect(await carregarTela('nao-existe')).toBe(EmBreve);
  });

  it('depois da busca de todas, cada área do console tem a sua tela na hora', async () => {
    const resultados = await carregarTodasAsTelas();
    expect(resultados.filter((r) => r.status !== 'fulfilled')).toEqual([]);
    expect(telaDaArea('sistema')).toBe(TelaSistema);
    for (const area of AREAS.map((x) => x.id).filter((id) => id !== 'inicio')) {
      expect(telaDaArea(area), area).toBeTruthy();
      expect(telaDaArea(area), area).not.toBe(EmBreve);
    }
  });
});
