// The history, crosshair, colours and settings screens outside the application, on the recorded answers.
import { test, expect, capturar, pularApresentacao, irPara } from './fixture.js';

async function abrir(page, demonstracao, grupo, area) {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await irPara(page, grupo, area);
}

test('histórico na demonstração: a vistoria e a lista gravadas', async ({ page, demonstracao }) => {
  await abrir(page, demonstracao, 'Prova', 'Histórico');
  await expect(page.getByText('Tudo o que o QUELMO aplicou continua como ele deixou (16 conferidos).')).toBeVisible();
  await expect(page.getByRole('heading', { name: '19 mudanças ativas, da mais nova à mais antiga' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Quando foi que piorou' })).toHaveCount(0);
  await capturar(page, 'demonstracao-historico');
  await page.getByRole('button', { name: 'Desfazer tudo' }).click();
  await page.getByRole('button', { name: 'Confirmar: desfazer 19' }).click();
  await expect(page.getByText(/^Tudo desfeito/)).toBeVisible();
});

test('mira, cores e ajustes na demonstração', async ({ page, demonstracao }) => {
  await abrir(page, demonstracao, 'Jogar', 'Mira');
  await expect(page.locator('.cm .numero')).toHaveText('43,3');
  await expect(page.getByText('No arquivo do FiveM agora: posição 5 de 10. A mesma opção do menu do jogo; servidor que fixa o FOV vence.')).toBeVisible();
  await page.getByRole('button', { name: 'Mostrar no jogo' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Abra o jogo primeiro: a mira fica no centro da janela dele.' })).toBeVisible();
  await capturar(page, 'demonstracao-mira');

  await irPara(page, 'Jogar', 'Cores');
  await expect(page.getByText('Só com o jogo aberto', { exact: true })).toBeVisible();
  await page.getByRole('radio', { name: 'Vivo' }).click();
  await page.getByRole('button', { name: 'Aplicar no monitor' }).click();
  await expect(page.getByText('Aplicado pelo driver NVIDIA. Fica até você voltar ao normal.')).toBeVisible();
  await capturar(page, 'demonstracao-cores');

  await irPara(page, 'Ajustes', 'Ajustes');
  await expect(page.getByRole('heading', { name: /Smooth Motion/ })).toHaveCount(0);
  await expect(page.getByText(/^Tudo o que o QUELMO pode alterar \(73\)$/)).toBeVisible();
  await capturar(page, 'demonstracao-ajustes');
});

test('tela, latência e rede na demonstração', async ({ page, demonstracao }) => {
  await abrir(page, demonstracao, 'Meu PC', 'Tela');
  await expect(page.locator('.vrr li')).toHaveText(['LG ULTRAGEAR · 48–165 Hz: provavelmente faz taxa variável (faixa larga no monitor).']);
  await capturar(page, 'demonstracao-tela');

  await irPara(page, 'Meu PC', 'Latência');
  await expect(page.getByText('Ponteiro sem aceleração e com a barra de velocidade no meio: cada contagem do mouse vira um passo.')).toBeVisible();
  await page.getByRole('radio', { name: '10 s' }).click();
  await page.getByRole('button', { name: 'Começar a medir' }).click();
  await expect(page.getByText(/^Driver de vídeo NVIDIA \(nvlddmkm.sys\) segurou o processador por até 1,46 ms/)).toBeVisible();
  await expect(page.getByText('10 s · 35.678 eventos · 1,70% de um núcleo')).toBeVisible();
  await capturar(page, 'demonstracao-latencia');

  await irPara(page, 'Meu PC', 'Rede');
  await expect(page.getByText('Cabo · 1000 Mb/s')).toBeVisible();
  await page.getByRole('button', { name: 'Medir rota' }).click();
  await expect(page.getByText('Rota limpa até o servidor: nenhum trecho perde pacote nem varia a ponto de se sentir no jogo.')).toBeVisible();
  await expect(page.locator('table.saltos tbody tr')).toHaveCount(9);
  await page.getByRole('button', { name: 'Servidor do jogo' }).click();
  await expect(page.getByRole('alert').filter({ hasText: 'Não descobri o servidor do jogo: abra o jogo e entre numa partida antes de medir a rota.' })).toBeVisible();
  await page.getByRole('button', { name: 'Testar a placa' }).click();
  await expect(page.getByRole('button', { name: 'Testando… (não feche o QUELMO)' })).toBeVisible();
  await expect(page.getByText('Nenhuma mudança melhorou o ping nesta placa: tudo voltou como estava.')).toBeVisible();
  await page.getByRole('button', { name: 'Medir com a linha cheia' }).click();
  await expect(page.getByText(/^Não deu para encher a linha \(sem conexão com o servidor de teste\)/)).toBeVisible();
  await capturar(page, 'demonstracao-rede');
});
