// Reads against commands on one subject, in the orders their answers can land in.
import { describe, expect, it } from 'vitest';
import { criarPortaDeLeituras } from '../src/console/lib/leituras.js';

const adiada = () => {
  let resolver;
  let rejeitar;
  const p = new Promise((r, j) => ((resolver = r), (rejeitar = j)));
  return { p, resolver, rejeitar };
};

// Steps: "ler a" sends read a, "chega a" answers it; "agir" sends the command, "responde" answers it.
// The result is which reads showed.
async function rodar(passos) {
  const porta = criarPortaDeLeituras();
  const leituras = {};
  const mostradas = [];
  let comando = null;
  for (const passo of passos) {
    const [verbo, nome] = passo.split(' ');
    if (verbo === 'ler') {
      const a = adiada();
      leituras[nome] = { a, fim: porta.ler(() => a.p).then((r) => r.valida && mostradas.push(nome)) };
    } else if (verbo === 'chega') {
      leituras[nome].a.resolver(nome);
      await leituras[nome].fim;
    } else if (verbo === 'agir') {
      const a = adiada();
      comando = { a, fim: porta.agir(() => a.p) };
    } else if (verbo === 'responde') {
      comando.a.resolver('comando');
      expect(await comando.fim).toBe('comando');
    }
  }
  return mostradas;
}

describe('o que a tela mostra: o que o último comando ou a leitura mais nova deixou', () => {
  it.each([
    ['leitura de antes do comando chega depois da resposta', ['ler a', 'agir', 'responde', 'chega a'], []],
    ['leitura de antes do comando chega com ele ainda rodando', ['ler a', 'agir', 'chega a', 'responde'], []],
    ['leitura mandada durante o comando chega depois da resposta', ['agir', 'ler a', 'responde', 'chega a'], []],
    ['leitura mandada durante o comando chega antes da resposta', ['agir', 'ler a', 'chega a', 'responde'], ['a']],
    ['leitura mandada depois da resposta', ['agir', 'responde', 'ler a', 'chega a'], ['a']],
    ['duas leituras na ordem', ['ler a', 'ler b', 'chega a', 'chega b'], ['a', 'b']],
    ['a leitura mais velha chega por último', ['ler a', 'ler b', 'chega b', 'chega a'], ['b']],
  ])('%s', async (_, passos, mostradas) => expect(await rodar(passos)).toEqual(mostradas));
});

describe('falhas', () => {
  it('uma leitura que falha volta como erro e libera a vez', async () => {
    const porta = criarPortaDeLeituras();
    const a = adiada();
    const fim = porta.ler(() => a.p);
    expect(porta.podeLer()).toBe(false);
    a.rejeitar('Sem jogo');
    expect(await fim).toEqual({ valida: true, erro: 'Sem jogo' });
    expect(porta.podeLer()).toBe(true);
  });

  it('um comando que falha passa a falha adiante e as leituras de antes dele ainda caem', async () => {
    const porta = criarPortaDeLeituras();
    const a = adiada();
    const antes = porta.ler(() => a.p);
    await expect(porta.agir(() => Promise.reject('O jogo fechou'))).rejects.toBe('O jogo fechou');
    a.resolver('velha');
    expect(await antes).toEqual({ valida: false });
  });
});
