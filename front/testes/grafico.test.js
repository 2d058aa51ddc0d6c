// The match chart's arithmetic: axis steps, paths of a small fixture, labels, thinning and the pointer.
import { describe, expect, it } from 'vitest';
import { linhaDoPonto, montarGrafico, pontoMaisProximo, topoDoEixo, LIMITE_EXATO } from '../src/console/telas/prova/grafico.js';

const p = (quando, fps, low_1pct = null, comparavel = true) => ({ quando, fps, low_1pct, comparavel });

describe('eixos', () => {
  it.each([
    [92, 100],
    [100, 110],
    [100.1, 125],
    [150, 175],
    [200, 225],
    [200.1, 250],
    [230, 250],
    [10, 20],
  ])('máximo %s → topo %i', (h, topo) => expect(topoDoEixo(h)).toBe(topo));

  it('menos de dois pontos com FPS não desenha nada', () => {
    expect(montarGrafico([])).toBeNull();
    expect(montarGrafico([p(0, 90)])).toBeNull();
    expect(montarGrafico([p(0, 90), p(20, null)])).toBeNull();
  });

  it('uma partida de 40 s tem eixo de 1 minuto', () => {
    const g = montarGrafico([p(1000, 90), p(1040, 90)]);
    expect(g.eixo).toBe(1);
    expect(g.eixoX.map((r) => r.texto)).toEqual(['0 min', '1 min']);
    expect(g.pontos.map((x) => x.x)).toEqual([36, 36 + (40 / 60) * 540]);
  });

  it('o máximo das partidas anteriores entra na escala, e a faixa tem ao menos 1 de altura', () => {
    const g = montarGrafico([p(0, 90), p(60, 92)], { menor_fps: 150, maior_fps: 150 });
    expect(g.topo).toBe(175);
    expect(g.faixa).toMatchObject({ x: 36, largura: 540, altura: '1.0' });
    expect(montarGrafico([p(0, 90), p(60, 92)], { maior_fps: 150 }).faixa).toBeNull();
  });
});

describe('caminhos', () => {
  // Top 100: y(v) = 156 − v × 1.44; three minutes: x = 36 + t × 180.
  const fixture = [p(0, 50, 25), p(60, 80, null), p(120, 60, 30), p(180, 92.5, 40)];
  const g = montarGrafico(fixture);

  it('linha do FPS, área até o fundo e 1% pior pulando o que falta', () => {
    expect(g.topo).toBe(100);
    expect(g.linhaFps).toBe('M36.0 84.0 L216.0 40.8 L396.0 69.6 L576.0 22.8');
    expect(g.area).toBe('M36.0 84.0 L216.0 40.8 L396.0 69.6 L576.0 22.8 L576.0 156.0 L36.0 156.0 Z');
    expect(g.linhaBaixa).toBe('M36.0 120.0 L396.0 112.8 L576.0 98.4');
    expect(g.grade.map((l) => [l.texto, l.y])).toEqual([['0', '156.0'], ['50', '84.0'], ['100', '12.0']]);
    expect(g.rotulo).toBe('FPS ao longo da partida: 4 janelas medidas');
  });

  it('rótulos do fim: o 1% pior só quando está a mais de 12 unidades do FPS', () => {
    expect(g.rotulos).toEqual([
      { classe: 'fps', x: '582.0', y: '26.8', texto: '93 FPS' },
      { classe: 'baixo', x: '582.0', y: '102.4', texto: '40' },
    ]);
    // 92.5 vs 84.5: 8 × 1.44 = 11.5 units apart.
    const perto = montarGrafico([p(0, 50), p(60, 92.5, 84.5)]);
    expect(perto.rotulos.map((r) => r.classe)).toEqual(['fps']);
    // 92.5 vs 84: 8.5 × 1.44 = 12.2 units apart.
    expect(montarGrafico([p(0, 50), p(60, 92.5, 84)]).rotulos.map((r) => r.classe)).toEqual(['fps', 'baixo']);
    expect(montarGrafico([p(0, 50), p(60, 92)]).linhaBaixa).toBeNull();
  });

  it('acima do limite cada linha guarda mínimo e máximo por coluna, mais o primeiro e o último', () => {
    const n = 10_000;
    const pontos = Array.from({ length: n }, (_, i) => p(i, 100 + ((i * 37) % 50), 60 + ((i * 11) % 20)));
    const g2 = montarGrafico(pontos);
    expect(g2.pontos.length).toBeLessThanOrEqual(2 + 4 * 540);
    expect(g2.pontos.length).toBeGreaterThan(540);
    const fps = g2.pontos.map((x) => x.fps);
    expect(Math.max(...fps)).toBe(149);
    expect(Math.min(...fps)).toBe(100);
    expect(g2.pontos[0].t).toBe(0);
    expect(g2.pontos.at(-1).t).toBe((n - 1) / 60);
    expect(g2.rotulo).toBe(`FPS ao longo da partida: ${g2.pontos.length} janelas medidas`);
    // Exactly at the limit every point stays.
    expect(montarGrafico(pontos.slice(0, LIMITE_EXATO)).pontos.length).toBe(LIMITE_EXATO);
  });
});

describe('ponteiro', () => {
  it.each([
    [[10, 20, 30], 0, 0],
    [[10, 20, 30], 14.9, 0],
    [[10, 20, 30], 15, 0],
    [[10, 20, 30], 15.1, 1],
    [[10, 20, 30], 99, 2],
    [[10, 20, 20, 30], 20, 1],
    [[10, 20, 20, 30], 25, 1],
    [[10, 20, 20, 30], 26, 3],
    [[], 5, -1],
  ])('%j em %s → %i', (xs, px, i) => expect(pontoMaisProximo(Float64Array.from(xs), px)).toBe(i));

  it.each([
    [{ t: 2.4, fps: 143.6, low: 80.2, comparavel: true }, '2 min: 144 FPS · 1% pior 80'],
    [{ t: 2.6, fps: 1143.6, low: null, comparavel: false }, '3 min: 1.144 FPS · com gerador de quadros'],
  ])('linha %j', (ponto, texto) => expect(linhaDoPonto(ponto)).toBe(texto));
});

it('valores pequenos ainda usam o mínimo de 10 na escala', () => expect(montarGrafico([p(0, 3), p(60, 5)]).topo).toBe(20));
