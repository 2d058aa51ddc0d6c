// The crosshair screen on the real program, its window's commands answered natively.
import { test, expect, capturar, capturarNasJanelas, pularApresentacao, registrarComandos, irPara, TEM_ABRIR_JOGO, pedidosEntregues, fecharOBalaoQuandoAtrapalhar } from './fixture.js';

async function abrirMira(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Jogar', 'Mira');
}

test('arrastar o tamanho de 10 a 20 guarda cada valor e manda um mira_atualizar com 20', async ({ page, quelmo }) => {
  await page.addInitScript(() => {
    window.__guardados = [];
    const original = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'quelmo-mira') window.__guardados.push(JSON.parse(v).tamanho);
      return original.call(this, k, v);
    };
  });
  const chamadas = registrarComandos(page);
  await abrirMira(page, quelmo);
  await expect(page.getByText('Só na prévia')).toBeVisible();
  const tamanho = page.getByRole('slider', { name: /^Tamanho/ });
  await expect(tamanho).toHaveValue('10');
  // The page's clock stands still from here on; only runFor moves it.
  await page.clock.install();
  await page.clock.pauseAt(new Date(Date.now() + 60_000));
  await tamanho.evaluate((el) => {
    for (let v = 11; v <= 20; v++) {
      el.value = String(v);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  const atualizacoes = () => chamadas.filter((c) => c.nome === 'mira_atualizar');
  await page.clock.runFor(119);
  await pedidosEntregues(page);
  expect(atualizacoes()).toHaveLength(0);
  await page.clock.runFor(1);
  await expect.poll(() => atualizacoes().length).toBe(1);
  expect(atualizacoes()[0].argumentos.mira.tamanho).toBe(20);
  expect(await page.evaluate(() => window.__guardados)).toEqual([11, 12, 13, 14, 15, 16, 17, 18, 19, 20]);
  await page.clock.runFor(1000);
  await pedidosEntregues(page);
  expect(atualizacoes()).toHaveLength(1);
  await capturar(page, 'mira-tamanho-20');

  // Leaving the screen right after a change sends that change at once, with the clock still.
  await tamanho.fill('12');
  await irPara(page, 'Jogar', 'Cores');
  await expect.poll(() => atualizacoes().map((c) => c.argumentos.mira.tamanho)).toEqual([20, 12]);
});

test('sem jogo, o texto do comando; no FiveM, "CONFIRMAR:" pede "Ligar mesmo assim", que manda confirmado e abre a janela', async ({ page, quelmo }) => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
  test.setTimeout(120_000);
  const chamadas = registrarComandos(page);
  await abrirMira(page, quelmo);
  await page.getByRole('button', { name: 'Mostrar no jogo' }).click();
  await expect(page.getByText('Abra o jogo primeiro: a mira fica no centro da janela dele.', { exact: true })).toBeVisible();
  await expect(page.getByRole('button', { name: 'Ligar mesmo assim' })).toHaveCount(0);
  await capturar(page, 'mira-sem-jogo');

  // FiveM's servers may forbid a window over the game: the native side asks first.
  quelmo.ferramenta('abrir-jogo', 'FiveM_GTAProcess.exe');
  await expect.poll(async () => (await page.evaluate(() => window.__QUELMO_INTERNOS__.invocar('jogo_aberto', {})))?.nome ?? null, { timeout: 60_000 }).toBe('FiveM');
  await page.getByRole('button', { name: 'Mostrar no jogo' }).click();
  await expect(page.getByText(/^Alguns servidores de RP proíbem janela por cima do jogo/)).toBeVisible({ timeout: 20_000 });
  await capturar(page, 'mira-confirmar');
  await page.getByRole('button', { name: 'Ligar mesmo assim' }).click();
  await expect(page.getByText('Mira ligada. Ela some quando o jogo sai da frente.')).toBeVisible({ timeout: 20_000 });
  await expect(page.getByText('No jogo agora')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Tirar do jogo' })).toBeVisible();
  expect(chamadas.filter((c) => c.nome === 'mira_ligar').map((c) => c.argumentos.confirmado)).toEqual([false, false, true]);
  expect((await page.evaluate(() => window.__QUELMO_INTERNOS__.invocar('mira_estado', {}))).ligada).toBe(true);
  await capturar(page, 'mira-ligada');
  await page.getByRole('button', { name: 'Tirar do jogo' }).click();
  await expect(page.getByRole('button', { name: 'Mostrar no jogo' })).toBeVisible({ timeout: 20_000 });
  expect((await page.evaluate(() => window.__QUELMO_INTERNOS__.invocar('mira_estado', {}))).ligada).toBe(false);
});

test('sensibilidade, estilo, cor e o cartão do FiveM sobre os arquivos do PC simulado', async ({ page, quelmo }) => {
  await abrirMira(page, quelmo);
  await expect(page.locator('.cm .numero')).toHaveText('43,3');
  await page.getByLabel('DPI do mouse').fill('0');
  await expect(page.locator('.cm .numero')).toHaveText('—');
  await page.getByLabel('DPI do mouse').fill('1600');
  await expect(page.locator('.cm .numero')).toHaveText('21,6');
  // The sensitivity reads with a decimal comma and takes one typed.
  const sens = page.getByLabel('Sensibilidade no CS2');
  await expect(sens).toHaveValue('1,2');
  await sens.fill('2,4');
  await expect(page.locator('.cm .numero')).toHaveText('10,8');
  await sens.fill('1.2');
  await expect(page.locator('.cm .numero')).toHaveText('21,6');

  await page.getByRole('button', { name: 'Círculo' }).click();
  await expect(page.getByRole('button', { name: 'Círculo' })).toHaveAttribute('aria-pressed', 'true');
  await page.getByRole('button', { name: 'Cor #7cff4f' }).click();
  await expect(page.locator('.previa circle').last()).toHaveAttribute('stroke', '#7cff4f');
  await page.getByLabel('Outra cor').evaluate((el) => {
    el.value = '#123456';
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await expect(page.locator('.amostra.outra')).toHaveClass(/atual/);
  await expect(page.locator('.amostra.atual')).toHaveCount(1);
  await page.getByRole('radio', { name: 'Noite' }).click();

  const fivem = page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: 'FiveM', exact: true }) });
  await expect(fivem.getByText('Contador de FPS do jogo (cl_drawfps)').or(fivem.getByText('Não consegui ler a configuração do FiveM.'))).toBeVisible();
  await capturar(page, 'mira-tela');
  await fivem.scrollIntoViewIfNeeded();
  await capturar(page, 'mira-fivem');
  // What was edited is there on the next visit.
  await irPara(page, 'Jogar', 'Cores');
  await irPara(page, 'Jogar', 'Mira');
  await expect(page.getByRole('button', { name: 'Círculo' })).toHaveAttribute('aria-pressed', 'true');
});

