// The welcome tour as a new user meets it, on the real program.
import { test, expect, capturar } from './fixture.js';

const tour = (page) => page.getByRole('dialog', { name: 'Boas-vindas ao QUELMO' });

test('a apresentação abre num PC novo, anda pelos cinco passos e Enter no último termina', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await expect(tour(page)).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Oi, eu sou o RUX.' })).toBeVisible();
  await expect(page.getByRole('group', { name: 'Passo 1 de 5' })).toBeVisible();
  await capturar(page, 'apresentacao-1-oi');

  await page.getByRole('button', { name: 'Começar' }).click();
  await expect(page.getByRole('heading', { name: 'Como eu trabalho' })).toBeVisible();
  await page.keyboard.press('ArrowRight');
  await expect(page.getByRole('group', { name: 'Passo 3 de 5' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Conhecendo o seu PC' })).toBeVisible();
  // The hardware read on this PC.
  await expect(tour(page).getByText('Processador', { exact: true })).toBeVisible();
  await expect(tour(page).getByText(/núcleos lógicos$/)).toBeVisible();
  await capturar(page, 'apresentacao-3-pc');

  // Enter on a focused button is the button's: "Voltar" goes back, the tour does not go forward.
  await page.getByRole('button', { name: 'Voltar' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('group', { name: 'Passo 2 de 5' })).toBeVisible();
  await page.keyboard.press('ArrowRight');
  await expect(page.getByRole('group', { name: 'Passo 3 de 5' })).toBeVisible();

  await page.keyboard.press('ArrowRight');
  await expect(page.getByRole('heading', { name: 'Do seu jeito' })).toBeVisible();
  await page.getByRole('button', { name: 'Claro' }).click();
  await expect(page.locator('html')).toHaveAttribute('data-tema', 'dia');
  await capturar(page, 'apresentacao-4-visual');

  await page.getByRole('button', { name: 'Continuar' }).click();
  await expect(page.getByRole('heading', { name: 'Tudo pronto.' })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Pular apresentação' })).toHaveCount(0);
  await tour(page).focus();
  await page.keyboard.press('Enter');
  await expect(tour(page)).toHaveCount(0);

  // Seen: a reload does not bring it back; "?boasvindas" does.
  await page.reload();
  await expect(page.getByRole('button', { name: 'Avisos' })).toBeVisible();
  await expect(tour(page)).toHaveCount(0);
  await page.goto(quelmo.origem + '/?boasvindas');
  await expect(tour(page)).toBeVisible();
  await page.keyboard.press('ArrowLeft');
  await expect(page.getByRole('group', { name: 'Passo 1 de 5' })).toBeVisible();
});
