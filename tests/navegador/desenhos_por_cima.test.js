// The windows over a game that the program draws itself set beside the pages they stand in for: the
// program's pictures (tools/desenho_por_cima, base::rasterizar) against chromium's drawing of mira.html
// and overlay.html with the same settings, pixel by pixel. The card's texts are drawn by each
// platform in its own fonts: there the shapes are compared, and the texts by where their ink lies.
// Each case leaves the page's, the program's and the difference's pictures in the captures folder.
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test, expect, BUILD, CAPTURAS } from './fixture.js';
import { escreverPng, lerPng } from './imagens.js';

const base64url = (texto) => Buffer.from(texto, 'utf8').toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// The program's picture (and, for the card, the scripts the page gets and where its texts sit).
function programa(nome, ...args) {
  const arquivo = join(CAPTURAS, `${nome}-programa.png`);
  const r = spawnSync(join(BUILD, 'desenho_por_cima'), [...args, arquivo], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`desenho_por_cima ${args[0]}: ${r.stderr}`);
  return { imagem: lerPng(readFileSync(arquivo)), saida: r.stdout };
}

// The secret's cookie comes with the console page; the other pages are opened after it. The lit
// mascot's pulse is the page's only motion: a still page is what a picture can be compared with.
async function abrirPagina(page, quelmo, caminho, tamanho) {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.goto(quelmo.endereco);
  await page.setViewportSize(tamanho);
  await page.goto('about:blank');
  await page.goto(quelmo.origem + caminho);
}

const fotografar = async (page) => lerPng(await page.screenshot({ omitBackground: true }));

// Alpha 40 apart counts as a differing pixel, and so do colours 40 apart where both are solid: the
// two antialias edges differently, never more.
const LIMIAR = 40;

function comparar(nome, pagina, nativo) {
  expect([nativo.largura, nativo.altura]).toEqual([pagina.largura, pagina.altura]);
  const dif = new Uint8Array(pagina.rgba.length);
  const r = { diferentes: 0, maior: 0, cor: 0, tintaDoPrograma: 0 };
  for (let i = 0; i < pagina.rgba.length; i += 4) {
    const d = Math.abs(pagina.rgba[i + 3] - nativo.rgba[i + 3]);
    let c = 0;
    if (pagina.rgba[i + 3] === 255 && nativo.rgba[i + 3] === 255)
      for (let k = 0; k < 3; k++) c = Math.max(c, Math.abs(pagina.rgba[i + k] - nativo.rgba[i + k]));
    r.maior = Math.max(r.maior, d);
    r.cor = Math.max(r.cor, c);
    if (d > LIMIAR || c > LIMIAR) r.diferentes++;
    if (nativo.rgba[i + 3] > 16) r.tintaDoPrograma++;
    dif.set([d > LIMIAR || c > LIMIAR ? 255 : 0, Math.min(255, d * 4), Math.min(255, c * 4), 255], i);
  }
  writeFileSync(join(CAPTURAS, `${nome}-pagina.png`), escreverPng(pagina));
  writeFileSync(join(CAPTURAS, `${nome}-diferenca.png`), escreverPng({ ...pagina, rgba: dif }));
  return r;
}

const MIRAS = [
  ['padrao', { estilo: 'cruz-ponto', cor: '#ffffff', tamanho: 10, espessura: 2, abertura: 4, opacidade: 1, contorno: true }],
  ['cruz-impar-sem-contorno', { estilo: 'cruz', cor: '#00e5ff', tamanho: 7, espessura: 3, abertura: 0, opacidade: 1, contorno: false }],
  ['t-meia-opacidade', { estilo: 't', cor: '#ff4a4a', tamanho: 16, espessura: 2, abertura: 4, opacidade: 0.5, contorno: true }],
  ['circulo', { estilo: 'circulo', cor: '#7cff4f', tamanho: 16, espessura: 1.5, abertura: 6, opacidade: 1, contorno: true }],
  ['circulo-fino-sem-contorno', { estilo: 'circulo', cor: '#ffffff', tamanho: 1, espessura: 0.5, abertura: 0, opacidade: 0.7, contorno: false }],
  ['ponto-grosso', { estilo: 'ponto', cor: '#ffe14a', tamanho: 10, espessura: 8, abertura: 4, opacidade: 0.8, contorno: true }],
  ['cruz-ponto-longa', { estilo: 'cruz-ponto', cor: '#ff4fd8', tamanho: 40, espessura: 0.5, abertura: 20, opacidade: 0.3, contorno: true }],
];

test('mira: o desenho do programa é o da página, pixel a pixel, com o centro no mesmo lugar', async ({ page, quelmo }) => {
  // The window's size, the program's LADO_DA_MIRA.
  const lado = 220;
  await abrirPagina(page, quelmo, '/mira.html', { width: lado, height: lado });
  for (const [nome, mira] of MIRAS) {
    await page.goto('about:blank');
    await page.goto(quelmo.origem + '/mira.html#' + base64url(JSON.stringify(mira)));
    await expect(page.locator('svg#mira g')).toHaveAttribute('opacity', String(mira.opacidade));
    const pagina = await fotografar(page);
    const { imagem } = programa(`mira-${nome}`, 'mira', JSON.stringify(mira), '1');
    const r = comparar(`mira-${nome}`, pagina, imagem);
    expect(r.tintaDoPrograma, nome).toBeGreaterThan(0);
    expect(r.diferentes, `${nome}: ${JSON.stringify(r)}`).toBe(0);
  }
});

