// The network screen on the real program: the Wi-Fi card with a network name full of markup and
// quotes, the route test to the default target, the game's server without a game, the history re-read.
import { test, expect, capturar, capturarNasJanelas, pularApresentacao, invocar, irPara, registrarComandos } from './fixture.js';

test.use({ modelo: 'notebook' });

// 27 bytes: a network name holds at most 32.
const SSID = '<b>Casa</b> "5G" & <i>x</i>';
const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });

test('o Wi-Fi com o nome como veio, a rota medida e o servidor do jogo sem jogo; o histórico relido depois de cada', async ({ page, quelmo }) => {
  quelmo.ferramenta('rede', 'wifi-nome-com-marcacao');
  const chamadas = registrarComandos(page);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Rede');
  const ligacao = secao(page, 'Sua ligação');
  await expect(ligacao.locator('.manchete')).toHaveText(new RegExp(`^Wi-Fi “${SSID.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}”, sinal (forte|bom|fraco|muito fraco)$`));
  await expect(ligacao.locator('.barras span')).toHaveCount(4);
  await expect(ligacao.getByText(/^\d+%$/)).toBeVisible();
  await expect(ligacao.locator('b, i')).toHaveCount(0);
  await capturar(page, 'rede-wifi');

  const rota = secao(page, 'Onde está o problema');
  await expect(rota.getByRole('textbox', { name: 'Endereço ou nome para medir' })).toHaveValue('1.1.1.1');
  const historicos = () => chamadas.filter((c) => c.nome === 'rede_historico').length;
  await expect.poll(historicos).toBe(1);
  await rota.getByRole('button', { name: 'Medir rota' }).click();
  await expect(rota.locator('.veredito').or(rota.getByRole('alert'))).toBeVisible({ timeout: 60_000 });
  expect(chamadas.find((c) => c.nome === 'rede_rota').argumentos).toEqual({ destino: '1.1.1.1' });
  if (await rota.locator('.veredito').count()) await expect(rota.locator('table.saltos th')).toHaveText(['#', 'Trecho', 'Quem', 'Tempo', 'Variação', 'Perda']);
  await expect.poll(historicos).toBe(2);
  await capturar(page, 'rede-rota');

  await rota.getByRole('button', { name: 'Servidor do jogo' }).click();
  await expect(rota.getByRole('alert')).toHaveText(/^Não descobri o servidor do jogo: /, { timeout: 60_000 });
  await expect.poll(historicos).toBe(3);
  await expect(secao(page, 'Quando piora')).toBeVisible();

  await rota.getByRole('textbox', { name: 'Endereço ou nome para medir' }).fill('   ');
  await expect(rota.getByRole('button', { name: 'Medir rota' })).toBeDisabled();
  await capturar(page, 'rede-servidor-do-jogo');
});

test('quem usa e a linha cheia mostram o rótulo de medindo e depois o resultado; a lista do FiveM vai como digitada e volta depois de recarregar', async ({ page, quelmo }) => {
  const chamadas = registrarComandos(page);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Rede');

  const quem = secao(page, 'Quem está usando a internet');
  await quem.getByRole('button', { name: 'Ver quem está usando' }).click();
  await expect(quem.getByRole('button', { name: 'Olhar de novo' }).or(quem.getByRole('alert'))).toBeVisible({ timeout: 60_000 });
  if (!(await quem.getByRole('alert').count())) await expect(quem.locator('p').nth(1)).not.toBeEmpty();

  const fila = secao(page, 'Com a internet ocupada');
  await fila.getByRole('button', { name: 'Medir com a linha cheia' }).click();
  await expect(fila.getByRole('button', { name: 'Medindo… (uns 20 s)' })).toBeVisible();
  await expect(fila.locator('.ladrilho').first().or(fila.getByRole('alert'))).toBeVisible({ timeout: 90_000 });
  if (!(await fila.getByRole('alert').count())) await expect(fila.locator('.ladrilho > .apoio:first-child')).toHaveText(['Parado', 'Baixando', 'Enviando']);
  await capturar(page, 'rede-testes');

  const fivem = secao(page, 'Servidores do FiveM');
  const lista = fivem.getByRole('textbox', { name: 'Servidores do FiveM' });
  await expect(fivem.getByRole('button', { name: 'Medir os servidores' })).toBeDisabled();
  await lista.fill('127.0.0.1:30120\n\n<b>x</b>');
  await fivem.getByRole('button', { name: 'Medir os servidores' }).click();
  await expect(fivem.locator('.servidores li').first().or(fivem.getByRole('alert'))).toBeVisible({ timeout: 60_000 });
  expect(chamadas.find((c) => c.nome === 'fivem_servidores_ping').argumentos).toEqual({ entradas: ['127.0.0.1:30120', '', '<b>x</b>'] });
  await expect(fivem.locator('b')).toHaveCount(0);
  await capturar(page, 'rede-fivem');
  await page.reload();
  await irPara(page, 'Meu PC', 'Rede');
  await expect(secao(page, 'Servidores do FiveM').getByRole('textbox', { name: 'Servidores do FiveM' })).toHaveValue('127.0.0.1:30120\n\n<b>x</b>');
});

const ajuda = (page, qual) => page.locator(`.ajuda[data-ajuda="${qual}"]`);

