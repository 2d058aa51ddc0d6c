// Each screen shows what the last command that changed its subject left: the monitor's mode after
// Windows changed it, the Turbo switched on elsewhere with its proof, the rate under the confirmation,
// System Protection switched on by the program, game power after the product plan, a start-up entry
// switched off. Every picture at 1366×768 and 1920×1080.
import { test, expect, capturar, pularApresentacao, irPara, invocar, fecharOBalaoQuandoAtrapalhar, TEM_ABRIR_JOGO } from './fixture.js';

const TAMANHOS = [
  [1366, 768],
  [1920, 1080],
];

async function capturarNosDois(page, nome, alvo = null) {
  for (const [largura, altura] of TAMANHOS) {
    await page.setViewportSize({ width: largura, height: altura });
    if (alvo) await alvo.scrollIntoViewIfNeeded();
    await capturar(page, `${nome}-${largura}`);
  }
}

async function abrir(page, quelmo) {
  await fecharOBalaoQuandoAtrapalhar(page);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
}

const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });

test.describe('desktop-nvidia: 2560×1440 a 165 Hz', () => {
  test.use({ modelo: 'desktop-nvidia' });

  test('Início: o monitor mostra o modo que o Windows deixou, ao voltar para o console e ao voltar para o Início', async ({ page, quelmo }) => {
    await abrir(page, quelmo);
    const bloco = page.locator('section.bloco.monitor');
    const hz = bloco.locator('.hz .numero');
    await expect(hz).toHaveText('165', { timeout: 30_000 });
    await expect(bloco.locator('.apoio')).toHaveText(/ no máximo, 2560×1440\.$/);

    // The player changes the mode in Windows' settings and comes back to the console.
    expect(quelmo.ferramenta('tela', 'trocar-modo')).toMatch(/: 1920x1080 a 60 Hz$/m);
    await page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.dispatchEvent(new Event('focus'));
    });
    await expect(hz).toHaveText('60');
    await expect(bloco.locator('.apoio')).toHaveText(/ aguenta 165 Hz\.$/);
    await expect(bloco.getByRole('button', { name: 'Usar 165 Hz' })).toBeVisible();
    await capturarNosDois(page, 'em-dia-inicio-60-hz', bloco);

    // Changed again while the console looks elsewhere: the home reads it when it shows.
    expect(quelmo.ferramenta('tela', 'trocar-modo')).toMatch(/: 1920x1080 a 100 Hz$/m);
    await irPara(page, 'Meu PC', 'Energia');
    await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Jogar' }).click();
    await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Visão geral' }).click();
    await expect(hz).toHaveText('100');
  });
});

test.describe('desktop-nvidia com o cs2', () => {
  test.use({ modelo: 'desktop-nvidia' });

  test('Turbo: ligado fora desta tela, a prova automática aparece e tudo que a atrapalharia espera', async ({ page, quelmo }) => {
    test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
    test.setTimeout(180_000);
    await abrir(page, quelmo);
    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    await expect.poll(async () => (await invocar(page, 'turbo_painel')).jogo, { timeout: 60_000 }).not.toBeNull();
    await irPara(page, 'Jogar', 'Turbo');
    const painel = page.locator('.secao.turbo');
    const estado = painel.getByRole('status');
    await expect(estado).toHaveText('Ainda sem receita para este jogo', { timeout: 30_000 });
    // The play button's way, or another window: the Turbo is switched on without this screen.
    const ligado = await invocar(page, 'turbo_ligar', { lembrado: false });
    expect(ligado.provando).toBe(true);
    await expect(estado).toHaveText(/^Provando \(automática\)… /, { timeout: 30_000 });
    const botoes = painel.locator('.cabeca .acoes button');
    await expect(botoes.first()).toBeVisible();
    for (const b of await botoes.all()) await expect(b).toBeDisabled();
    // Another choice of what matters more would forget the recipe under measurement.
    for (const nome of ['Mais FPS', 'Menor atraso']) await expect(painel.getByRole('radio', { name: nome }), nome).toBeDisabled();
    await expect(painel.getByRole('button', { name: 'Provando…' })).toBeDisabled();
    await capturarNosDois(page, 'em-dia-turbo-prova-automatica', painel);
  });
});

test.describe('monitor a 60 de 144 Hz', () => {
  test.use({ modelo: 'monitor-60-de-144hz', relogio: 1 });

  test('Tela: enquanto a pergunta espera, o cartão e a casca dizem a taxa nova; "Voltar" devolve a de antes', async ({ page, quelmo }) => {
    await abrir(page, quelmo);
    await irPara(page, 'Meu PC', 'Tela');
    const monitor = page.locator('section.monitor').first();
    await expect(monitor.locator('.numero')).toHaveText('60');
    await monitor.getByRole('button', { name: 'Usar 144 Hz' }).click();
    const barra = page.getByRole('alertdialog');
    await expect(barra.getByText('A imagem está boa em 144 Hz?')).toBeVisible();
    await expect(monitor.locator('.numero')).toHaveText('144');
    await expect(monitor.locator('.medidor')).toHaveAttribute('title', '144 de 144 Hz');
    await expect(page.locator('.contexto')).toHaveText('Monitor no máximo dele: 144 Hz');
    await capturarNosDois(page, 'em-dia-tela-perguntando');
    await barra.getByRole('button', { name: 'Voltar' }).click();
    await expect(monitor.locator('.numero')).toHaveText('60');
    await expect(page.locator('.contexto')).toHaveText('Monitor em 60 Hz, aceita 144');
  });
});