// The line under the slider changes by one digit: the press on "Gravar no FiveM" says what it did, with
// FiveM closed (written now) and open (written when it closes).
test('"Gravar no FiveM" diz o que gravou, e com o FiveM aberto que grava quando ele fechar', async ({ page, quelmo }) => {
  await fecharOBalaoQuandoAtrapalhar(page);
  await abrirMira(page, quelmo);
  const fivem = page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: 'FiveM', exact: true }) });
  const fov = fivem.getByRole('slider', { name: /^Campo de visão em primeira pessoa/ });
  const recado = fivem.getByRole('status');
  const escolher = (v) => fov.evaluate((el, v) => {
    el.value = String(v);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, v);
  await expect(fov).toHaveValue('5');
  await escolher(7);
  await fivem.getByRole('button', { name: 'Gravar no FiveM' }).click();
  await expect(recado).toHaveText('Gravado: posição 7 de 10 no arquivo do FiveM. Vale na próxima vez que o jogo abrir.');
  await expect(fivem.getByText('No arquivo do FiveM agora: posição 7 de 10.', { exact: false })).toBeVisible();
  await fivem.scrollIntoViewIfNeeded();
  await capturarNasJanelas(page, 'mira-fivem-gravado', () => fivem.scrollIntoViewIfNeeded());

  quelmo.ferramenta('abrir-jogo', 'FiveM_GTAProcess.exe');
  await expect(page.getByText('FiveM aberto · interface pausada para não pesar no jogo')).toBeVisible({ timeout: 30_000 });
  await escolher(3);
  await fivem.getByRole('button', { name: 'Gravar no FiveM' }).click();
  await expect(recado).toHaveText(/^Guardado: o FiveM está aberto/);
  await expect(fivem.getByText('Grava a posição 3 quando o FiveM fechar.')).toBeVisible();
  await capturarNasJanelas(page, 'mira-fivem-guardado', () => fivem.scrollIntoViewIfNeeded());
});
