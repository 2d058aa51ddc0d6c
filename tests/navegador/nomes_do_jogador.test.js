// Names a player knows where the program used to show its own: the game's title, the monitor's name from
// its EDID, metrics and game settings in Portuguese, messages without a programmer's backticks, the
// compatibility report's note in Portuguese.
import { test, expect, capturar, pularApresentacao, invocar, irPara, TEM_ABRIR_JOGO } from './fixture.js';

const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });

async function abrir(page, quelmo, grupo, area) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, grupo, area);
}

test('a última partida e o seu diagnóstico têm o título do jogo, não o executável', async ({ page, quelmo }) => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
  test.setTimeout(300_000);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await quelmo.depressa(() =>
    expect.poll(async () => (await invocar(page, 'relatorio_da_ultima_partida'))?.janelas ?? 0, { timeout: 200_000 }).toBeGreaterThan(0),
  );
  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  await irPara(page, 'Prova', 'Prova');
  for (const titulo of ['Sua última partida', 'Por que seu jogo roda assim']) {
    const lado = secao(page, titulo).locator('.titulo-com-lado > .apoio');
    await expect(lado, titulo).toHaveText('Counter-Strike 2');
  }
  await capturar(page, 'nomes-partida-com-titulo');

  // The before/after of each game keeps the process in its measurements and shows the title.
  await irPara(page, 'Prova', 'Histórico');
  const jogos = page.locator('li.jogo');
  await expect(jogos.first()).toBeVisible();
  await expect(jogos.first().locator('span').first()).toHaveText('Counter-Strike 2');
  await expect(page.locator('main')).not.toContainText('cs2.exe');
  await jogos.first().scrollIntoViewIfNeeded();
  await capturar(page, 'nomes-historico-antes-e-depois');
});

test('o perfil de energia e o teto do driver de um jogo aparecem com o título dele', async ({ page, quelmo }) => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
  test.setTimeout(180_000);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  const parametros = { epp_bruto: 0, estacionamento: 'Windows', boost: 'Windows', autonomia: 'Windows', resposta: 'Windows', minimo: null, pcie: 'Windows', usb: 'Windows' };
  await invocar(page, 'energia_salvar_perfil_de_jogo', { executavel: 'FiveM_GTAProcess.exe', parametros });
  await irPara(page, 'Meu PC', 'Energia');
  const porJogo = page.locator('section.por-jogo');
  await expect(porJogo.locator('.perfis li')).toHaveText(['FiveMTirar']);
  await porJogo.scrollIntoViewIfNeeded();
  await capturar(page, 'nomes-energia-por-jogo');

  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await expect.poll(async () => (await invocar(page, 'jogo_aberto'))?.executavel ?? null, { timeout: 30_000 }).toBe('cs2.exe');
  await irPara(page, 'Jogar', 'Turbo');
  const driver = page.locator('.secao.driver');
  await driver.getByRole('radiogroup', { name: 'Limite de FPS' }).getByRole('radio', { name: '144' }).click();
  await driver.getByRole('button', { name: 'Limitar o jogo aberto' }).click();
  await expect(driver.getByText('Counter-Strike 2 · limitado a 144 FPS', { exact: true })).toBeVisible({ timeout: 30_000 });
  await expect(driver.locator('.mensagem')).toHaveText('Counter-Strike 2 limitado a 144 quadros por segundo, no perfil dele no driver. Vale na próxima vez que o jogo abrir.');
  await expect(driver).not.toContainText('cs2.exe');
  await driver.locator('.limite').scrollIntoViewIfNeeded();
  await capturar(page, 'nomes-teto-do-driver');
  await irPara(page, 'Prova', 'Histórico');
  await expect(page.getByText('Counter-Strike 2 limitado a 144 FPS (driver NVIDIA)', { exact: true })).toBeVisible();
});

test.describe('numa placa de 4 GB', () => {
  test.use({ modelo: 'desktop-4gb-144hz' });
  test('os ajustes caros do FiveM têm o nome e o valor do menu, não a chave do arquivo', async ({ page, quelmo }) => {
    await abrir(page, quelmo, 'Jogar', 'Jogos');
    await page.locator('.secao.todos .grade').getByRole('button').filter({ has: page.locator('.nome', { hasText: 'FiveM' }) }).click();
    const caros = page.locator('.cartao-fivem .perfis p.caro');
    await expect(caros.locator('strong')).toHaveText([
      'Suavização de serrilhado (MSAA): 4x',
      'Tesselação: muito alto',
      'Oclusão de ambiente: alto',
      'Qualidade das sombras: alto',
      'Qualidade dos reflexos: alto',
    ]);
    await expect(caros.first()).toHaveText('Suavização de serrilhado (MSAA): 4x (Gráficos → MSAA → Desligado): 30% a 50%');
    for (const t of await caros.allInnerTexts()) expect(t, 'chave do arquivo').not.toMatch(/ = |Tessellation|SSAO|ShadowQuality|ReflectionQuality/);
    await caros.first().scrollIntoViewIfNeeded();
    await capturar(page, 'nomes-fivem-ajustes-caros');
  });
});