// Readings one after another, as the feed sends them, half a second apart.
const firmes = (n, l) => Array.from({ length: n }, (_, i) => ({ leitura: l, agora: 100 + i * 0.5 }));
const queda = (modo) => [
  ...firmes(20, { modo, fps: 144, low_1pct: 100, quadro_ms: 6.9 }),
  { leitura: { modo, fps: 120, low_1pct: 60, quadro_ms: 8.3 }, agora: 111 },
  { leitura: { modo, fps: 118, low_1pct: 58, quadro_ms: 8.5 }, agora: 111.5 },
];
const CARTOES = [
  ['compacto', [{ leitura: { modo: 'Minimo', fps: 1240, low_1pct: 98, quadro_ms: 8.333 }, agora: 1 }]],
  ['compacto-aceso', queda('Minimo')],
  ['detalhado', [{ leitura: { modo: 'Detalhado', fps: 144, low_1pct: 98, quadro_ms: 8.333 }, agora: 1 }]],
  ['detalhado-aceso', queda('Detalhado')],
  ['frame-boost', [{ leitura: { modo: 'Detalhado', fps: 236, boost: 2, na_tela: 472 }, agora: 1 }]],
  ['frame-boost-escala', [{ leitura: { modo: 'Detalhado', fps: 90, boost: 3, escala: 'Equilibrado' }, agora: 1 }]],
  ['nota', [{ leitura: { modo: 'Detalhado', fps: null, nota: 'Abra o QUELMO como administrador para medir' }, agora: 1 }]],
];

const SEM_TEXTO = '.fps, .un, .mini, .mini b, .nota { color: transparent !important; } .boost { visibility: hidden !important; }';

// Where the texts put ink: the pixels that change when they are made transparent.
function tintaDoTexto(com, sem) {
  const t = new Uint8Array(com.largura * com.altura);
  for (let p = 0; p < t.length; p++) {
    let d = 0;
    for (let k = 0; k < 4; k++) d = Math.max(d, Math.abs(com.rgba[p * 4 + k] - sem.rgba[p * 4 + k]));
    t[p] = d > 48 ? 1 : 0;
  }
  return t;
}

// Room around one of the program's runs of text for its glyphs (and its tag's box).
function regiao(t, largura) {
  const c = t.caixa ?? { folga_x: 0, folga_y: 0, espessura: 0 };
  return {
    x0: t.fim ? 0 : Math.floor(t.x) - 3,
    x1: t.fim ? Math.ceil(t.x + c.folga_x + c.espessura) + 2 : largura,
    y0: Math.floor(t.y_da_base - 1.1 * t.tamanho_px - c.folga_y - c.espessura) - 1,
    y1: Math.ceil(t.y_da_base + 0.45 * t.tamanho_px + c.folga_y + c.espessura) + 1,
  };
}

// The ink of a run's first piece (or of the columns given): its left (or, anchored at its end, right)
// edge, and its baseline below the last row with a third of the fullest row's ink (a descender's few
// pixels stay under it).
function medir(tinta, largura, t, colunas) {
  const { tamanho_px: px, largura: estimada, desvio_da_base: desvio } = colunas ? t.trechos.at(-1) : t.trechos[0];
  const [x0, x1] = colunas ?? (t.fim ? [t.x - estimada, t.x + 1] : [t.x - 3, t.x + 0.9 * estimada]);
  const y0 = Math.max(0, Math.floor(t.y_da_base + desvio - 1.05 * px));
  const y1 = Math.ceil(t.y_da_base + desvio + 0.4 * px);
  let esquerda = Infinity;
  let direita = -Infinity;
  const linhas = new Map();
  for (let x = Math.max(0, Math.floor(x0)); x < Math.min(largura, Math.ceil(x1)); x++) {
    for (let y = y0; y < y1; y++) {
      if (!tinta[y * largura + x]) continue;
      esquerda = Math.min(esquerda, x);
      direita = Math.max(direita, x + 1);
      linhas.set(y, (linhas.get(y) ?? 0) + 1);
    }
  }
  const cheia = Math.max(0, ...linhas.values());
  const base = 1 + Math.max(...[...linhas].filter(([, n]) => n * 3 >= cheia).map(([y]) => y));
  return { esquerda, direita, base };
}

