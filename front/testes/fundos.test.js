// Backgrounds: reading what was stored, the player's image, and the seasonal layer's placements.
import { describe, expect, it } from 'vitest';
import {
  caminhoDaGuirlanda, fundoPorId, imagemDoFundo, imagemGuardadaValida, lerAjuste, lerFundo, particulas, pecas,
  prepararImagem, tamanhoAjustado,
} from '../src/console/casca/fundos.js';

const JPEG = 'data:image/jpeg;base64,/9j/4AAQSkZJRg==';

describe('o fundo guardado', () => {
  it.each([
    ['sem', null, 'area'],
    ['com', null, 'comodo'],
    ['meu', null, 'limpo'],
    ['meu', JPEG, 'meu'],
    ['meu', 'data:image/png;base64,iVBORw0KGgo=', 'limpo'],
    ['neon', null, 'neon'],
    ['constructor', null, 'limpo'],
    [null, null, 'limpo'],
  ])('%s (imagem %s) abre em %s', (valor, imagem, esperado) => {
    expect(lerFundo(valor, imagem)).toBe(esperado);
  });

  it('id fora do catálogo dá o primeiro', () => {
    expect(fundoPorId('x').id).toBe('limpo');
    expect(fundoPorId('cidade')).toMatchObject({ tipo: 'foto', imagem: '/previas/fivem-rua.jpg' });
  });

  it.each([
    ['{"desfoque": 99, "escurecer": -1}', { desfoque: 30, escurecer: 0 }],
    ['{"desfoque": 12.5, "escurecer": 0.3}', { desfoque: 12.5, escurecer: 0.3 }],
    ['não é json', { desfoque: 6, escurecer: 0.45 }],
    ['{"desfoque": "8", "escurecer": null}', { desfoque: 6, escurecer: 0.45 }],
    ['null', { desfoque: 6, escurecer: 0.45 }],
    [null, { desfoque: 6, escurecer: 0.45 }],
  ])('ajuste %s', (bruto, esperado) => {
    expect(lerAjuste(bruto)).toEqual(esperado);
  });

  it.each([
    [JPEG, true],
    ['data:image/jpeg;base64,', false],
    ['data:image/jpeg;base64,AAAA") ; background: url("https://fora', false],
    ['data:image/png;base64,AAAA', false],
    ['https://exemplo.test/a.jpg', false],
    [42, false],
  ])('só uma JPEG em base64 é usada: %s', (v, ok) => {
    expect(imagemGuardadaValida(v)).toBe(ok);
    expect(imagemDoFundo('meu', v)).toBe(ok ? v : null);
  });
});

describe('a imagem do jogador', () => {
  it.each([
    [4000, 3000, 2560, 1920],
    [3000, 4000, 1920, 2560],
    [1920, 1080, 1920, 1080],
    [2560, 100, 2560, 100],
    [5121, 3, 2560, 1],
  ])('%ix%i vira %ix%i', (l, a, l2, a2) => {
    expect(tamanhoAjustado(l, a)).toEqual({ largura: l2, altura: a2 });
  });

  function ambiente({ falhaAoAbrir = false, semContexto = false, largura = 4000, altura = 3000 } = {}) {
    const registro = { fechado: false, tela: null, desenho: null, formato: null };
    return {
      registro,
      decodificar: async () => {
        if (falhaAoAbrir) throw new Error('corrompida');
        return { width: largura, height: altura, close: () => (registro.fechado = true) };
      },
      criarTela: (l, a) => {
        registro.tela = [l, a];
        return {
          getContext: () => (semContexto ? null : { drawImage: (_, x, y, w, h) => (registro.desenho = [x, y, w, h]) }),
          toDataURL: (tipo, q) => ((registro.formato = [tipo, q]), JPEG),
        };
      },
    };
  }

  it('desenha no tamanho ajustado e grava como JPEG a 0,86, soltando o bitmap', async () => {
    const a = ambiente();
    await expect(prepararImagem({ type: 'image/png', size: 1000 }, a)).resolves.toBe(JPEG);
    expect(a.registro).toEqual({ fechado: true, tela: [2560, 1920], desenho: [0, 0, 2560, 1920], formato: ['image/jpeg', 0.86] });
  });

  it.each([
    [{ type: 'text/plain', size: 10 }, {}, 'Esse arquivo não é uma imagem.'],
    [{ type: '', size: 10 }, {}, 'Esse arquivo não é uma imagem.'],
    [{ type: 'image/png', size: 31_457_281 }, {}, 'Imagem grande demais (máximo de 30 MB).'],
    [{ type: 'image/png', size: 10 }, { falhaAoAbrir: true }, 'Não deu para abrir essa imagem.'],
    [{ type: 'image/png', size: 10 }, { semContexto: true }, 'Não deu para preparar a imagem.'],
  ])('recusa %o', async (arquivo, opcoes, texto) => {
    await expect(prepararImagem(arquivo, ambiente(opcoes))).rejects.toThrow(texto);
  });

  it('30 MiB exatos passam', async () => {
    await expect(prepararImagem({ type: 'image/jpeg', size: 31_457_280 }, ambiente({ largura: 10, altura: 10 }))).resolves.toBe(JPEG);
  });
});

describe('a camada da época', () => {
  it('26 partículas pelas fórmulas, com a paleta própria dos ovinhos', () => {
    const p = particulas('confete');
    expect(p).toHaveLength(26);
    expect(p[0]).toEqual({ esquerda: 11, tamanho: 3, desfoque: 0, ciclo: 18, atraso: -0, deriva: -30, cor: '#ff4fa3' });
    expect(p[5]).toEqual({ esquerda: 96, tamanho: 3 + (65 % 7), desfoque: 1, ciclo: 18 + (35 % 14), atraso: -(145 % 31), deriva: 85 % 60 - 30, cor: '#8b5cf6' });
    expect(new Set(particulas('ovinhos').map((x) => x.cor))).toEqual(new Set(['#ffffff', '#fbcfe8']));
  });

  it('44 peças sobre seis arcos, da borda ao meio do arco', () => {
    const p = pecas('bandeirinhas');
    expect(p).toHaveLength(44);
    expect(p[0].x).toBeCloseTo(1000 / 88);
    for (const x of p) {
      expect(x.y).toBeGreaterThanOrEqual(4);
      expect(x.y).toBeLessThanOrEqual(18);
    }
    expect(p.map((x) => x.cor).slice(0, 6)).toEqual(['#ef4444', '#3b82f6', '#facc15', '#22c55e', '#a855f7', '#ef4444']);
    expect(p[3].atraso).toBeCloseTo(-1.11);
    expect(caminhoDaGuirlanda()).toBe('M0 4 Q83.33 32 166.67 4 Q250 32 333.33 4 Q416.67 32 500 4 Q583.33 32 666.67 4 Q750 32 833.33 4 Q916.67 32 1000 4');
  });
});