test.describe('no monitor de 60 de 144 Hz', () => {
  test.use({ modelo: 'monitor-60-de-144hz', relogio: 1 });
  test('a troca de taxa fica no histórico com o nome do monitor que a Tela mostra', async ({ page, quelmo }) => {
    await abrir(page, quelmo, 'Meu PC', 'Tela');
    const monitor = page.locator('section.monitor').first();
    await expect(monitor).toContainText('LG ULTRAGEAR');
    await monitor.getByRole('button', { name: 'Usar 144 Hz' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Manter' }).click();
    await expect(page.getByRole('status').filter({ hasText: 'Pronto: 144 Hz.' })).toBeVisible();
    await irPara(page, 'Prova', 'Histórico');
    await expect(page.getByText('LG ULTRAGEAR em 144 Hz', { exact: true })).toBeVisible();
    await expect(page.locator('main')).not.toContainText('PnP genérico');
    await capturar(page, 'nomes-historico-monitor');
  });
});

test('o que falta medir e os ajustes do jogo aparecem com nomes em português', async ({ page, quelmo }) => {
  await abrir(page, quelmo, 'Prova', 'Prova');
  const disco = secao(page, 'O jogo está esperando o disco?');
  await disco.getByRole('button', { name: 'Conferir' }).click();
  await expect(disco.getByText('Não entrou na conta, por falta de medida: trancos por minuto.', { exact: true })).toBeVisible({ timeout: 60_000 });
  await capturar(page, 'nomes-disco');

  await irPara(page, 'Jogar', 'Jogos');
  await page.locator('.secao.todos .grade').getByRole('button').filter({ has: page.locator('.nome', { hasText: 'FiveM' }) }).click();
  const fivem = page.locator('.cartao-fivem');
  await fivem.getByRole('button', { name: /^Competitivo/ }).click();
  const previa = fivem.locator('.previa li');
  await expect(previa.filter({ hasText: 'Distância de detalhe: 1 → 0 · detalhe some mais perto' })).toHaveCount(1);
  await expect(previa.filter({ hasText: 'Profundidade de campo: ligado → desligado · fundo sempre nítido' })).toHaveCount(1);
  for (const t of await previa.allInnerTexts()) expect(t, 'chave do arquivo ou número com ponto').not.toMatch(/LodScale|DoF|\d\.\d|true|false/);
  await capturar(page, 'nomes-perfil-do-gta');
  await fivem.getByRole('button', { name: 'Aplicar este perfil' }).click();
  await expect(fivem.getByRole('status')).toContainText('Distância de detalhe: 1 → 0');
  await expect(fivem.getByRole('status')).not.toContainText('.000000');
});

test('recados do programa sem crases, com o nome que a pessoa deu', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  // Each refusal quotes what it was given; the names stand as they are.
  const casos = [
    ['medir_antes', { process: 'jogo-que-nao-existe', seconds: 5 }, 'Não encontrei nenhum processo com jogo-que-nao-existe no nome. Abra o jogo antes de medir.'],
    ['refazer_mudanca', { id: 'disable_gamedvr' }, / não está aplicado; use Vazezevr\.$/],
    ['revert_optimization', { id: 'ajuste-que-nao-existe' }, 'ajuste-que-nao-existe não é um ajuste do catálogo nem está no histórico de mudanças.'],
  ];
  for (const [comando, argumentos, esperado] of casos) {
    const erro = await invocar(page, comando, argumentos).then(
      (r) => `respondeu ${JSON.stringify(r)}`,
      (e) => String(e?.message ?? e),
    );
    expect(erro, comando).not.toContain('`');
    if (typeof esperado === 'string') expect(erro, comando).toContain(esperado);
    else expect(erro, comando).toMatch(esperado);
  }

  await irPara(page, 'Ajustes', 'Ajustes');
  const suporte = secao(page, 'Suporte e transparência');
  await suporte.getByRole('button', { name: 'Relatório de compatibilidade' }).click();
  const nota = suporte.locator('pre.texto');
  await expect(nota).toContainText('## Princípio do QUELMO');
  await expect(nota).toContainText('Um ajuste não deu certo só porque o comando rodou.');
  await expect(nota).not.toContainText('A tweak is not');
  // The note sits near the end of the report: shown where it is.
  await nota.evaluate((e) => {
    e.scrollIntoView({ block: 'end' });
    e.scrollTop = e.scrollHeight;
  });
  await capturar(page, 'nomes-relatorio-de-compatibilidade');
});
