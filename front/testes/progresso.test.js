// Long runs' progress as the page shows it: the bar's share and the time left in words.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { contarSegundos, cronometrar, progressoDoPasso, relogioDaCorrida, restanteEstimado, textoDoRestante } from '../src/console/lib/progresso.js';

describe('progresso de um trabalho longo', () => {
  it('o tempo que falta em palavras', () => {
    const casos = [
      [null, null], [-1, null], [NaN, null], [0, 'falta pouco'], [9, 'falta pouco'], [12, 'faltam uns 10 s'],
      [33, 'faltam uns 35 s'], [54, 'faltam uns 55 s'], [66, 'falta cerca de 1 min'], [150, 'faltam uns 3 min'], [200, 'faltam uns 3 min'],
    ];
    for (const [s, texto] of casos) expect(textoDoRestante(s), String(s)).toBe(texto);
  });

  it('o número do próprio trabalho vale; sem ele, o ritmo dos passos já vistos', () => {
    const casos = [
      ['o trabalho diz', { passo: 2, total: 6, restante_s: 55 }, 1, 0, 55],
      ['o trabalho diz zero', { passo: 6, total: 6, restante_s: 0 }, 1, 99, 0],
      ['primeiro passo: sem ritmo', { passo: 1, total: 7, restante_s: null }, 1, 0, null],
      ['10 s por passo, faltam 5', { passo: 3, total: 7 }, 1, 20, 50],
      ['a partir do passo 0', { passo: 1, total: 4 }, 0, 2, 8],
      ['passos que não gastaram tempo do relógio', { passo: 4, total: 9 }, 1, 0, 0],
      ['sem total', { passo: 3 }, 1, 20, null],
    ];
    for (const [nome, evento, primeiro, decorrido, esperado] of casos)
      expect(restanteEstimado(evento, primeiro, decorrido), nome).toBe(esperado);
  });

  it('a barra anda com o passo e fica onde estava sem total', () => {
    expect(progressoDoPasso(0, { passo: 3, total: 6 })).toBe(50);
    expect(progressoDoPasso(40, { passo: 3 })).toBe(40);
  });
});

describe('o relógio de um trabalho longo', () => {
  afterEach(() => vi.useRealTimers());

  it('o do programa enquanto ele responde; sem resposta na primeira leitura, o da página até o fim', async () => {
    const casos = [
      ['o programa responde', [5000, 5200], [5000, 5200]],
      ['o programa falha no começo', ['falha', 9000], [10, 11]],
      ['uma leitura do meio falha', [5000, 'falha', 5400], [5000, NaN, 5400]],
      ['resposta que não é número', [null, 9000], [10, 11]],
    ];
    for (const [nome, respostas, esperados] of casos) {
      const fila = [...respostas];
      let pagina = 10;
      const ler = async () => {
        const r = fila.shift();
        if (r === 'falha') throw 'sem canal';
        return r;
      };
      const relogio = relogioDaCorrida(ler, () => pagina++);
      const vistos = [];
      for (let i = 0; i < esperados.length; i++) vistos.push(await relogio());
      expect(vistos, nome).toEqual(esperados);
    }
  });

  it('conta o tempo do relógio dado a cada passo, a partir da leitura de antes de começar, e para quando pedem', async () => {
    vi.useFakeTimers();
    // A machine whose clock runs ten times the page's.
    let maquina = 100_000;
    const relogio = relogioDaCorrida(async () => maquina);
    const vistos = [];
    const parar = await cronometrar(relogio, (ms) => vistos.push(ms), 400);
    for (let i = 0; i < 3; i++) {
      maquina += 4000;
      await vi.advanceTimersByTimeAsync(400);
    }
    expect(vistos).toEqual([4000, 8000, 12000]);
    parar();
    maquina += 4000;
    await vi.advanceTimersByTimeAsync(2000);
    expect(vistos).toHaveLength(3);
  });

  it('conta segundos inteiros do relógio do programa, até o teto', async () => {
    vi.useFakeTimers();
    let maquina = 0;
    const vistos = [];
    const parar = await contarSegundos(async () => maquina, (s) => vistos.push(s), 10, 250);
    // What the machine's clock reads at each of the page's 250 ms steps.
    for (const ms of [900, 1100, 2500, 9999, 10_000, 14_000]) {
      maquina = ms;
      await vi.advanceTimersByTimeAsync(250);
    }
    parar();
    expect(vistos).toEqual([0, 1, 2, 9, 10, 10]);
  });
});
