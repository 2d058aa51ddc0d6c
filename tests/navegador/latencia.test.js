// The latency screen on the real program: the driver capture with and without administrator rights,
// stopped early, the mouse's rate, and the reaction test clicked for real (its stamps come from the
// page's own clock, so the page clock is left alone).
import { test, expect, capturar, pularApresentacao, irPara } from './fixture.js';

async function abrirLatencia(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Latência');
}

const alvo = (page) => page.locator('.alvo');

test.describe('sem administrador', () => {
  test.use({ modelo: 'desktop-gamer-sem-admin' });

  test('o aviso e "Começar a medir" desligado', async ({ page, quelmo }) => {
    await abrirLatencia(page, quelmo);
    await expect(page.getByText('A medição precisa do QUELMO aberto como administrador: o Windows só entrega esses eventos a ele.')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Abrir como administrador' })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Começar a medir' })).toBeDisabled();
    await capturar(page, 'latencia-sem-admin');
  });
});

test.describe('com os drivers do modelo de latência', () => {
  // At real time: the capture's reader has its 5 s to answer, which a loaded host missed at ×10.
  test.use({ modelo: 'latencia', relogio: 1 });

  test('10 s de captura dão o resultado e a tabela; "Parar agora" encerra com o que foi captado', async ({ page, quelmo }) => {
    await abrirLatencia(page, quelmo);
    const duracao = page.getByRole('radiogroup', { name: 'Duração' });
    await expect(duracao.getByRole('radio', { name: '30 s' })).toHaveAttribute('aria-checked', 'true');
    await duracao.getByRole('radio', { name: '10 s' }).click();
    await page.getByRole('button', { name: 'Começar a medir' }).click();
    await expect(page.getByText(/^Medindo… \d+ de 10 s$/)).toBeVisible();
    await expect(duracao.getByRole('radio', { name: '60 s' })).toBeDisabled();
    await capturar(page, 'latencia-medindo');
    await expect(page.getByRole('heading', { level: 2, name: 'Resultado' })).toBeVisible({ timeout: 30_000 });
    await expect(page.getByText(/^\d+ s · [\d.]+ eventos · \d+,\d\d% de um núcleo$/)).toBeVisible();
    const tabela = page.locator('table.drivers');
    await expect(tabela.locator('th')).toHaveText(['Driver', 'Pior', 'Em 99%', 'Acima de 1 ms']);
    await expect(tabela.locator('tbody tr').first()).toBeVisible();
    await capturar(page, 'latencia-resultado');

    await duracao.getByRole('radio', { name: '60 s' }).click();
    await page.getByRole('button', { name: 'Medir de novo' }).click();
    await page.getByRole('button', { name: 'Parar agora' }).click();
    await expect(page.getByRole('button', { name: 'Parando…' }).or(page.getByRole('heading', { level: 2, name: 'Resultado' }))).toBeVisible();
    await expect(page.getByRole('heading', { level: 2, name: 'Resultado' })).toBeVisible({ timeout: 30_000 });
    await expect(page.getByRole('button', { name: 'Medir de novo' })).toBeEnabled();
  });

  test('"Medir o mouse" mostra a taxa, e os achados do ponteiro aparecem', async ({ page, quelmo }) => {
    await abrirLatencia(page, quelmo);
    const mouse = page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: 'Seu mouse' }) });
    // This machine's pointer has acceleration on.
    await expect(mouse.locator('.recado').first()).toBeVisible();
    await mouse.getByRole('button', { name: 'Medir o mouse' }).click();
    await expect(mouse.getByRole('button', { name: 'Medir de novo' }).or(mouse.locator('.erro-do-mouse'))).toBeVisible({ timeout: 30_000 });
    if (await mouse.locator('.erro-do-mouse').count()) await expect(mouse.locator('.erro-do-mouse')).not.toBeEmpty();
    else await expect(mouse.locator('.numero')).toHaveText(/^(\d+|—)$/);
    await capturar(page, 'latencia-mouse');
  });
});

// The page's own timer runs ahead past its shortest wait, then in short steps until green, so what is
// left is a click's reflex.
async function rodadaNoVerde(page) {
  await expect(alvo(page)).toHaveAttribute('data-fase', 'esperando');
  await page.clock.runFor(1_150);
  while ((await alvo(page).getAttribute('data-fase')) === 'esperando') await page.clock.runFor(150);
  await expect(alvo(page)).toHaveAttribute('data-fase', 'agora');
  // The start time is taken on the frame after green.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await alvo(page).click();
}

test('cinco cliques no verde dão a mediana; um clique cedo não conta; a segunda série compara com a primeira', async ({ page, quelmo }) => {
  await page.clock.install();
  await abrirLatencia(page, quelmo);
  await expect(alvo(page)).toContainText('Clique para começar');
  await alvo(page).click();
  await expect(alvo(page)).toContainText('Rodada 1 de 5');
  await alvo(page).click();
  await expect(alvo(page)).toContainText('Cedo demais');
  await capturar(page, 'latencia-cedo-demais');
  await alvo(page).click();
  await expect(alvo(page)).toContainText('Rodada 1 de 5');
  for (let k = 0; k < 5; k++) await rodadaNoVerde(page);
  await expect(alvo(page).locator('strong')).toHaveText(/^\d+ ms$/);
  await expect(alvo(page)).toContainText('Mediana de 5 rodadas · clique para medir de novo');
  await expect(page.getByText(/^Resultado guardado: /)).toBeVisible();
  const guardado = await page.evaluate(() => JSON.parse(localStorage.getItem('quelmo.reflexo')));
  expect(Number.isInteger(guardado.ms)).toBe(true);
  await capturar(page, 'latencia-reflexo');

  await page.reload();
  await irPara(page, 'Meu PC', 'Latência');
  await alvo(page).click();
  for (let k = 0; k < 5; k++) await rodadaNoVerde(page);
  await expect(page.locator('.comparacao')).toHaveText(new RegExp(`^Antes \\(\\d+ [a-z]{3}\\): ${guardado.ms} ms\\. `));
  await capturar(page, 'latencia-reflexo-antes');
});
