// The console's first frame is the page's own markup, drawn before the console's script runs: with
// that script kept away the page already shows the shell, dressed for the player and the day; a click
// waits for the script (the keys do not), which then takes that very markup over.
import { test, expect } from './fixture.js';

// Every script of the build but the small one that dresses the markup.
const SCRIPTS_DO_CONSOLE = /\/assets\/(?!primeiro-quadro-)[^/?]+\.js(\?|$)/;

async function guardar(page, guardado) {
  await page.addInitScript((g) => {
    for (const [k, v] of Object.entries(g)) localStorage.setItem(k, v);
  }, guardado);
}

test.describe('o primeiro quadro, sem o script do console', () => {
  const VOLTOU = { 'quelmo.boas-vindas': 'vista' };
  const casos = [
    { nome: 'quem volta, de manhã', guardado: VOLTOU, data: [2030, 2, 20, 8], tema: 'noite', barra: 'Bem-vindo de volta', inicio: 'Bom dia' },
    { nome: 'quem escolheu o tema claro, à noite', guardado: { ...VOLTOU, 'quelmo.tema': 'claro' }, data: [2030, 2, 20, 21], tema: 'dia', barra: 'Bem-vindo de volta', inicio: 'Boa noite' },
    { nome: 'no Halloween', guardado: VOLTOU, data: [2030, 9, 31, 15], tema: 'noite', epoca: 'halloween', barra: 'Feliz Halloween!', inicio: 'Feliz Halloween!' },
    { nome: 'com as épocas desligadas, no Halloween', guardado: { ...VOLTOU, 'quelmo.epoca': 'desligada' }, data: [2030, 9, 31, 15], tema: 'noite', barra: 'Bem-vindo de volta', inicio: 'Boa tarde' },
    { nome: 'a primeira vez: a apresentação cobre o console', guardado: {}, data: [2030, 2, 20, 15], tema: 'noite', velado: true },
  ];
  for (const c of casos)
    test(c.nome, async ({ page, quelmo }) => {
      await page.clock.setFixedTime(new Date(...c.data));
      await guardar(page, c.guardado);
      await page.route(SCRIPTS_DO_CONSOLE, (r) => r.abort());
      await page.goto(quelmo.endereco);
      const raiz = page.locator('html');
      await expect(raiz).toHaveAttribute('data-tema', c.tema);
      if (c.epoca) await expect(raiz).toHaveAttribute('data-epoca', c.epoca);
      else await expect(raiz).not.toHaveAttribute('data-epoca');
      const barra = page.locator('header.barra');
      if (c.velado) {
        await expect(page.locator('#app .casca')).toHaveCount(1);
        await expect(barra).toBeHidden();
        return;
      }
      await expect(barra).toBeVisible();
      await expect(page.locator('nav[aria-label="Grupos"]')).toBeVisible();
      await expect(page.locator('.heroi h1')).toHaveText('Pronto pra jogar');
      await expect(page.locator('[data-saudacao="barra"]')).toHaveText(c.barra);
      await expect(page.locator('[data-saudacao="inicio"]')).toHaveText(c.inicio);
      // The browser's window has its own minimise, maximise and close.
      await expect(page.locator('button[aria-label="Fechar"]')).toBeHidden();
      // No click lands before the script that would answer it; the keys start from the top.
      await expect(page.locator('nav[aria-label="Grupos"] button[aria-label="Meu PC"]').click({ trial: true, timeout: 1500 })).rejects.toThrow();
      await page.keyboard.press('Tab');
      await expect(page.getByRole('link', { name: 'Pular para o conteúdo' })).toBeFocused();
    });
});

// The console's script is held back until the answer's call; the page's load waits for it.
async function abrirComOConsoleSeguro(page, quelmo) {
  let soltar;
  const solto = new Promise((r) => (soltar = r));
  await page.route(/\/assets\/index-[^/]+\.js$/, async (r) => {
    await solto;
    await r.continue();
  });
  await page.goto(quelmo.endereco, { waitUntil: 'commit' });
  return soltar;
}

// The console's script is not fetched beside the page: it waits for the first frame, which waits for
// the page's style sheet (held here; the page's clock stopped, so its fallback never comes).
test('o script do console só é pedido depois do primeiro quadro', async ({ page, quelmo }) => {
  await guardar(page, { 'quelmo.boas-vindas': 'vista' });
  await page.clock.install();
  let soltarAFolha;
  const folhaSolta = new Promise((r) => (soltarAFolha = r));
  await page.route(/\/assets\/comum-[^/]+\.css$/, async (r) => {
    await folhaSolta;
    await r.continue();
  });
  let pedido = false;
  await page.route(/\/assets\/index-[^/]+\.js$/, (r) => {
    pedido = true;
    return r.continue();
  });
  await page.goto(quelmo.endereco, { waitUntil: 'commit' });
  // The dressing script has run: the page is whole, only its frame is held.
  await expect(page.locator('[data-saudacao="inicio"]')).toHaveText(/^Bo[am] /);
  expect(await page.evaluate(() => document.querySelectorAll('script[type="module"], link[rel="modulepreload"]').length)).toBe(0);
  expect(pedido).toBe(false);
  soltarAFolha();
  await expect.poll(() => pedido).toBe(true);
});

test('o script do console toma a marcação do quadro onde ela está, e ela passa a responder', async ({ page, quelmo }) => {
  await guardar(page, { 'quelmo.boas-vindas': 'vista' });
  // The console's script waits until the drawn title bar is marked.
  const soltar = await abrirComOConsoleSeguro(page, quelmo);
  await page.locator('header.barra').evaluate((el) => (el.dataset.doQuadro = 'sim'));
  soltar();
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Meu PC' }).click();
  await expect(page.locator('header.barra')).toHaveCount(1);
  await expect(page.locator('header.barra')).toHaveAttribute('data-do-quadro', 'sim');
  await expect(page.getByRole('heading', { level: 1, name: 'Tela' })).toBeVisible();
});

test.describe('com o movimento do ambiente de um jogador', () => {
  test.use({ movimentoDoAmbiente: true });

  test('nada do quadro construído anda até o script do console tomá-lo; então o mascote anda', async ({ page, quelmo }) => {
    await guardar(page, { 'quelmo.boas-vindas': 'vista' });
    const soltar = await abrirComOConsoleSeguro(page, quelmo);
    await expect(page.locator('.heroi h1')).toHaveText('Pronto pra jogar');
    const andando = (dentro) =>
      page.evaluate((d) => document.getAnimations().filter((a) => a.playState === 'running' && (!d || a.effect?.target?.closest?.(d))).length, dentro);
    expect(await andando(null)).toBe(0);
    soltar();
    await expect.poll(() => andando('.zeb'), { timeout: 15_000 }).toBeGreaterThan(0);
  });
});
