// What a screen shows below its first view: built after the screen's first frame, never for a screen
// that is gone by then; while it is to come the root says so (data-por-vir), and no longer after.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createRawSnippet, flushSync, mount, tick, unmount } from 'svelte';
import MaisAbaixo from '../src/console/sistema/MaisAbaixo.svelte';

let alvo;
let montagens;
const filho = createRawSnippet(() => ({
  render: () => '<p class="abaixo">o resto da tela</p>',
  setup: () => {
    montagens++;
  },
}));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'requestAnimationFrame', 'cancelAnimationFrame', 'requestIdleCallback', 'cancelIdleCallback'] });
  montagens = 0;
  alvo = document.createElement('div');
  document.body.append(alvo);
});
afterEach(() => {
  vi.useRealTimers();
  alvo.remove();
});

describe('MaisAbaixo', () => {
  const porVir = () => document.documentElement.hasAttribute('data-por-vir');

  it('o resto vem depois do primeiro quadro, uma vez; a raiz diz que ele vem até ele estar na página', async () => {
    const c = mount(MaisAbaixo, { target: alvo, props: { children: filho } });
    const outra = mount(MaisAbaixo, { target: alvo, props: { children: filho } });
    flushSync();
    expect(alvo.querySelector('.abaixo')).toBeNull();
    expect(porVir()).toBe(true);
    vi.runAllTimers();
    flushSync();
    await tick();
    expect(alvo.querySelectorAll('.abaixo')).toHaveLength(2);
    expect(montagens).toBe(2);
    expect(porVir()).toBe(false);
    unmount(c);
    unmount(outra);
    expect(porVir()).toBe(false);
  });

  it('uma tela que sai antes do quadro não monta o resto nem deixa nada marcado', () => {
    const c = mount(MaisAbaixo, { target: alvo, props: { children: filho } });
    flushSync();
    unmount(c);
    expect(vi.getTimerCount()).toBe(0);
    vi.runAllTimers();
    flushSync();
    expect(montagens).toBe(0);
    expect(porVir()).toBe(false);
  });
});