test('com administrador a banda liga, mostra as linhas do resultado e relê o painel; a varredura e a prioridade seguem as respostas', async ({ page, quelmo }) => {
  const chamadas = registrarComandos(page);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Rede');
  const banda = ajuda(page, 'banda');
  const interruptor = banda.getByRole('switch', { name: 'Segurar a banda do segundo plano' });
  await expect(interruptor).toBeEnabled();
  await expect(interruptor).toHaveAttribute('aria-checked', 'false');
  const paineis = () => chamadas.filter((c) => c.nome === 'banda_painel').length;
  const antes = paineis();
  await interruptor.click();
  await expect(banda.locator('.resultado').first().or(banda.locator('.erro'))).toBeVisible({ timeout: 30_000 });
  await expect.poll(paineis).toBeGreaterThan(antes);
  if (await banda.locator('.resultado').count()) await expect(interruptor).toHaveAttribute('aria-checked', 'true');
  await capturar(page, 'rede-banda-ligada');

  for (const [qual, nome, comando] of [['varredura', 'Wi-Fi sem procurar redes', 'rede_varredura_wifi_ligar'], ['prioridade', 'Jogo com prioridade na rede', 'rede_prioridade_ligar']]) {
    const s = ajuda(page, qual).getByRole('switch', { name: nome });
    await expect(s).toBeEnabled();
    await s.click();
    await expect.poll(() => chamadas.some((c) => c.nome === comando)).toBe(true);
    await expect(s.and(page.locator('[aria-checked="true"]')).or(ajuda(page, qual).locator('.erro'))).toBeVisible();
  }
});

// The notebook's cable card already sits where the test would leave it: the real answer says so.
test('o teste da placa no cabo dá a frase do comando e oferece testar de novo', async ({ page, quelmo }) => {
  test.setTimeout(240_000);
  quelmo.ferramenta('rede', 'cabo-1000');
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Rede');
  const placa = secao(page, 'Testar a placa de rede');
  await placa.getByRole('button', { name: 'Testar a placa' }).click();
  await expect(placa.getByRole('button', { name: 'Testar de novo' })).toBeEnabled({ timeout: 200_000 });
  await expect(placa.getByRole('alert')).toHaveCount(0);
  await expect(placa.getByText('Esta placa já está como o teste deixaria, ou o driver não mostra essas opções. Nada a mudar.', { exact: true })).toBeVisible();
  await placa.scrollIntoViewIfNeeded();
  await capturar(page, 'rede-placa-testada');
});

test.describe('sem administrador', () => {
  test.use({ modelo: 'desktop-gamer-sem-admin' });

  test('a banda fica desligada com o impedimento e "Abrir como administrador"', async ({ page, quelmo }) => {
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    await irPara(page, 'Meu PC', 'Rede');
    const banda = ajuda(page, 'banda');
    await expect(banda.getByRole('button', { name: 'Abrir como administrador' })).toBeVisible();
    await expect(banda.locator('.estado')).not.toBeEmpty();
    await expect(banda.getByRole('switch', { name: 'Segurar a banda do segundo plano' })).toBeDisabled();
    await capturar(page, 'rede-banda-sem-admin');
  });
});

// What the adapter test keeps goes to the history "com desfazer": each one comes back from there.
test.describe('no desktop', () => {
  test.use({ modelo: 'desktop-gamer' });

  test('o teste da placa guarda o que baixou a variação, e o histórico desfaz cada um', async ({ page, quelmo }) => {
    test.setTimeout(300_000);
    // This card's driver: with EEE off the ping's spread falls to a third, well past the noise.
    quelmo.ferramenta('registro', 'HKLM\\SIMULADO\\Placas\\Ethernet\\Efeito', '*EEE', 'REG_SZ', '0|0.3|1');
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    await irPara(page, 'Meu PC', 'Rede');
    const placa = secao(page, 'Testar a placa de rede');
    await placa.getByRole('button', { name: 'Testar a placa' }).click();
    await quelmo.depressa(() => expect(placa.getByRole('button', { name: 'Testar de novo' })).toBeEnabled({ timeout: 240_000 }));
    await expect(placa.locator('p').filter({ has: page.getByText('Ethernet de economia (EEE)', { exact: true }) })).toContainText('Ficou:');
    // The text above the button calls each option by the name its result line gives it.
    const explicacao = (await placa.locator('p.apoio').first().textContent()).toLowerCase();
    const tentadas = await placa.locator('p.tentativa strong').allTextContents();
    expect(tentadas.length).toBeGreaterThan(0);
    for (const nome of tentadas) expect(explicacao, nome).toContain(nome.toLowerCase());
    await placa.scrollIntoViewIfNeeded();
    await capturar(page, 'rede-placa-guardou');
    await capturarNasJanelas(page, 'rede-placa-nomes', () => placa.scrollIntoViewIfNeeded());

    const daPlaca = async () => (await invocar(page, 'historico_de_mudancas')).mudancas.filter((e) => e.id.startsWith('placa_prova:'));
    const guardados = await daPlaca();
    expect(guardados.map((e) => e.id)).toContain('placa_prova:EEE');
    await irPara(page, 'Prova', 'Histórico');
    for (const e of guardados) {
      const linha = page.locator('.linha-do-tempo > li').filter({ has: page.getByText(e.nome, { exact: true }) });
      await linha.getByRole('button', { name: 'Desfazer' }).click();
      await expect(page.getByRole('status').filter({ hasText: `${e.nome}: voltou ao que era.` })).toBeVisible({ timeout: 60_000 });
      await expect(page.getByText(/Falha ao reverter/)).toHaveCount(0);
    }
    expect(await daPlaca()).toEqual([]);
    await capturar(page, 'historico-placa-desfeita');
  });
});
