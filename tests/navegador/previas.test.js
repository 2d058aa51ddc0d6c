// The two preview scenes (front/public/previas/, drawn by front/scripts/desenhar_previas.mjs) on the
// real program: served as JPEG pictures the page decodes, and loaded behind the colour preview, the
// crosshair preview and the backgrounds.
import { test, expect, capturar, pularApresentacao, irPara } from './fixture.js';

const CENAS = ['/previas/fivem-rua.jpg', '/previas/fivem-morro.jpg'];

test('as duas cenas vêm do programa como JPEG e aparecem nas Cores e na Mira', async ({ page, quelmo }) => {
  const carregadas = new Map();
  page.on('response', (r) => {
    const caminho = new URL(r.url()).pathname;
    if (CENAS.includes(caminho)) carregadas.set(caminho, { status: r.status(), tipo: r.headers()['content-type'] });
  });
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  for (const caminho of CENAS) {
    const lida = await page.evaluate(async (c) => {
      const r = await fetch(c);
      const imagem = await createImageBitmap(await r.blob());
      return { tipo: r.headers.get('content-type'), largura: imagem.width, altura: imagem.height };
    }, caminho);
    expect(lida).toEqual({ tipo: 'image/jpeg', largura: 1600, altura: 1000 });
  }

  carregadas.clear();
  await irPara(page, 'Jogar', 'Cores');
  await expect.poll(() => carregadas.get(CENAS[0])).toEqual({ status: 200, tipo: 'image/jpeg' });
  // The preview draws the photo, not the generated scene it shows until the photo is read: the
  // photo's sky is pale, the scene's a dark blue.
  const ceuDaPrevia = () =>
    page.locator('.palco canvas').evaluate((c) => {
      const d = c.getContext('2d').getImageData(0, 0, c.width, Math.round(c.height / 10)).data;
      let soma = 0;
      for (let i = 0; i < d.length; i += 4) soma += (d[i] + d[i + 1] + d[i + 2]) / 3;
      return soma / (d.length / 4);
    });
  await expect.poll(ceuDaPrevia).toBeGreaterThan(150);
  await capturar(page, 'previas-cores');

  await irPara(page, 'Jogar', 'Mira');
  await page.getByRole('radiogroup', { name: 'Fundo da prévia' }).getByRole('radio', { name: 'Morro' }).click();
  await expect.poll(() => carregadas.get(CENAS[1])?.status).toBe(200);
  await capturar(page, 'previas-mira-morro');
  await page.getByRole('radiogroup', { name: 'Fundo da prévia' }).getByRole('radio', { name: 'Rua' }).click();
  await capturar(page, 'previas-mira-rua');
});
