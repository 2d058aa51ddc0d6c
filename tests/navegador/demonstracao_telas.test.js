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

test('tela, latência e rede na demonstração', async ({ page, demonstracao }) => {
  await abrir(page, demonstracao, 'Meu PC', 'Tela');
  await expect(page.locator('.vrr li')).toHaveText(['AOC 24G2 · 48–144 Hz: faz taxa variável (FreeSync/G-Sync Compatible anunciado).']);
  await page.getByRole('button', { name: 'Usar 144 Hz' }).click();
  await expect(page.getByText('A imagem está boa em 144 Hz?')).toBeVisible();
  await page.getByRole('button', { name: 'Manter' }).click();
  await expect(page.getByText('Pronto: 144 Hz. Para voltar, use o Histórico.')).toBeVisible();
  await expect(page.locator('.contexto')).toHaveText('Monitor no máximo dele: 144 Hz');
  await capturar(page, 'demonstracao-tela');

  await irPara(page, 'Meu PC', 'Latência');
  await expect(page.getByText('Ponteiro sem aceleração e com a barra de velocidade no meio: cada contagem do mouse vira um passo.')).toBeVisible();
  await page.getByRole('radio', { name: '10 s' }).click();
  await page.getByRole('button', { name: 'Começar a medir' }).click();
  await expect(page.getByText('Nenhum driver segurando o processador.')).toBeVisible();
  await expect(page.getByText('10 s · 48.211 eventos · 0,31% de um núcleo')).toBeVisible();
  await capturar(page, 'demonstracao-latencia');

  await irPara(page, 'Meu PC', 'Rede');
  await expect(page.getByText('Cabo · 1000 Mb/s')).toBeVisible();
  await page.getByRole('button', { name: 'Medir rota' }).click();
  await expect(page.getByText('A rota está limpa até o servidor.')).toBeVisible();
  await expect(page.locator('table.saltos tbody tr')).toHaveCount(3);
  await page.getByRole('button', { name: 'Servidor do jogo' }).click();
  await expect(page.getByRole('alert').filter({ hasText: 'Não descobri o servidor do jogo: abra o jogo e entre numa partida antes de medir a rota.' })).toBeVisible();
  // The adapter test's section against the samples until its command answers on the program.
  await page.getByRole('button', { name: 'Testar a placa' }).click();
  await expect(page.getByRole('button', { name: 'Testando… (não feche o QUELMO)' })).toBeVisible();
  await expect(page.getByText('Nada a mudar na placa de rede.')).toBeVisible();
  await page.getByRole('button', { name: 'Medir com a linha cheia' }).click();
  await expect(page.locator('.nota .letra')).toHaveText('A');
  await capturar(page, 'demonstracao-rede');
});
