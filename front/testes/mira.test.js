// The shared crosshair: settings from the fragment and storage, the drawing, the conversions.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { MIRA_PADRAO, carregarMira, cmPorVolta, desenharMira, guardarMira, lerMiraDoFragmento, sensibilidadeValorant } from '../src/mira/mira.js';

const base64url = (texto) => btoa(String.fromCharCode(...new TextEncoder().encode(texto))).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

function partes(markup) {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.innerHTML = markup;
  const g = svg.querySelector('g');
  return { g, filhos: [...g.children] };
}

afterEach(() => localStorage.clear());

describe('lerMiraDoFragmento + desenharMira', () => {
  it.each([
    ['', 'vazio'],
    ['#', 'só o sinal'],
    ['#!!!não-é-base64', 'não é base64'],
    ['#' + base64url('isto não é json'), 'não é JSON'],
    ['#' + base64url('42'), 'número'],
    ['#' + base64url('"cruz"'), 'texto'],
    ['#' + base64url('null'), 'null'],
    ['#' + base64url('[1,2]'), 'lista'],
  ])('%s (%s) draws the default crosshair', (fragmento) => {
    const { g, filhos } = partes(desenharMira(lerMiraDoFragmento(fragmento)));
    expect(g.getAttribute('opacity')).toBe('1');
    // Four arms and the dot, each after its black outline.
    expect(filhos.map((f) => f.tagName.toLowerCase())).toEqual([...Array(8).fill('line'), 'rect', 'rect']);
    expect(filhos.filter((_, i) => i % 2 === 0).every((f) => (f.getAttribute('stroke') ?? f.getAttribute('fill')) === '#000000')).toBe(true);
    expect(filhos.filter((_, i) => i % 2 === 1).every((f) => (f.getAttribute('stroke') ?? f.getAttribute('fill')) === '#ffffff')).toBe(true);
  });

  it('only the style "ponto": a white 2×2 dot inside a 4×4 black square', () => {
    const { g, filhos } = partes(desenharMira(lerMiraDoFragmento('#' + base64url('{"estilo":"ponto"}'))));
    expect(g.getAttribute('opacity')).toBe('1');
    expect(filhos.map((f) => [f.getAttribute('x'), f.getAttribute('width'), f.getAttribute('fill')])).toEqual([
      ['-2', '4', '#000000'],
      ['-1', '2', '#ffffff'],
    ]);
  });

  it('"t" draws three arms: down, left, right', () => {
    const { filhos } = partes(desenharMira({ estilo: 't', contorno: false }));
    expect(filhos.map((f) => ['x1', 'y1', 'x2', 'y2'].map((k) => Number(f.getAttribute(k))))).toEqual([
      [0, 4, 0, 14],
      [-4, 0, -14, 0],
      [4, 0, 14, 0],
    ]);
  });

  it.each(['ponto', 'cruz', 'cruz-ponto', 't', 'circulo'])('%s without outline draws nothing black', (estilo) => {
    expect(desenharMira({ estilo, contorno: false })).not.toContain('#000000');
  });

  it('circle of size 10 and gap 4: a ring of radius 9, then the dot', () => {
    const { filhos } = partes(desenharMira({ estilo: 'circulo', tamanho: 10, abertura: 4 }));
    expect(filhos.map((f) => f.tagName.toLowerCase())).toEqual(['circle', 'circle', 'rect', 'rect']);
    expect(filhos.slice(0, 2).map((f) => [f.getAttribute('r'), f.getAttribute('stroke-width'), f.getAttribute('fill')])).toEqual([
      ['9', '4', 'none'],
      ['9', '2', 'none'],
    ]);
  });

  it('the scale multiplies every length, outline included', () => {
    const { filhos } = partes(desenharMira({ estilo: 'cruz' }, 2));
    expect(['y1', 'y2', 'stroke-width'].map((k) => filhos[0].getAttribute(k))).toEqual(['-8', '-28', '8']);
  });

  it('an unknown style draws an empty group', () => {
    expect(partes(desenharMira({ estilo: 'estrela' })).filhos).toHaveLength(0);
  });

  it.each([
    [{ cor: '"/><script>alert(1)</script>' }],
    [{ cor: 'red' }],
    [{ tamanho: '10"><image href=x onerror=alert(1)>' }],
    [{ opacidade: '1" onload="alert(1)' }],
    [{ espessura: Infinity, abertura: NaN }],
  ])('settings that are not a #rrggbb colour or finite numbers fall back to the defaults: %j', (mira) => {
    const markup = desenharMira(mira);
    expect(markup).toBe(desenharMira({}));
    expect(markup).not.toMatch(/script|onerror|onload|image/);
  });
});

describe('carregarMira / guardarMira', () => {
  it('an unknown stored field is kept, missing ones take the defaults', () => {
    localStorage.setItem('quelmo-mira', JSON.stringify({ estilo: 't', extra: 'fica' }));
    expect(carregarMira()).toEqual({ ...MIRA_PADRAO, estilo: 't', extra: 'fica' });
  });

  it.each(['não é json', '7', '"texto"', 'null', '[1]'])('a stored %s loads the defaults', (texto) => {
    localStorage.setItem('quelmo-mira', texto);
    expect(carregarMira()).toEqual(MIRA_PADRAO);
  });

  it('round trip, and a storage that throws never breaks', () => {
    guardarMira({ ...MIRA_PADRAO, cor: '#ff4a4a' });
    expect(carregarMira().cor).toBe('#ff4a4a');
    const espiao = vi.spyOn(localStorage, 'getItem').mockImplementation(() => {
      throw new Error('bloqueado');
    });
    try {
      expect(carregarMira()).toEqual(MIRA_PADRAO);
    } finally {
      espiao.mockRestore();
    }
  });
});

describe('conversões', () => {
  it.each([
    [1.2, 800, 43.3],
    [2, 400, 51.95],
    [0, 800, null],
    [1.2, 0, null],
    [-1, 800, null],
  ])('cmPorVolta(%f, %i) ≈ %s', (s, dpi, cm) => {
    const v = cmPorVolta(s, dpi);
    if (cm === null) expect(v).toBeNull();
    else expect(v).toBeCloseTo(cm, 1);
  });

  it('a CS2 sensitivity of 1.2 is about 0.377 in Valorant; 0 gives null', () => {
    expect(sensibilidadeValorant(1.2)).toBeCloseTo(0.377, 3);
    expect(sensibilidadeValorant(0)).toBeNull();
  });
});
