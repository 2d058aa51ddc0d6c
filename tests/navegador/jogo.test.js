// A game opened and closed on the simulated PC, as the console sees it.
import { test, expect, capturar, pularApresentacao, TEM_ABRIR_JOGO } from './fixture.js';

test.skip(!TEM_ABRIR_JOGO, 'o quelmo-pc deste build ainda não tem abrir-jogo');

test('abrir o Counter-Strike 2 pausa o console 2,8 s depois; fechar despausa e pergunta como foi', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await expect(page.getByRole('button', { name: 'Avisos' })).toBeVisible();

  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await expect(page.getByText('Bom jogo no Counter-Strike 2!')).toBeVisible({ timeout: 30_000 });
  const aberto = Date.now();
  await expect(page.locator('html')).toHaveClass(/jogo-aberto/, { timeout: 10_000 });
  expect(Date.now() - aberto).toBeGreaterThan(2000);
  await expect(page.getByText('Counter-Strike 2 aberto · interface pausada para não pesar no jogo')).toBeVisible();
  await expect(page.getByText('Jogando agora')).toBeVisible();
  await capturar(page, 'jogo-aberto');

  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/, { timeout: 15_000 });
  await expect(page.getByText('E aí, como foi?')).toBeVisible({ timeout: 10_000 });
  await capturar(page, 'jogo-fechado');
});
