// Screens opened before the program has what they show: the hardware reading of a fresh PC, game
// power the program switches on its own check. They follow it when it comes, without a reopen. And a
// read that lands after a later one leaves the later one on screen.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { canalFalso } from './canal_falso.js';

let fechar = null;
afterEach(() => {
  fechar?.();
  fechar = null;
  delete window.__QUELMO_INTERNOS__;
  localStorage.clear();
});

// The screen over the real services and a stand-in channel, inside a shell that has read nothing yet.
async function abrir(caminho, respostas, props = {}) {
  const canal = canalFalso(respostas);
  vi.resetModules();
  window.__QUELMO_INTERNOS__ = canal.internos;
  const { flushSync, mount, unmount } = await import('svelte');
  const { EstadoDaCasca } = await import('../src/console/casca/estado.svelte.js');
  const Tela = (await import(caminho)).default;
  const casca = new EstadoDaCasca({});
  const alvo = document.createElement('div');
  document.body.append(alvo);
  const tela = mount(Tela, { target: alvo, props, context: new Map([['casca', casca]]) });
  fechar = () => {
    unmount(tela);
    alvo.remove();
  };
  // Lets every answer already given reach the page.
  const assentar = async () => {
    for (let i = 0; i < 3; i++) {
      await new Promise((r) => setTimeout(r, 0));
      flushSync();
    }
  };
  await assentar();
  const contar = (nome) => canal.chamadas.filter((c) => c.nome === nome).length;
  return { alvo, canal, casca, assentar, contar };
}

const AMD = { processador: 'Ryzen 7', placa: { nome: 'Radeon RX 7800 XT', fabricante: 'Amd', driver: '24.5.1' }, telas: [] };
const NVIDIA = { processador: 'Core i7', placa: { nome: 'GeForce RTX 4070', fabricante: 'Nvidia', driver: '566.36' }, telas: [] };

describe('ajustes com o hardware lido depois de abrir a tela', () => {
  const respostas = { hardware_ultimo: null, flags_ler: { escala_permitida: true, smooth_motion_drs: true } };
  const chave = (alvo, nome) => [...alvo.querySelectorAll('[role="switch"]')].find((e) => e.getAttribute('aria-label') === nome);

  it.each([
    ['AMD', AMD, false],
    ['NVIDIA', NVIDIA, true],
  ])('%s: a escala aparece quando a leitura chega; o Smooth Motion só com NVIDIA', async (_, hardware, comSmooth) => {
    const { alvo, casca, assentar, contar } = await abrir('../src/console/telas/ajustes/TelaAjustes.svelte', respostas);
    expect(chave(alvo, 'Permitir a escala')).toBeUndefined();

    casca.hardware = hardware;
    await assentar();
    expect(chave(alvo, 'Permitir a escala')?.getAttribute('aria-checked')).toBe('true');
    expect(!!chave(alvo, 'Smooth Motion pelo QUELMO')).toBe(comSmooth);
    const lidas = contar('flags_ler');

    // A new copy of the same reading (a refresh rate changed) reads nothing again.
    casca.hardware = { ...hardware, telas: [{ dispositivo: '\\\\.\\DISPLAY1', hz_atual: 144 }] };
    await assentar();
    expect(contar('flags_ler')).toBe(lidas);
  });
});

describe('driver com o hardware lido depois de abrir o painel', () => {
  const respostas = {
    hardware_ultimo: null,
    is_elevated: true,
    driver_amd: { estado: 'Disponivel', ajustes: { anti_lag: false }, aplicados: [] },
  };

  it('sem leitura não diz que a placa falta nem pergunta ao driver; com ela, lê o driver da placa uma vez', async () => {
    const { alvo, casca, assentar, contar } = await abrir('../src/console/telas/turbo/driver/PainelDoDriver.svelte', respostas);
    expect(alvo.querySelector('.nota')).toBeNull();
    expect(alvo.querySelector('.placa')).toBeNull();
    expect(contar('driver_amd')).toBe(0);

    casca.hardware = AMD;
    await assentar();
    expect(alvo.querySelector('.placa')?.textContent).toBe('Radeon RX 7800 XT · driver 24.5.1');
    expect(contar('driver_amd')).toBe(1);
    expect(alvo.querySelectorAll('ul.linhas li').length).toBeGreaterThan(0);

    casca.hardware = { ...AMD, telas: [{ dispositivo: '\\\\.\\DISPLAY1', hz_atual: 144 }] };
    await assentar();
    expect(contar('driver_amd')).toBe(1);
  });
});

describe('driver: a leitura de depois de um clique chega atrasada', () => {
  it('chegando depois da leitura do clique seguinte, ela não apaga o que esse clique ligou', async () => {
    const estado = (...ligados) => ({
      estado: 'Disponivel',
      ajustes: ['Energia', 'VSync'].map((id) => ({ id, titulo: id, explicacao: '', aplicado: ligados.includes(id), historico: 'h-' + id })),
      limites: [],
      por_jogo: [],
    });
    let lidas = 0;
    let soltar = null;
    const respostas = {
      hardware_ultimo: null,
      is_elevated: true,
      aplicar_ajuste_nvidia: 'Aplicado.',
      ajustes_do_driver_nvidia: () => {
        lidas++;
        if (lidas === 1) return estado();
        if (lidas === 2) return new Promise((r) => (soltar = () => r(estado('Energia'))));
        return estado('Energia', 'VSync');
      },
    };
    const { alvo, casca, assentar } = await abrir('../src/console/telas/turbo/driver/PainelDoDriver.svelte', respostas);
    const chave = (nome) => alvo.querySelector(`[role="switch"][aria-label="${nome}"]`);
    casca.hardware = NVIDIA;
    await assentar();
    chave('Energia').click();
    await assentar();
    expect(soltar).not.toBeNull();
    chave('VSync').click();
    await assentar();
    expect(lidas).toBe(3);
    expect(chave('VSync').getAttribute('aria-checked')).toBe('true');
    soltar();
    await assentar();
    expect(chave('Energia').getAttribute('aria-checked')).toBe('true');
    expect(chave('VSync').getAttribute('aria-checked')).toBe('true');
  });
});

describe('energia de jogo ligada pelo programa depois da leitura da tela', () => {
  it('o aviso do programa faz a tela ler de novo: "Agindo agora em" aparece e some com ele', async () => {
    let agindo = null;
    const respostas = {
      energia_de_jogo: () => ({ ligado: true, agindo_em: agindo, impedimento: null, o_que_muda: 'Sobe o processador durante o jogo.' }),
    };
    const { alvo, canal, assentar, contar } = await abrir('../src/console/telas/energia/TelaEnergia.svelte', respostas, {
      jogo: 'Counter-Strike 2',
    });
    const linha = () => alvo.querySelector('.energia-de-jogo .agindo')?.textContent ?? null;
    expect(contar('energia_de_jogo')).toBe(1);
    expect(linha()).toBeNull();

    agindo = 'Counter-Strike 2';
    canal.emitir('energia:de_jogo', null);
    await assentar();
    expect(linha()).toBe('Agindo agora em Counter-Strike 2');

    agindo = null;
    canal.emitir('energia:de_jogo', null);
    await assentar();
    expect(linha()).toBeNull();

    fechar();
    fechar = null;
    expect(canal.soltos.map((s) => s.nome)).toContain('energia:de_jogo');
    expect([...canal.ouvintes.values()].map((o) => o.nome)).not.toContain('energia:de_jogo');
  });
});
