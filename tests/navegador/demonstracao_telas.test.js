// The history, crosshair, colours and settings screens outside the application, on the samples.
import { test, expect, capturar, pularApresentacao, irPara } from './fixture.js';

async function abrir(page, demonstracao, grupo, area) {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await irPara(page, grupo, area);
}

test('histórico na demonstração: o exemplo da vistoria, "Refazer" e a lista das amostras', async ({ page, demonstracao }) => {
  await abrir(page, demonstracao, 'Prova', 'Histórico');
  await expect(page.getByText('1 ajuste foi mudado por fora — por uma atualização do Windows ou outro programa.')).toBeVisible();
  await expect(page.getByText('melhorou · FPS +6,2% · 1% pior +11,4%')).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Quando foi que piorou' })).toHaveCount(0);
  await expect(page.getByText('Não tem volta')).toBeVisible();
  await capturar(page, 'demonstracao-historico');
  await page.getByRole('button', { name: 'Refazer' }).click();
  await expect(page.getByText('Demonstração: refeito.')).toBeVisible();
  await page.getByRole('button', { name: 'Desfazer tudo' }).click();
  await page.getByRole('button', { name: 'Confirmar: desfazer 2' }).click();
  await expect(page.getByText('Tudo desfeito: histórico de mudanças.')).toBeVisible();
});

test('mira, cores e ajustes na demonstração', async ({ page, demonstracao }) => {
  await abrir(page, demonstracao, 'Jogar', 'Mira');
  await expect(page.locator('.cm .numero')).toHaveText('43,3');
  await expect(page.getByText('No arquivo do FiveM agora: posição 5 de 10. A mesma opção do menu do jogo; servidor que fixa o FOV vence.')).toBeVisible();
  await page.getByRole('button', { name: 'Mostrar no jogo' }).click();
  await expect(page.getByText('No jogo agora')).toBeVisible();
  await capturar(page, 'demonstracao-mira');

  await irPara(page, 'Jogar', 'Cores');
  await expect(page.getByText('Só com o FiveM aberto', { exact: true })).toBeVisible();
  await page.getByRole('radio', { name: 'Vivo' }).click();
  await page.getByRole('button', { name: 'Aplicar no monitor' }).click();
  await expect(page.getByText('Aplicado pelo driver NVIDIA. Fica até você voltar ao normal.')).toBeVisible();
  await capturar(page, 'demonstracao-cores');

  await irPara(page, 'Ajustes', 'Ajustes');
  await expect(page.getByText('É a mais nova')).toBeVisible();
  await expect(page.getByRole('heading', { name: /Smooth Motion/ })).toHaveCount(0);
  await expect(page.getByText(/^Tudo o que o QUELMO pode alterar \(1\)$/)).toBeVisible();
  await capturar(page, 'demonstracao-ajustes');
});
