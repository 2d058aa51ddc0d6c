// The display screen on the real program over the 60-of-144 Hz monitor: the raise kept, reverted, or
// left to run out, a refusal in exclusive full screen, a change still waiting on reopen, a failed read.
import { test, expect, capturar, pularApresentacao, irPara, registrarComandos, responderNoLugar, invocar } from './fixture.js';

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
    // The monitor runs at 144 Hz while the question waits: the card says so and offers nothing more.
    await expect(monitor(page).locator('.numero')).toHaveText('144');
    await expect(monitor(page).getByRole('button', { name: /^Usar / })).toHaveCount(0);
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

test.describe('num PC cujo relógio corre mais que o do navegador', () => {
  // The machine keeps the deadline on its own clock: here up to ten times the browser's pace.

  test('a contagem é a do programa: a barra some quando a troca volta e a tela é relida', async ({ page, quelmo }) => {
    const chamadas = registrarComandos(page);
    await abrirTela(page, quelmo);
    await page.evaluate(() => {
      window.__linhas = [];
      new MutationObserver(() => {
        const t = document.querySelector('#linha-da-troca')?.textContent;
        if (t && window.__linhas.at(-1) !== t) window.__linhas.push(t);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
    await expect(barra(page)).toBeVisible();
    // The reading under the question has come.
    await expect(monitor(page).locator('.numero')).toHaveText('144');
    const leituras = chamadas.filter((c) => c.nome === 'tela_diagnostico').length;
    await expect.poll(() => invocar(page, 'tela_troca_pendente'), { timeout: 30_000 }).toBe(false);
    // Gone from the machine, gone from the page: no second more of "Manter" than the program gives.
    await expect(barra(page)).toHaveCount(0, { timeout: 2000 });
    await expect(recado(page, 'Sem confirmação: a tela voltou para 60 Hz.')).toBeVisible();
    await expect.poll(() => chamadas.filter((c) => c.nome === 'tela_diagnostico').length).toBe(leituras + 1);
    await expect(monitor(page).locator('.numero')).toHaveText('60');
    await expect(monitor(page).getByRole('button', { name: 'Usar 144 Hz' })).toBeEnabled();
    const segundos = (await page.evaluate(() => window.__linhas)).map((l) => Number(l.match(/em (\d+) s\.$/)?.[1]));
    expect(segundos[0]).toBe(15);
    expect(segundos.length).toBeGreaterThan(1);
    for (let i = 1; i < segundos.length; i++) expect(segundos[i]).toBeLessThan(segundos[i - 1]);
    await capturar(page, 'tela-sem-confirmacao');
  });

  test('"Manter" com segundos ainda na barra é aceito, pois eles são os da máquina', async ({ page, quelmo }) => {
    await abrirTela(page, quelmo);
    // A pace at which the machine's 15 s go by in under 4 s of the browser's.
    quelmo.ferramenta('relogio', 'virtual:4');
    await monitor(page).getByRole('button', { name: 'Usar 144 Hz' }).click();
    await expect(barra(page).getByText(/^Sem resposta, volta para 60 Hz em [1-8] s\.$/)).toBeVisible({ timeout: 10_000 });
    await barra(page).getByRole('button', { name: 'Manter' }).click();
    await expect(recado(page, 'Pronto: 144 Hz. Para voltar, use o Histórico.')).toBeVisible();
    await expect(monitor(page).locator('.numero')).toHaveText('144');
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
