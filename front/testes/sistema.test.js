// The design system's shared components and the mascot's gaze.
import { afterEach, describe, expect, it } from 'vitest';
import { flushSync, mount, unmount } from 'svelte';
import Icone from '../src/console/sistema/Icone.svelte';
import Esqueleto from '../src/console/sistema/Esqueleto.svelte';
import Mascote from '../src/console/sistema/Mascote.svelte';
import { ICONES } from '../src/console/sistema/icones.js';
import { olharDaFigura, olharDoPonteiro } from '../src/console/sistema/mascote.js';

let montados = [];
function montar(componente, props) {
  const alvo = document.createElement('div');
  document.body.append(alvo);
  const c = mount(componente, { target: alvo, props });
  flushSync();
  montados.push(c);
  return alvo;
}
afterEach(() => {
  for (const c of montados) unmount(c);
  montados = [];
  document.body.innerHTML = '';
});

describe('Icone', () => {
  it.each([
    [14, '2'],
    [15, '1.75'],
    [20, '1.75'],
    [27, '1.75'],
    [28, '1.5'],
    [10, '2'],
  ])('tamanho %i desenha com traço %s', (tamanho, traco) => {
    const svg = montar(Icone, { nome: 'sino', tamanho }).querySelector('svg');
    expect(svg.getAttribute('stroke-width')).toBe(traco);
    expect(svg.getAttribute('width')).toBe(String(tamanho));
    expect(svg.getAttribute('viewBox')).toBe('0 0 24 24');
  });

  it('todo ícone da tabela tem corpo ou traço, segue a cor do texto e se esconde da leitura', () => {
    for (const nome of Object.keys(ICONES)) {
      const svg = montar(Icone, { nome }).querySelector('svg');
      expect(svg.children.length, nome).toBeGreaterThan(0);
      expect(svg.getAttribute('stroke')).toBe('currentColor');
      expect(svg.getAttribute('fill')).toBe('none');
      expect(svg.getAttribute('aria-hidden')).toBe('true');
    }
    expect(montar(Icone, { nome: 'casa' }).querySelectorAll('.c').length).toBe(1);
  });

  it('um nome fora da tabela desenha uma figura vazia', () => {
    const svg = montar(Icone, { nome: 'unicornio' }).querySelector('svg');
    expect(svg.children.length).toBe(0);
  });
});

describe('Esqueleto', () => {
  const larguras = (alvo) => [...alvo.querySelectorAll('.barra')].map((b) => b.style.width);
  it.each([
    [0, ['92%']],
    [1, ['92%']],
    [3, ['92%', '74%', '86%']],
    [8, ['92%', '74%', '86%', '58%', '80%', '66%', '92%', '74%']],
  ])('%i linhas', (linhas, esperado) => {
    expect(larguras(montar(Esqueleto, { linhas }))).toEqual(esperado);
  });

  it('avisa quem lê a tela, com o rótulo dado ou "Carregando"', () => {
    const a = montar(Esqueleto, {});
    const caixa = a.querySelector('[role="status"]');
    expect(caixa.getAttribute('aria-busy')).toBe('true');
    expect(caixa.getAttribute('aria-live')).toBe('polite');
    expect(caixa.textContent.trim()).toBe('Carregando');
    expect(larguras(a)).toHaveLength(3);
    expect(montar(Esqueleto, { rotulo: 'Lendo a rede' }).textContent.trim()).toBe('Lendo a rede');
  });
});

describe('Mascote', () => {
  it('o olhar segue o ponteiro até 9 px de lado e 7 px na vertical, a 500 px', () => {
    const casos = [
      [0, 0, 0, 0],
      [1000, 0, 9, 0],
      [250, 0, 4.5, 0],
      [0, -500, 0, -7],
      [0, 2000, 0, 7],
    ];
    for (const [dx, dy, x, y] of casos) {
      const o = olharDoPonteiro(dx, dy);
      expect(o.x, dx + ',' + dy).toBeCloseTo(x, 10);
      expect(o.y, dx + ',' + dy).toBeCloseTo(y, 10);
    }
  });

  it('"pensando", "preocupado" e "jogando" olham fixo; sem seguir, o olhar fica no centro', () => {
    const ponteiro = { x: 9, y: 0 };
    expect(olharDaFigura('pensando', true, ponteiro)).toEqual({ x: 6, y: -8 });
    expect(olharDaFigura('preocupado', true, ponteiro)).toEqual({ x: -2, y: 5 });
    expect(olharDaFigura('jogando', false, ponteiro)).toEqual({ x: 2, y: 2 });
    expect(olharDaFigura('atento', true, ponteiro)).toEqual(ponteiro);
    expect(olharDaFigura('atento', false, ponteiro)).toEqual({ x: 0, y: 0 });
  });

  it('duas figuras na mesma página não dividem gradientes', () => {
    const a = montar(Mascote, { tamanho: 44 });
    const b = montar(Mascote, { tamanho: 44 });
    const ids = (alvo) => [...alvo.querySelectorAll('[id]')].map((e) => e.id);
    expect(ids(a)).toHaveLength(5);
    for (const id of ids(a)) expect(id).toMatch(/^zeb[0-9a-z]{6}-(corpo|sombra-interna|olho|suave|chao)$/);
    expect(ids(a).filter((id) => ids(b).includes(id))).toEqual([]);
    const svg = a.querySelector('svg');
    expect(svg.getAttribute('role')).toBe('img');
    expect(svg.getAttribute('aria-label')).toBe('RUX, o assistente do QUELMO');
    expect(svg.dataset.humor).toBe('atento');
    expect(svg.dataset.gesto).toBe('nenhum');
  });

  it('o humor muda o desenho dos olhos; a máscara fica por baixo deles, a cartola por cima', () => {
    const olhos = (humor) => montar(Mascote, { humor }).querySelectorAll('.olho rect').length;
    expect(olhos('atento')).toBe(6);
    expect(olhos('feliz')).toBe(0);
    expect(olhos('dormindo')).toBe(0);
    const ordem = (acessorio) => {
      const g = montar(Mascote, { acessorio }).querySelector('.cabeca');
      return [...g.children].map((e) => ['mascara', 'olhos', 'acessorio'].find((n) => e.classList.contains(n))).filter(Boolean);
    };
    expect(ordem('mascara')).toEqual(['mascara', 'olhos']);
    expect(ordem('cartola')).toEqual(['olhos', 'acessorio']);
  });
});
