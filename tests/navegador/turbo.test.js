// The Turbo panel over a simulated PC: no game, then cs2 measured and switched on, proved, switched
// off and offered again from its remembered recipe; a game closed under the screen.
import { test, expect, capturar, pularApresentacao, invocar, irPara, TEM_ABRIR_JOGO } from './fixture.js';

const turbo = (page) => page.locator('.secao.turbo');

async function abrirTurbo(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Jogar', 'Turbo');
}

// The shell learns of the game from the watcher; the panel reads the game the native side sees.
async function esperarOJogo(page) {
  await expect.poll(async () => (await invocar(page, 'turbo_painel')).jogo, { timeout: 60_000 }).not.toBeNull();
}

test('sem jogo pede o jogo; as seções na ordem da tela', async ({ page, quelmo }) => {
  await abrirTurbo(page, quelmo);
  await expect(turbo(page).getByRole('heading', { name: 'Abra o jogo e volte aqui' })).toBeVisible({ timeout: 20_000 });
  await expect(turbo(page).getByRole('button')).toHaveCount(0);
  for (const t of ['Frame Boost', 'Driver da placa de vídeo', 'Jogo liso'])
    await expect(page.getByRole('heading', { level: 2, name: t, exact: true })).toBeVisible();
  const titulos = await page.locator('.area-corpo h2').allTextContents();
  const ordem = ['Vazezevr agora', 'Abra o jogo e volte aqui', 'Frame Boost', 'Driver da placa de vídeo', 'Placa de vídeo', 'Jogo liso'];
  const posicoes = ordem.map((t) => titulos.indexOf(t));
  expect(posicoes.every((p) => p >= 0)).toBe(true);
  expect([...posicoes].sort((a, b) => a - b)).toEqual(posicoes);
  await turbo(page).scrollIntoViewIfNeeded();
  await capturar(page, 'turbo-sem-jogo');
});

