// A game opened and closed on the simulated PC, as the console sees it.
import { test, expect, capturar, pularApresentacao, invocar, TEM_ABRIR_JOGO } from './fixture.js';

test.skip(!TEM_ABRIR_JOGO, 'o quelmo-pc deste build ainda não tem abrir-jogo');

test('abrir o Counter-Strike 2 pausa o console 2,8 s depois; fechar despausa e resume a partida', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await expect(page.getByRole('button', { name: 'Avisos' })).toBeVisible();

  // Both moments are taken inside the page: a loaded machine delays what the test sees, not the page's clock.
  await page.evaluate(() => {
    const marcas = (window.__marcas = {});
    new MutationObserver(() => {
      // The bubble types its text: its first letter marks when it came, however slowly the rest is typed.
      const frase = 'Bom jogo no Counter-Strike 2!';
      const t = document.querySelector('.balao .texto')?.textContent ?? '';
      if (!marcas.aviso && t && (frase.startsWith(t) || t.startsWith(frase))) marcas.aviso = performance.now();
      if (!marcas.pausa && document.documentElement.classList.contains('jogo-aberto')) marcas.pausa = performance.now();
    }).observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
  });
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await expect(page.getByText('Bom jogo no Counter-Strike 2!')).toBeVisible({ timeout: 30_000 });
  await expect(page.locator('html')).toHaveClass(/jogo-aberto/, { timeout: 10_000 });
  const marcas = await page.evaluate(() => window.__marcas);
  expect(marcas.pausa - marcas.aviso).toBeGreaterThan(2000);
  await expect(page.getByText('Counter-Strike 2 aberto · interface pausada para não pesar no jogo')).toBeVisible();
  await expect(page.getByText('Jogando agora')).toBeVisible();
  await capturar(page, 'jogo-aberto');

  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/, { timeout: 15_000 });
  // The session watcher ends the match with its summary, which takes the place of the plain question.
  await expect(page.getByText(/^Counter-Strike 2: .+ de partida\.$/)).toBeVisible({ timeout: 10_000 });
  await expect(page.getByText('E aí, como foi?')).toHaveCount(0);
  await capturar(page, 'jogo-fechado');
});

// The report names the game by its executable and the event by its title: the one game key ties them,
// so a measured match is shown as measured in the bubble and on the home card.
test('uma partida medida do Counter-Strike 2 sai medida no balão e no cartão do início', async ({ page, quelmo }) => {
  test.setTimeout(300_000);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await quelmo.depressa(() =>
    expect.poll(async () => (await invocar(page, 'relatorio_da_ultima_partida'))?.janelas_comparaveis ?? 0, { timeout: 240_000 }).toBeGreaterThan(0),
  );
  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  quelmo.ferramenta('relogio', 'virtual:1');
  const balao = page.locator('.lugar-do-balao .balao');
  await expect(balao.getByText(/^Counter-Strike 2: \S+ FPS médio, 1% pior \S+/)).toBeVisible({ timeout: 30_000 });
  await expect(page.getByText(/Não consegui medir esta partida/)).toHaveCount(0);
  await capturar(page, 'partida-medida-balao');
  await balao.getByRole('button', { name: 'Fechar' }).click();
  const cartao = page.locator('.bloco.partida');
  await expect(cartao.getByRole('heading', { name: 'A partida que acabou' })).toBeVisible();
  await expect(cartao.getByText('FPS médio', { exact: true })).toBeVisible();
  await expect(cartao.getByText(/Esta partida não foi medida/)).toHaveCount(0);
  await cartao.scrollIntoViewIfNeeded();
  await capturar(page, 'partida-medida-inicio');
});