test('Sistema › Restauração: com a Proteção do Sistema ligada pelo programa, "Criar agora" cria o primeiro ponto', async ({ page, quelmo }) => {
  await abrir(page, quelmo);
  await irPara(page, 'Meu PC', 'Sistema');
  const aba = () => page.getByRole('tablist', { name: 'Partes do Sistema' }).getByRole('tab', { name: 'Restauração', exact: true });
  const linha = page.locator('.ponto-de-restauracao');
  const criar = linha.getByRole('button', { name: 'Criar agora' });
  await aba().click();
  await expect(linha).toContainText('a Proteção do Sistema está desligada', { timeout: 60_000 });
  await expect(criar).toBeDisabled();

  expect(await invocar(page, 'enable_system_protection')).toBe('Proteção do Sistema ativada em C:. Agora dá para criar pontos de restauração.');
  await irPara(page, 'Meu PC', 'Energia');
  await irPara(page, 'Meu PC', 'Sistema');
  await aba().click();
  await expect(linha).toContainText('A Proteção do Sistema está ligada, mas ainda não há ponto de restauração neste PC. Crie o primeiro agora.', { timeout: 60_000 });
  await expect(criar).toBeEnabled();
  await capturarNosDois(page, 'em-dia-restauracao-ligada');
  await criar.click();
  await expect(page.getByRole('status').filter({ hasText: 'Ponto de restauração criado (1 no total).' })).toBeVisible({ timeout: 60_000 });
  await expect(linha).toContainText('1 ponto(s) de restauração disponível(is).');
  await expect(page.locator('.lista.pontos li')).toHaveCount(1);
  await expect(page.locator('.lista.pontos li').first()).toContainText('QUELMO - ponto manual');
});

test('Energia: depois do plano QUELMO, "só durante o jogo" diz que nada muda, sem falar de bateria num desktop', async ({ page, quelmo }) => {
  test.setTimeout(180_000);
  await abrir(page, quelmo);
  await irPara(page, 'Meu PC', 'Energia');
  const jogo = secao(page, 'Energia só durante o jogo');
  const texto = jogo.locator('p.apoio').first();
  await expect(texto).toHaveText(/^Preferência de energia do processador: \d+ → 0 \(desempenho total\) só com o jogo aberto\./, { timeout: 60_000 });
  const plano = secao(page, 'Plano de energia QUELMO');
  await plano.getByRole('button', { name: 'Aplicar' }).click();
  await expect(plano.getByText('Ativo e do jeito que o QUELMO deixou.', { exact: true })).toBeVisible({ timeout: 60_000 });
  // The plan leaves the processor at full response plugged in, and a desktop has no battery.
  await expect(texto).toHaveText('Nada a mudar no plano ativo durante o jogo.');
  await expect(jogo).not.toContainText('bateria');
  expect((await invocar(page, 'energia_de_jogo')).o_que_muda).toBeNull();
  await capturarNosDois(page, 'em-dia-energia-de-jogo', jogo);

  // Undone, the preview is back.
  await plano.getByRole('button', { name: 'Desfazer' }).click();
  await expect(texto).toHaveText(/^Preferência de energia do processador: \d+ → 0 /, { timeout: 60_000 });
});

test.describe('manutencao', () => {
  test.use({ modelo: 'manutencao' });

  test('Sistema › Inicialização: desligado não diz mais "pode desligar"; ligado de novo, diz', async ({ page, quelmo }) => {
    await abrir(page, quelmo);
    await irPara(page, 'Meu PC', 'Sistema');
    await page.getByRole('tablist', { name: 'Partes do Sistema' }).getByRole('tab', { name: 'Inicialização', exact: true }).click();
    const entradas = page.locator('li.entrada');
    await expect(entradas.first()).toBeVisible({ timeout: 60_000 });
    const opcional = entradas.filter({ has: page.locator('.corpo .apoio', { hasText: /^pode desligar/ }) }).filter({ has: page.locator('[role="switch"][aria-checked="true"]') }).first();
    const nome = await opcional.locator('strong').textContent();
    const exato = new RegExp('^' + nome.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
    const entrada = entradas.filter({ has: page.locator('strong', { hasText: exato }) });
    const chave = entrada.getByRole('switch');
    await chave.click();
    await expect(chave).toHaveAttribute('aria-checked', 'false', { timeout: 60_000 });
    await expect(entrada.locator('.corpo .apoio')).toHaveText(/^desligado/);
    await capturarNosDois(page, 'em-dia-inicializacao-desligada', entrada);
    await chave.click();
    await expect(chave).toHaveAttribute('aria-checked', 'true', { timeout: 60_000 });
    await expect(entrada.locator('.corpo .apoio')).toHaveText(/^pode desligar/);
  });
});
