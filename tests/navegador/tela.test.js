// The display screen on the real program over the 60-of-144 Hz monitor: the raise kept, reverted, or
// left to run out, a refusal in exclusive full screen, a change still waiting on reopen, a failed read.
import { test, expect, capturar, pularApresentacao, irPara, registrarComandos, responderNoLugar, pedidosEntregues } from './fixture.js';

test.use({ modelo: 'monitor-60-de-144hz' });

const monitor = (page) => page.locator('section.monitor').first();
const barra = (page) => page.getByRole('alertdialog');
const recado = (page, texto) => page.getByRole('status').filter({ hasText: texto });
const contexto = (page) => page.locator('.contexto');

async function abrirTela(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Tela');
  await expect(monitor(page).locator('.numero')).toHaveText('60');
}

test.describe('no relógio de verdade', () => {
  // The native deadline runs on the machine's clock: at its own pace there is time to answer.
  test.use({ relogio: 1 });

  test('"Usar 144 Hz" pergunta com a contagem; "Manter" deixa em 144 Hz e a casca acompanha', async ({ page, quelmo }) => {
    await abrirTela(page, quelmo);
    await expect(contexto(page)).toHaveText('Monitor em 60 Hz, aceita 144');
    await expect(monitor(page).locator('.medidor')).toHaveAttribute('title', '60 de 144 Hz');
    await expect(monitor(page).locator('.cheio')).toHaveAttribute('data-tom', 'atencao');
    await expect(page.getByRole('heading', { name: 'Taxa variável (VRR)' })).toBeVisible();
    await expect(page.locator('.vrr li')).toHaveCount(1);
    await capturar(page, 'tela-60-de-144');

    await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
    await expect(barra(page).getByText('A imagem está boa em 144 Hz?')).toBeVisible();
    await expect(barra(page).getByText(/^Sem resposta, volta para 60 Hz em \d+ s\.$/)).toBeVisible();
    await expect(monitor(page).getByRole('button', { name: 'Usar 144 Hz' })).toBeDisabled();
    await capturar(page, 'tela-confirmar-144');
    await barra(page).getByRole('button', { name: 'Manter' }).click();
    await expect(recado(page, 'Pronto: 144 Hz. Para voltar, use o Histórico.')).toBeVisible();
    await expect(barra(page)).toHaveCount(0);
    await expect(monitor(page).locator('.numero')).toHaveText('144');
    await expect(monitor(page).locator('.cheio')).toHaveAttribute('data-tom', 'ok');
    await expect(monitor(page).getByRole('button', { name: /^Usar / })).toHaveCount(0);
    await expect(contexto(page)).toHaveText('Monitor no máximo dele: 144 Hz');
    await capturar(page, 'tela-mantida-144');
  });

  test('"Voltar" devolve 60 Hz; sair e voltar com uma troca esperando mostra o aviso', async ({ page, quelmo }) => {
    await abrirTela(page, quelmo);
    await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
    await barra(page).getByRole('button', { name: 'Voltar' }).click();
    await expect(recado(page, 'Voltou para 60 Hz.')).toBeVisible();
    await expect(monitor(page).locator('.numero')).toHaveText('60');

    await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
    await expect(barra(page)).toBeVisible();
    await irPara(page, 'Meu PC', 'Energia');
    await irPara(page, 'Meu PC', 'Tela');
    await expect(
      recado(page, 'Uma troca de taxa estava esperando confirmação. Se você não confirmar, ela volta sozinha em segundos.'),
    ).toBeVisible();
    // The page does not know that change's token: no bar, the native side reverts it by itself.
    await expect(barra(page)).toHaveCount(0);
    await capturar(page, 'tela-troca-esperando');
  });
});

test.describe('no relógio que segue o de parede a ×10', () => {
  // The machine's revert races the page's paused clock: its 15 s go by in 1.5 s of the host's time.
  test.use({ relogio: 10 });

  test('sem resposta a contagem chega a 0, avisa e relê a lista 1,5 s depois', async ({ page, quelmo }) => {
    const chamadas = registrarComandos(page);
    await abrirTela(page, quelmo);
    await page.clock.install();
    await page.clock.pauseAt(new Date(Date.now() + 60_000));
    await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
    await expect(barra(page).getByText('Sem resposta, volta para 60 Hz em 15 s.')).toBeVisible();
    await page.clock.runFor(1000);
    await expect(barra(page).getByText('Sem resposta, volta para 60 Hz em 14 s.')).toBeVisible();
    await page.clock.runFor(14_000);
    await expect(recado(page, 'Sem confirmação: a tela voltou para 60 Hz.')).toBeVisible();
    await expect(barra(page)).toHaveCount(0);
    await capturar(page, 'tela-sem-confirmacao');
    const leituras = chamadas.filter((c) => c.nome === 'tela_diagnostico').length;
    // The machine's own deadline, on its fast clock, has passed by now.
    await page.waitForTimeout(2500);
    await page.clock.runFor(1400);
    await pedidosEntregues(page);
    expect(chamadas.filter((c) => c.nome === 'tela_diagnostico')).toHaveLength(leituras);
    await page.clock.runFor(100);
    await expect.poll(() => chamadas.filter((c) => c.nome === 'tela_diagnostico').length).toBe(leituras + 1);
    await expect(monitor(page).locator('.numero')).toHaveText('60');
    await expect(monitor(page).getByRole('button', { name: 'Usar 144 Hz' })).toBeEnabled();
  });
});

test('com um jogo em tela cheia exclusiva a troca é recusada com o texto do programa', async ({ page, quelmo }) => {
  await abrirTela(page, quelmo);
  quelmo.ferramenta('tela-cheia', 'sim');
  await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
  const erro = page.locator('.recado[data-tipo="erro"]');
  await expect(erro.locator('div')).toHaveText(/^Há um jogo em tela cheia exclusiva agora\. /);
  await expect(erro.locator('.ponto')).toHaveAttribute('data-tom', 'perigo');
  await expect(barra(page)).toHaveCount(0);
  await expect(monitor(page).getByRole('button', { name: 'Usar 144 Hz' })).toBeEnabled();
  await capturar(page, 'tela-tela-cheia');
});

test('uma leitura que falha mostra o texto e "Tentar de novo"; nomes com marcação ficam como texto', async ({ page, quelmo }) => {
  let falhar = true;
  await responderNoLugar(page, 'tela_diagnostico', () =>
    falhar
      ? { erro: 'Falha ao ler os monitores: <b>negado</b>' }
      : {
          ok: [
            {
              dispositivo: '\\\\.\\DISPLAY9', nome: '<img src=x onerror=alert(1)>', principal: true, atual: null, hz_maximo_aqui: 0,
              veredito: { estado: 'ModosIlegiveis' }, texto: 'Não deu para ler os modos deste monitor.',
            },
          ],
        },
  );
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Tela');
  const alerta = page.getByRole('alert').filter({ hasText: 'Não consegui ler os monitores.' });
  await expect(alerta.getByText('Falha ao ler os monitores: <b>negado</b>', { exact: true })).toBeVisible();
  await capturar(page, 'tela-leitura-falhou');
  falhar = false;
  await alerta.getByRole('button', { name: 'Tentar de novo' }).click();
  await expect(page.getByRole('heading', { level: 2, name: '<img src=x onerror=alert(1)>' })).toBeVisible();
  await expect(monitor(page).getByText('resolução não lida · principal')).toBeVisible();
  await expect(monitor(page).locator('.numero')).toHaveText('—');
  await expect(monitor(page).locator('.medidor')).toHaveCount(0);
  await expect(page.locator('.area-corpo img')).toHaveCount(0);
});
