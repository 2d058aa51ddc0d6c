// The FPS card and crosshair pages under the real host's policy: the inline style applies, nothing is
// refused, and the native side's calls (window.fps, window.mira, the address fragment) draw them.
import { test, expect, capturar } from './fixture.js';

const base64url = (texto) => Buffer.from(texto, 'utf8').toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// The secret's cookie comes with the console page; the other pages are opened after it.
async function abrirPagina(page, quelmo, caminho, tamanho) {
  const recusas = [];
  page.on('console', (m) => /Content Security Policy|CSP barrou/.test(m.text()) && recusas.push(m.text()));
  await page.goto(quelmo.endereco);
  await page.setViewportSize(tamanho);
  await page.goto(quelmo.origem + caminho);
  return recusas;
}

test('cartão de FPS: compacto e detalhado, apagado e aceso, alimentado por window.fps', async ({ page, quelmo }) => {
  const recusas = await abrirPagina(page, quelmo, '/overlay.html', { width: 230, height: 96 });
  const cartao = page.locator('#cartao');
  await expect(cartao).toHaveText(/—\s*FPS/);
  // The page's own style element applies under its nonce: the card's background is the translucent one.
  await expect(cartao).toHaveCSS('background-color', 'rgba(6, 6, 8, 0.72)');
  await expect(cartao).toHaveCSS('border-radius', '14px');

  await page.evaluate(() => window.fps({ modo: 'Minimo', rotulo: 'FPS', fps: 1240, low_1pct: 98, quadro_ms: 8.333 }));
  await expect(cartao).toHaveClass('cartao compacto');
  await expect(cartao.locator('.fps')).toHaveText('1.240');
  await expect(cartao.locator('.un')).toHaveText('fps');
  await expect(cartao.locator('.fps')).toHaveCSS('color', 'rgb(236, 236, 236)');
  await expect(cartao.locator('.zeb')).toBeHidden();
  await capturar(page, 'overlay-compacto');

  await page.evaluate(() => window.fps({ modo: 'Detalhado', rotulo: 'FPS', fps: 144, low_1pct: 98, quadro_ms: 8.333, nota: '<b>x</b>' }));
  await expect(cartao).toHaveClass('cartao');
  await expect(cartao.locator('.mini')).toHaveText(['1% pior 98', 'quadro 8,3 ms']);
  await capturar(page, 'overlay-detalhado');

  // Twenty steady readings, then two drops: the alert lights and the mascot turns amber.
  await page.evaluate(() => {
    for (let i = 0; i < 20; i++) window.fps({ modo: 'Detalhado', rotulo: 'FPS', fps: 144, low_1pct: 100, quadro_ms: 6.9 });
    window.fps({ modo: 'Detalhado', rotulo: 'FPS', fps: 120, low_1pct: 60, quadro_ms: 8.3 });
    window.fps({ modo: 'Detalhado', rotulo: 'FPS', fps: 118, low_1pct: 58, quadro_ms: 8.5 });
  });
  await expect(cartao.locator('.zeb')).toHaveClass('zeb alerta');
  await expect(cartao.locator('.zeb .corpo')).toHaveCSS('fill', 'rgb(240, 160, 32)');
  await expect(cartao.locator('.mini').first()).toHaveText('1% pior 58 · caiu');
  await capturar(page, 'overlay-detalhado-aceso');

  await page.evaluate(() => window.fps({ modo: 'Minimo', fps: 117, low_1pct: 57 }));
  await expect(cartao.locator('.zeb')).toBeVisible();
  await capturar(page, 'overlay-compacto-aceso');

  // The note and the scale arrive as text, never as markup.
  await page.evaluate(() => window.fps({ modo: 'Detalhado', fps: null, nota: '<img src=x onerror="window.__pego=1">Abra como administrador' }));
  await expect(cartao.locator('.nota')).toHaveText('<img src=x onerror="window.__pego=1">Abra como administrador');
  await page.evaluate(() => window.fps({ modo: 'Detalhado', fps: 236, boost: 2, na_tela: 118, escala: null }));
  await expect(cartao.locator('.boost')).toHaveText('2×');
  await expect(cartao.locator('.mini')).toHaveText(['tela 118', 'Frame Boost do QUELMO']);
  await capturar(page, 'overlay-frame-boost');
  expect(await page.evaluate(() => window.__pego ?? null)).toBeNull();
  expect(recusas).toEqual([]);
});

test('mira: o fragmento do endereço desenha, window.mira redesenha, e nada vira marcação', async ({ page, quelmo }) => {
  const mira = { estilo: 'circulo', cor: '#7cff4f', tamanho: 10, abertura: 4, espessura: 2, opacidade: 1, contorno: true };
  const recusas = await abrirPagina(page, quelmo, '/mira.html#' + base64url(JSON.stringify(mira)), { width: 200, height: 200 });
  const svg = page.locator('svg#mira');
  await expect(svg.locator('circle')).toHaveCount(2);
  await expect(svg.locator('circle').last()).toHaveAttribute('r', '9');
  await expect(svg.locator('circle').last()).toHaveAttribute('stroke', '#7cff4f');
  await expect(page.locator('body')).toHaveCSS('display', 'flex');
  await capturar(page, 'mira-pagina-circulo');

  await page.evaluate(() => window.mira({ estilo: 't', cor: '#ff4a4a', tamanho: 16 }));
  await expect(svg.locator('line')).toHaveCount(6);
  await expect(svg.locator('circle')).toHaveCount(0);
  await capturar(page, 'mira-pagina-t');

  await page.evaluate(() => window.mira({ estilo: 'ponto', cor: '"/><image href="x" onerror="window.__pego=1"/>' }));
  await expect(svg.locator('rect').last()).toHaveAttribute('fill', '#ffffff');
  await expect(svg.locator('image')).toHaveCount(0);

  // A new page load: a change of fragment alone would not load the page again.
  await page.goto('about:blank');
  await page.goto(quelmo.origem + '/mira.html#isto-nao-e-base64!!');
  await expect(svg.locator('line')).toHaveCount(8);
  await expect(svg.locator('rect')).toHaveCount(2);
  await capturar(page, 'mira-pagina-padrao');
  expect(await page.evaluate(() => window.__pego ?? null)).toBeNull();
  expect(recusas).toEqual([]);
});
