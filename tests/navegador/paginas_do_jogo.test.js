// The FPS card and crosshair pages under the real host's policy: the inline style applies, nothing is
// refused, and the native side's calls (window.fps, window.mira, the address fragment) draw them.
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { test, expect, capturar, BUILD, CAPTURAS } from './fixture.js';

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

// The card's words come from the program: the feed's own steps (the drop alert, the card's content)
// run over these readings by tools/desenho_por_cima, one script each, as the feed sends them.
function scriptsDoPrograma(leituras) {
  const passos = leituras.map((leitura, i) => ({ leitura, agora: 100 + i * 0.5 }));
  const r = spawnSync(join(BUILD, 'desenho_por_cima'), ['cartao', JSON.stringify(passos), join(CAPTURAS, 'cartao-das-paginas.png')], {
    encoding: 'utf8',
  });
  if (r.status !== 0) throw new Error(`desenho_por_cima: ${r.stderr}`);
  return r.stdout.trim().split('\n').filter((l) => l.startsWith('window.fps'));
}

test('cartão de FPS: compacto e detalhado, apagado e aceso, alimentado por window.fps', async ({ page, quelmo }) => {
  const recusas = await abrirPagina(page, quelmo, '/overlay.html', { width: 230, height: 96 });
  const cartao = page.locator('#cartao');
  await expect(cartao).toHaveText(/—\s*FPS/);
  // The page's own style element applies under its nonce: the card's background is the translucent one.
  await expect(cartao).toHaveCSS('background-color', 'rgba(6, 6, 8, 0.72)');
  await expect(cartao).toHaveCSS('border-radius', '14px');

  const leituras = [
    { modo: 'Minimo', fps: 1240, low_1pct: 98, quadro_ms: 8.333 },
    { modo: 'Detalhado', fps: 144, low_1pct: 98, quadro_ms: 8.333, nota: '<b>x</b>' },
    // Twenty steady readings, then two drops: the alert lights.
    ...Array(20).fill({ modo: 'Detalhado', fps: 144, low_1pct: 100, quadro_ms: 6.9 }),
    { modo: 'Detalhado', fps: 120, low_1pct: 60, quadro_ms: 8.3 },
    { modo: 'Detalhado', fps: 118, low_1pct: 58, quadro_ms: 8.5 },
    { modo: 'Minimo', fps: 117, low_1pct: 57 },
    { modo: 'Detalhado', fps: null, nota: '<img src=x onerror="window.__pego=1">Abra como administrador' },
    { modo: 'Detalhado', fps: 236, boost: 2, na_tela: 118, escala: null },
  ];
  const scripts = scriptsDoPrograma(leituras);
  expect(scripts).toHaveLength(leituras.length);
  const enviar = async (de, ate = de + 1) => {
    for (const s of scripts.slice(de, ate)) await page.evaluate(s);
  };

  await enviar(0);
  await expect(cartao).toHaveClass('cartao compacto');
  await expect(cartao.locator('.fps')).toHaveText('1.240');
  await expect(cartao.locator('.un')).toHaveText('fps');
  await expect(cartao.locator('.fps')).toHaveCSS('color', 'rgb(236, 236, 236)');
  await expect(cartao.locator('.zeb')).toBeHidden();
  await capturar(page, 'overlay-compacto');

  await enviar(1);
  await expect(cartao).toHaveClass('cartao');
  await expect(cartao.locator('.mini')).toHaveText(['1% pior 98', 'quadro 8,3 ms']);
  await capturar(page, 'overlay-detalhado');

  await enviar(2, 24);
  await expect(cartao.locator('.zeb')).toHaveClass('zeb alerta');
  await expect(cartao.locator('.zeb .corpo')).toHaveCSS('fill', 'rgb(240, 160, 32)');
  await expect(cartao.locator('.mini').first()).toHaveText('1% pior 58 · caiu');
  await capturar(page, 'overlay-detalhado-aceso');

  await enviar(24);
  await expect(cartao.locator('.zeb')).toBeVisible();
  await capturar(page, 'overlay-compacto-aceso');

  // The note and the scale arrive as text, never as markup.
  await enviar(25);
  await expect(cartao.locator('.nota')).toHaveText('<img src=x onerror="window.__pego=1">Abra como administrador');
  await enviar(26);
  await expect(cartao.locator('.boost')).toHaveText('2×');
  await expect(cartao.locator('.mini')).toHaveText(['tela 118', 'Frame Boost do QUELMO']);
  await capturar(page, 'overlay-frame-boost');
  // A call without the card's content (an older feed) leaves the card as it is.
  await page.evaluate(() => window.fps({ modo: 'Minimo', fps: 1 }));
  await expect(cartao.locator('.boost')).toHaveText('2×');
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
