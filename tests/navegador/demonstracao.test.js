// The built pages outside the application: every answer is one the program gave over the recorded PC
// (front/src/console/comandos/demonstracao.json).
import { test, expect, capturar, pularApresentacao } from './fixture.js';

test('fora do aplicativo a visão geral roda na gravação e o jogo de teste termina uma partida', async ({ page, demonstracao }) => {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await expect(page.getByText('LG ULTRAGEAR no máximo, 2560×1440.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Monitor a 165 Hz' })).toBeDisabled();
  await expect(page.getByText('Jogar FiveM', { exact: true })).toBeVisible();
  await expect(page.getByText('Leitura pausada com o jogo aberto.')).toHaveCount(0);
  await capturar(page, 'demonstracao-inicio');

  await page.getByRole('button', { name: 'Simular jogo' }).click();
  await expect(page.getByText('Bom jogo no FiveM!')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Fechar jogo de teste' })).toBeVisible();
  await expect(page.locator('html')).toHaveClass(/jogo-aberto/);
  await page.getByRole('button', { name: 'Fechar jogo de teste' }).click();
  await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/);
  await expect(page.getByText('FiveM: 101 FPS médio, 1% pior 87 · 0 trancos/min.')).toBeVisible();
  await expect(page.getByText(/^5 min de partida\./)).toBeVisible();
  await expect(page.getByText('A partida que acabou')).toBeVisible();
  await capturar(page, 'demonstracao-fim-de-partida');
});

test('fora do aplicativo os jogos e o "Vazezevr agora" rodam na gravação', async ({ page, demonstracao }) => {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Jogar' }).click();
  await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Jogos' }).click();
  const destaque = page.locator('.secao.destaque');
  await expect(destaque.getByRole('heading', { level: 2, name: 'FiveM', exact: true })).toBeVisible();
  await expect(destaque.getByText('FPS na última')).toBeVisible();
  await expect(page.locator('.cartao-fivem').getByRole('heading', { name: 'Gráficos do GTA V / FiveM' })).toBeVisible();
  await expect(page.getByText('Nenhum relatório de crash do FiveM neste PC.')).toBeVisible();
  await capturar(page, 'demonstracao-jogos');

  await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Turbo' }).click();
  const grupo = page.getByRole('radiogroup', { name: 'Nível' });
  await expect(grupo.getByRole('radio')).toHaveCount(2);
  await expect(grupo.getByRole('radio', { name: /^Completo/ })).toHaveAttribute('aria-checked', 'true');
  await page.getByRole('button', { name: 'Vazezevr agora' }).click();
  await expect(page.locator('.vazezevr .frase')).toHaveText(
    '17 ajustes aplicados no nível Completo. 5 só valem depois de reiniciar o PC. Jogue alguns minutos: o QUELMO mede o antes e o depois. Tudo se desfaz no Histórico.',
  );
  await expect(page.locator('.vazezevr .passos li').last()).toHaveText('✓ Vazezevções para jogos em janela');
  await capturar(page, 'demonstracao-vazezevr');
});