test.describe('desktop-nvidia', () => {
  test.use({ modelo: 'desktop-nvidia' });

  test('com o cs2: medir e ligar, provar, desligar e ligar de novo pela receita lembrada', async ({ page, quelmo }) => {
    test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
    test.setTimeout(300_000);
    await page.goto(quelmo.endereco);
    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    await esperarOJogo(page);
    await abrirTurbo(page, quelmo);
    const painel = turbo(page);
    await expect(painel.getByRole('heading', { name: 'Counter-Strike 2' })).toBeVisible({ timeout: 20_000 });
    await expect(painel.getByRole('status')).toHaveText('Ainda sem receita para este jogo');
    // The measurement's line counts the program's seconds (followed in relogio_do_programa.test.js); its
    // clock is held at the page's pace while the picture is taken.
    quelmo.ferramenta('relogio', 'virtual:1');
    await painel.getByRole('button', { name: 'Medir e ligar' }).click();
    await expect(painel.getByRole('button', { name: 'Medindo…' })).toBeDisabled();
    await expect(painel.getByRole('status')).toHaveText(/^Medindo o jogo… [1-9] de 10 s\. Jogue normalmente\.$/);
    await expect(painel.getByRole('progressbar')).toBeVisible();
    await capturar(page, 'turbo-medindo');
    quelmo.ferramenta('relogio', 'virtual:10');
    await expect(painel.getByRole('button', { name: 'Desligar' })).toBeVisible({ timeout: 120_000 });
    await expect(painel.getByRole('heading', { name: 'O que o Turbo fez' })).toBeVisible();
    await expect(painel.getByRole('heading', { name: 'A receita' })).toBeVisible();
    await expect(painel.getByText('Quem segura o FPS')).toBeVisible();
    const estado = painel.getByRole('status');
    await expect(estado).toHaveText(/^(Turbo ligado|Provando \(automática\)… (jogue normalmente|\d+:\d\d de 5 min))$/);
    await painel.scrollIntoViewIfNeeded();
    await capturar(page, 'turbo-ligado');

    // A proof started by the Turbo itself is followed until it ends; then this screen's own.
    await quelmo.depressa(() => expect(estado).toHaveText('Turbo ligado', { timeout: 200_000 }));
    const provar = painel.getByRole('button', { name: /^Provar( de novo)?$/ });
    await expect(provar).toBeEnabled();
    await provar.click();
    await expect(estado).toHaveText(/^Provando… \d+:\d\d de 5 min$/, { timeout: 10_000 });
    await expect(painel.getByRole('button', { name: 'Provando…' })).toBeDisabled();
    await expect(painel.getByRole('button', { name: 'Desligar' })).toBeDisabled();
    await capturar(page, 'turbo-provando');
    const resultado = painel.locator('.resultado');
    await quelmo.depressa(() => expect(painel.getByRole('button', { name: 'Provar de novo' })).toBeEnabled({ timeout: 200_000 }));
    await expect(resultado.locator('.veredito strong')).toHaveText(
      /^(Ganhou|Piorou: o Turbo foi desfeito|Sem diferença que dê para separar|Sem comparação justa)$/,
    );
    await expect(resultado.getByText('Medido', { exact: true })).toBeVisible();
    await expect(resultado.getByText(/^FPS sem → com · /)).toBeVisible();
    const prova = (await invocar(page, 'turbo_painel')).prova;
    expect(prova).not.toBeNull();
    await resultado.scrollIntoViewIfNeeded();
    await capturar(page, 'turbo-provado');

    if (prova.desfecho !== 'Piorou') {
      await painel.getByRole('button', { name: 'Desligar' }).click();
      await expect(painel.getByRole('button', { name: 'Ligar o Turbo' })).toBeVisible({ timeout: 60_000 });
      expect((await invocar(page, 'turbo_painel')).ligado).toBe(false);
      await page.reload();
      await irPara(page, 'Jogar', 'Turbo');
      await expect(painel.getByRole('status')).toHaveText('Receita lembrada para este jogo', { timeout: 20_000 });
      await expect(painel.getByRole('button', { name: 'Ligar o Turbo' })).toHaveClass(/primario/);
      await expect(painel.getByRole('button', { name: 'Medir de novo' })).toBeEnabled();
      await expect(painel.getByRole('button', { name: 'Esquecer a receita deste jogo' })).toBeVisible();
      await capturar(page, 'turbo-receita-lembrada');
    }
  });

  // The recipe lifts the game clearly, so the automatic proof wins; what the other screens say after it
  // follows that proof.
  test('a prova automática: o que a atrapalharia espera e a barra anda; depois os Jogos e a Prova mostram a prova que ganhou', async ({ page, context, quelmo }) => {
    test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
    test.setTimeout(400_000);
    await context.grantPermissions(['clipboard-read', 'clipboard-write']);
    await page.goto(quelmo.endereco);
    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    for (const [campo, valor] of [['fps_pct', '15'], ['low_pct', '15'], ['ruido_pct', '0.5']])
      quelmo.ferramenta('quadros', 'cs2.exe', 'efeito_da_receita.' + campo, valor);
    await esperarOJogo(page);
    await abrirTurbo(page, quelmo);
    const painel = turbo(page);
    await painel.getByRole('button', { name: 'Medir e ligar' }).click();
    const estado = painel.getByRole('status');
    // The proof switches the recipe off and on between its rounds: the remembered recipe's buttons wait.
    await expect(painel.getByRole('button', { name: 'Ligar o Turbo' })).toBeVisible({ timeout: 120_000 });
    await expect(estado).toHaveText(/^Provando \(automática\)… \d+:\d\d de 5 min$/);
    for (const nome of ['Medir de novo', 'Ligar o Turbo', 'Esquecer a receita deste jogo'])
      await expect(painel.getByRole('button', { name: nome, exact: true }), nome).toBeDisabled();
    // The bar follows the program's own count of the proof, not a timer of this screen.
    const barra = painel.getByRole('progressbar');
    await expect.poll(async () => Number(await barra.getAttribute('aria-valuenow')), { timeout: 120_000 }).toBeGreaterThanOrEqual(40);
    await painel.scrollIntoViewIfNeeded();
    await capturar(page, 'turbo-prova-automatica');
    await quelmo.depressa(() => expect.poll(async () => (await invocar(page, 'turbo_painel')).provando, { timeout: 200_000 }).toBe(false));
    const prova = (await invocar(page, 'turbo_painel')).prova;
    expect(prova.desfecho).toBe('Ganhou');

    // Jogos: the game's Turbo card carries the proof's seal and the measured FPS.
    await irPara(page, 'Jogar', 'Jogos');
    const cartao = page.locator('.cartao-por-jogo.turbo');
    await expect(cartao.locator('.selo')).toHaveText('Provado: ganhou', { timeout: 20_000 });
    await expect(cartao.getByText(/ · \d+ FPS antes · medido em \d\d\/\d\d\/\d{4}$/)).toBeVisible();
    await cartao.scrollIntoViewIfNeeded();
    await capturar(page, 'jogos-turbo-provado');

    // Prova: the stored alternating proof is the Turbo's, and its result is what gets copied.
    await irPara(page, 'Prova', 'Prova');
    const secao = page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: 'Prova do Vazezevr', exact: true }) });
    await expect(secao.getByText('Medido', { exact: true })).toBeVisible({ timeout: 20_000 });
    await expect(secao.getByText(prova.leitura, { exact: true })).toBeVisible();
    await expect(secao.getByText(/Ainda não há prova alternada guardada/)).toHaveCount(0);
    // The proof's line names the game as the player knows it, not by its process.
    await expect(secao.getByText(/^Counter-Strike 2 · \d{2}\/\d{2}\/\d{4} · FPS \d+ → \d+/)).toBeVisible();
    await expect(secao).not.toContainText('cs2.exe');
    await secao.getByRole('button', { name: 'Copiar resultado para o Discord' }).click();
    await expect(secao.getByRole('status')).toHaveText('Copiado! Cole no Discord.');
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(await invocar(page, 'turbo_compartilhar'));
    await secao.scrollIntoViewIfNeeded();
    await capturar(page, 'prova-turbo-provado');
  });

  test('o jogo fecha debaixo da tela: "Medir e ligar" mostra a recusa e o painel fica', async ({ page, quelmo }) => {
    test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
    test.setTimeout(180_000);
    await page.goto(quelmo.endereco);
    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    await esperarOJogo(page);
    await abrirTurbo(page, quelmo);
    const painel = turbo(page);
    await expect(painel.getByRole('button', { name: 'Medir e ligar' })).toBeVisible({ timeout: 20_000 });
    quelmo.ferramenta('fechar-processo', 'cs2.exe');
    await expect.poll(async () => (await invocar(page, 'turbo_painel')).jogo, { timeout: 60_000 }).toBeNull();
    await painel.getByRole('button', { name: 'Medir e ligar' }).click();
    await expect(page.getByRole('alert').getByText('Abra o jogo primeiro: o Turbo mede o jogo aberto.', { exact: true })).toBeVisible({ timeout: 30_000 });
    await expect(painel.getByRole('heading', { name: 'Counter-Strike 2' })).toBeVisible();
    await expect(painel.getByRole('button', { name: 'Medir e ligar' })).toBeEnabled();
    await capturar(page, 'turbo-jogo-fechou');
  });
});

test('o Turbo na demonstração: sem jogo, depois com o FiveM, ligado e provando', async ({ page, demonstracao }) => {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await irPara(page, 'Jogar', 'Turbo');
  const painel = turbo(page);
  await expect(painel.getByRole('heading', { name: 'Abra o jogo e volte aqui' })).toBeVisible();
  await page.getByRole('button', { name: 'Simular jogo' }).click();
  await expect(painel.getByRole('heading', { name: 'FiveM' })).toBeVisible();
  // The recorded answer: the Turbo on, with its automatic proof started.
  await painel.getByRole('button', { name: 'Medir e ligar' }).click();
  await expect(painel.getByRole('status')).toHaveText('Provando (automática)… 0:00 de 5 min');
  await painel.scrollIntoViewIfNeeded();
  await capturar(page, 'demonstracao-turbo');
});