test('cartão de FPS: as formas do programa são as da página, e os textos ficam onde ela os põe', async ({ page, quelmo }) => {
  for (const [nome, passos] of CARTOES) {
    const compacto = passos.at(-1).leitura.modo === 'Minimo';
    const tamanho = compacto ? { width: 118, height: 32 } : { width: 220, height: 104 };
    const { imagem: nativo, saida } = programa(`cartao-${nome}`, 'cartao', JSON.stringify(passos));
    const scripts = saida.trim().split('\n');
    const textos = JSON.parse(scripts.pop().replace(/^textos /, ''));
    await abrirPagina(page, quelmo, '/overlay.html', tamanho);
    await expect(page.locator('#cartao')).toBeVisible();
    // As the host runs them: each script as it is.
    for (const script of scripts) await page.evaluate(script);
    await page.evaluate(() => document.fonts.ready);
    const comTexto = await fotografar(page);
    const unidade = await page.locator('#cartao .un').boundingBox();
    writeFileSync(join(CAPTURAS, `cartao-${nome}-com-texto.png`), escreverPng(comTexto));
    await page.evaluate((css) => {
      const folha = new CSSStyleSheet();
      folha.replaceSync(css);
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, folha];
    }, SEM_TEXTO);
    const semTexto = await fotografar(page);
    const tinta = tintaDoTexto(comTexto, semTexto);

    // The compact mascot follows the number, whose width is the font's: on this machine the style
    // sheet's fonts fall back to another, so there only its size and height are held to the page's.
    if (compacto && nome.endsWith('aceso')) {
      const caixa = (im) => {
        let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
        for (let p = 0; p < im.largura * im.altura; p++)
          if (im.rgba[p * 4 + 3] > 128) {
            const [x, y] = [p % im.largura, Math.floor(p / im.largura)];
            [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x + 1), Math.max(y1, y + 1)];
          }
        return { x0, y0, x1, y1 };
      };
      const [p, n] = [caixa(semTexto), caixa(nativo)];
      expect(n.x1 - n.x0, nome).toBe(p.x1 - p.x0);
      expect(Math.abs(n.y1 - n.y0 - (p.y1 - p.y0)), nome).toBeLessThanOrEqual(1);
      expect(Math.abs(n.y0 - p.y0), nome).toBeLessThanOrEqual(1);
      expect(Math.abs(n.x0 - p.x0), nome).toBeLessThanOrEqual(10);
      // The rest compared as it is, the page's mascot moved onto the program's.
      const movida = new Uint8Array(semTexto.rgba.length);
      for (let p0 = 0; p0 < movida.length / 4; p0++) {
        const [x, y] = [p0 % semTexto.largura, Math.floor(p0 / semTexto.largura)];
        const [xs, ys] = [x - n.x0 + p.x0, y - n.y0 + p.y0];
        if (xs >= 0 && xs < semTexto.largura && ys >= 0 && ys < semTexto.altura)
          movida.set(semTexto.rgba.subarray((ys * semTexto.largura + xs) * 4, (ys * semTexto.largura + xs) * 4 + 4), p0 * 4);
      }
      semTexto.rgba = movida;
    }
    const r = comparar(`cartao-${nome}`, semTexto, nativo);
    // Unlit, the compact card is its text alone.
    if (nome !== 'compacto') expect(r.tintaDoPrograma, nome).toBeGreaterThan(0);
    expect(r.diferentes, `${nome}: ${JSON.stringify(r)}`).toBe(0);

    // Every ink of the page's texts lies where the program puts a text, starting (or ending) where
    // the program's run does, on its baseline.
    const regioes = textos.map((t) => regiao(t, tamanho.width));
    let perdida = 0;
    for (let p = 0; p < tinta.length; p++) {
      const [x, y] = [p % tamanho.width, Math.floor(p / tamanho.width)];
      if (tinta[p] && !regioes.some((g) => x >= g.x0 && x < g.x1 && y >= g.y0 && y < g.y1)) perdida++;
    }
    expect(perdida, `${nome}: ink outside the program's texts`).toBe(0);
    // The compact card's font differs on this machine (see above): its baseline by 2 pixels.
    const folga = compacto ? 2 : 1;
    for (const t of textos) {
      const m = medir(tinta, tamanho.width, t);
      const onde = `${nome}, "${t.texto}": ${JSON.stringify(m)}`;
      if (t.fim) {
        expect(m.direita, onde).toBeLessThanOrEqual(t.x + 1);
        expect(m.direita, onde).toBeGreaterThanOrEqual(t.x - 3);
      } else {
        expect(m.esquerda, onde).toBeGreaterThanOrEqual(t.x - 1);
        expect(m.esquerda, onde).toBeLessThanOrEqual(t.x + 3);
      }
      // A dash rests above the baseline: it shows only where it starts.
      if (t.trechos[0].texto !== '—') expect(Math.abs(m.base - Math.round(t.y_da_base)), onde).toBeLessThanOrEqual(folga);
      // The unit after the number sits on a baseline of its own, measured in the page's box of it.
      if (t === textos[0]) {
        const u = medir(tinta, tamanho.width, t, [unidade.x, unidade.x + unidade.width]);
        const esperada = Math.round(t.y_da_base + t.trechos.at(-1).desvio_da_base);
        expect(Math.abs(u.base - esperada), `${onde}, unidade: ${JSON.stringify(u)}`).toBeLessThanOrEqual(folga);
      }
    }
  }
});
