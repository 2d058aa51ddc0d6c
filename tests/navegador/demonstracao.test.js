// The built pages outside the application: every answer comes from samples.
import { test, expect, capturar, pularApresentacao } from './fixture.js';

test('fora do aplicativo a visão geral roda nas amostras e o jogo de teste termina uma partida', async ({ page, demonstracao }) => {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await expect(page.getByText('Seu monitor está em 60 Hz e aguenta 144.')).toBeVisible();
  await expect(page.getByText('Jogar FiveM', { exact: true })).toBeVisible();
  await expect(page.getByText('Leitura pausada com o jogo aberto.')).toHaveCount(0);
  await capturar(page, 'demonstracao-inicio');

  await page.getByRole('button', { name: 'Simular jogo' }).click();
  await expect(page.getByText('Bom jogo no FiveM!')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Fechar jogo de teste' })).toBeVisible();
  await expect(page.locator('html')).toHaveClass(/jogo-aberto/);
  await page.getByRole('button', { name: 'Fechar jogo de teste' }).click();
  await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/);
  await expect(page.getByText('FiveM: 4 min de partida.')).toBeVisible();
  await expect(page.getByText('A partida que acabou')).toBeVisible();
  await capturar(page, 'demonstracao-fim-de-partida');
});

for (const [parametro, texto] of [
  ['estabilidade', 'Desfiz um ajuste que deixou o PC instável.'],
  ['calor', 'A placa de vídeo está esquentando e baixando o clock para se proteger.'],
]) {
  test(`"?${parametro}" mostra o balão de amostra 2 s depois de abrir`, async ({ page, demonstracao }) => {
    // The page's clock stands still from the start; only runFor moves it.
    await page.clock.install();
    await page.clock.pauseAt(new Date(Date.now() + 60_000));
    await page.addInitScript(() => localStorage.setItem('quelmo.boas-vindas', 'vista'));
    await page.goto(demonstracao + '/?' + parametro);
    await expect(page.getByRole('button', { name: 'Avisos' })).toBeVisible();
    const balao = page.getByRole('status').filter({ hasText: texto });
    await page.clock.runFor(1900);
    await expect(balao).toHaveCount(0);
    // Then its text is typed, one character every 22 ms.
    await page.clock.runFor(3000);
    await expect(balao).toBeVisible();
    await capturar(page, 'demonstracao-' + parametro);
  });
}

test('fora do aplicativo os jogos e o "Vazezevr agora" rodam nas amostras', async ({ page, demonstracao }) => {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Jogar' }).click();
  await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Jogos' }).click();
  const destaque = page.locator('.secao.destaque');
  await expect(destaque.getByRole('heading', { level: 2, name: 'FiveM', exact: true })).toBeVisible();
  await expect(destaque.getByText('FPS na última')).toBeVisible();
  await expect(page.locator('.cartao-fivem').getByRole('heading', { name: 'Gráficos do GTA V / FiveM' })).toBeVisible();
  await expect(page.locator('.cartao-fivem p.caro strong')).toHaveText('Suavização de serrilhado (MSAA): 4x');
  await expect(page.getByText('1 jogo está num HD mecânico')).toBeVisible();
  await capturar(page, 'demonstracao-jogos');

  await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Turbo' }).click();
  const grupo = page.getByRole('radiogroup', { name: 'Nível' });
  await expect(grupo.getByRole('radio')).toHaveCount(2);
  await expect(grupo.getByRole('radio', { name: /^Competitivo/ })).toHaveAttribute('aria-checked', 'true');
  await page.getByRole('button', { name: 'Vazezevr agora' }).click();
  // The driver panel below counts its profiles the same way.
  await expect(page.locator('.vazezevr').getByText(/^\d de 5$/)).toBeVisible();
  await expect(page.locator('.vazezevr .frase')).toHaveText(
    '4 ajustes aplicados no nível Competitivo. 1 só valem depois de reiniciar o PC. Jogue alguns minutos: o QUELMO mede o antes e o depois. Tudo se desfaz no Histórico.',
  );
  await expect(page.locator('.vazezevr .passos li')).toHaveCount(5);
  await capturar(page, 'demonstracao-vazezevr');
});
