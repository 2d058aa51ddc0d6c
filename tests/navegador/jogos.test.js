// The games screen on the real program: the list, the featured game, covers without the network,
// the FiveM and Counter-Strike 2 cards, and a library of 400 games with hostile names.
import { mkdirSync, writeFileSync, readdirSync, existsSync, readFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { test, expect, capturar, capturarNasJanelas, pularApresentacao, pedidosEntregues } from './fixture.js';

const invocar = (page, nome, argumentos = {}) =>
  page.evaluate(([n, a]) => window.__QUELMO_INTERNOS__.invocar(n, a), [nome, argumentos]);

// The commands the page sends, in order, as the http host receives them.
function registrarComandos(page) {
  const nomes = [];
  page.on('request', (r) => {
    const m = r.url().match(/\/__quelmo\/invocar\/([^/?]+)/);
    if (m) nomes.push(decodeURIComponent(m[1]));
  });
  return nomes;
}

// Requests the page made to anywhere but 127.0.0.1 that were not cut.
function registrarSaidas(page) {
  const saidas = [];
  page.on('requestfinished', (r) => {
    if (new URL(r.url()).hostname !== '127.0.0.1' && !r.url().startsWith('data:')) saidas.push(r.url());
  });
  return saidas;
}

async function abrirJogos(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irParaJogos(page);
}

async function irParaJogos(page) {
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Jogar' }).click();
  await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Jogos' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Jogos' })).toBeVisible();
}

const CAMINHO_DO_CS2 = 'D:\\SteamLibrary\\steamapps\\common\\Counter-Strike Global Offensive\\game\\bin\\win64\\cs2.exe';
const grade = (page) => page.locator('.secao.todos .grade');
const cartao = (page, nome) => grade(page).getByRole('button').filter({ has: page.locator('.nome', { hasText: nome }) });
const destaque = (page) => page.locator('.secao.destaque');

test('lista o que está instalado, destaca o primeiro sem medida, capas sem rede e "Jogar" chega na casca', async ({ page, quelmo }) => {
  const saidas = registrarSaidas(page);
  await abrirJogos(page, quelmo);
  const instalados = await invocar(page, 'jogos_instalados');
  expect(instalados.length).toBeGreaterThan(2);
  await expect(grade(page).locator('.nome')).toHaveText(instalados.map((j) => j.nome));
  await expect(page.getByRole('radio', { name: `Todos (${instalados.length})` })).toBeVisible();
  await expect(page.getByRole('radio', { name: 'Medidos (0)' })).toBeVisible();
  await expect(destaque(page).getByRole('heading', { name: instalados[0].nome })).toBeVisible();
  await expect(destaque(page).getByText('Ainda não medi este jogo. Jogue uma partida com o QUELMO aberto e os números aparecem aqui.')).toBeVisible();

  // The store's art is cut here: CS2 ends in its cached cover or the local drawing, GTA V in its initials.
  const cs2 = cartao(page, 'Counter-Strike 2');
  await expect(cs2.locator('img')).toHaveAttribute('src', /^(data:image\/jpeg;base64,|\/capas\/counterstrike2\.svg$)/);
  await expect(cartao(page, 'Grand Theft Auto V').locator('.iniciais')).toHaveText('GT');
  await capturar(page, 'jogos-inicio');
  expect(saidas).toEqual([]);

  await cs2.click();
  await expect(cs2).toHaveClass(/ativo/);
  await destaque(page).getByRole('button', { name: 'Jogar' }).click();
  await expect(page.getByText(/^Abrindo o Counter-Strike 2/)).toBeVisible();
  // The simulated PC records what the shell handed to the system, and the game it started.
  const maquina = () => JSON.parse(readFileSync(join(quelmo.pc, 'maquina.json'), 'utf8'));
  await expect.poll(() => maquina().aberturas_do_explorer).toContain('steam://rungameid/730');
  await expect.poll(() => maquina().processos.some((p) => p.nome.toLowerCase() === 'cs2.exe')).toBe(true);
  await capturar(page, 'jogos-jogar');
});

test('depois de uma partida de CS2 o jogo vem em destaque, medido, e a busca acha só ele', async ({ page, quelmo }) => {
  test.setTimeout(240_000);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await quelmo.depressa(() => expect.poll(async () => (await invocar(page, 'biblioteca_de_jogos')).length, { timeout: 150_000 }).toBeGreaterThan(0));
  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  quelmo.ferramenta('relogio', 'virtual:1');

  await irParaJogos(page);
  await expect(destaque(page).getByRole('heading', { name: 'Counter-Strike 2' })).toBeVisible();
  await expect(destaque(page).getByText('FPS na última')).toBeVisible();
  await expect(destaque(page).getByText('Partidas medidas')).toBeVisible();
  await expect(cartao(page, 'Counter-Strike 2').getByText('Medido')).toBeVisible();
  await expect(page.getByRole('radio', { name: 'Medidos (1)' })).toBeVisible();
  await capturar(page, 'jogos-medido');

  await page.getByRole('searchbox', { name: 'Buscar jogo' }).fill('counter');
  await expect(grade(page).getByRole('button')).toHaveCount(1);
  await page.getByRole('searchbox', { name: 'Buscar jogo' }).fill('nada assim');
  await expect(page.getByText('Nenhum jogo com esse filtro.')).toBeVisible();
  await page.getByRole('searchbox', { name: 'Buscar jogo' }).fill('');
  await page.getByRole('radio', { name: 'Medidos (1)' }).click();
  await expect(grade(page).getByRole('button')).toHaveCount(1);
  await capturar(page, 'jogos-filtro');
});

test('uma falha de jogos_instalados vira o estado de erro com o texto como veio', async ({ page, quelmo }) => {
  await page.route('**/__quelmo/invocar/jogos_instalados', (r) =>
    r.fulfill({ contentType: 'application/json', body: JSON.stringify({ erro: '<b>disco</b> sumiu' }) }),
  );
  await abrirJogos(page, quelmo);
  const alerta = page.getByRole('alert');
  await expect(alerta.getByText('Não consegui ler seus jogos.')).toBeVisible();
  await expect(alerta.getByText('<b>disco</b> sumiu', { exact: true })).toBeVisible();
  await expect(alerta.locator('b')).toHaveCount(0);
  await expect(page.locator('.secao.todos')).toHaveCount(0);
  await capturar(page, 'jogos-erro');
});

// A FiveM with something in two of its caches.
function encherCacheDoFivem(quelmo) {
  const app = join(quelmo.pc, 'disco', 'C', 'Users', 'jogador', 'AppData', 'Local', 'FiveM', 'FiveM.app', 'data');
  for (const [pasta, tamanho] of [['server-cache-priv', 3_000_000], ['game-storage', 200_000]]) {
    mkdirSync(join(app, pasta), { recursive: true });
    writeFileSync(join(app, pasta, 'bloco.bin'), Buffer.alloc(tamanho, 1));
  }
  return join(app, 'server-cache-priv');
}

// While a game runs there is nothing to start: the featured game says it is the one open, and no other
// game offers "Jogar", as on the home covers.
test('com o FiveM aberto, nenhum destaque oferece "Jogar" e o do FiveM diz que está aberto', async ({ page, quelmo }) => {
  await abrirJogos(page, quelmo);
  await cartao(page, 'FiveM').click();
  await expect(destaque(page).getByRole('button', { name: 'Jogar' })).toBeVisible();
  quelmo.ferramenta('abrir-jogo', 'FiveM_GTAProcess.exe');
  await expect(page.getByText('FiveM aberto · interface pausada para não pesar no jogo')).toBeVisible({ timeout: 30_000 });
  await expect(destaque(page).getByRole('status').filter({ hasText: 'Aberto agora' })).toBeVisible();
  await expect(destaque(page).getByRole('button', { name: 'Jogar' })).toHaveCount(0);
  await capturarNasJanelas(page, 'jogos-fivem-aberto', () => page.locator('.rolagem').evaluate((e) => e.scrollTo(0, 0)));
  await cartao(page, 'Counter-Strike 2').click();
  await expect(destaque(page).getByRole('heading', { name: 'Counter-Strike 2' })).toBeVisible();
  await expect(destaque(page).getByRole('button', { name: 'Jogar' })).toHaveCount(0);
  await expect(destaque(page).getByText('Aberto agora')).toHaveCount(0);
  quelmo.ferramenta('fechar-processo', 'FiveM_GTAProcess.exe');
  await expect(destaque(page).getByRole('button', { name: 'Jogar' })).toBeVisible({ timeout: 30_000 });
});

test('cartão do FiveM: limpar pede confirmação, o jogo aberto bloqueia, e os perfis de gráficos', async ({ page, quelmo }) => {
  test.setTimeout(180_000);
  const pasta = encherCacheDoFivem(quelmo);
  const comandos = registrarComandos(page);
  await abrirJogos(page, quelmo);
  await cartao(page, 'FiveM').click();
  const fivem = page.locator('.cartao-fivem');
  await expect(fivem.getByRole('heading', { name: 'FiveM', exact: true })).toBeVisible();
  const linha = fivem.locator('li').filter({ hasText: 'Cache dos servidores ·' });
  await expect(linha.getByRole('button', { name: 'Limpar' })).toBeEnabled();
  await expect(fivem.locator('li').filter({ hasText: 'Perfil do jogo e sessão da Rockstar' }).getByText('protegido')).toBeVisible();
  await capturar(page, 'fivem-cartao');

  // Declined: nothing is called.
  let pergunta = null;
  page.once('dialog', (d) => ((pergunta = d.message()), d.dismiss()));
  await linha.getByRole('button', { name: 'Limpar' }).click();
  await expect.poll(() => pergunta).toMatch(/^Apagar Cache dos servidores \(.+\)\? Na primeira vez/);
  expect(comandos).not.toContain('clean_fivem');
  expect(readdirSync(pasta)).toEqual(['bloco.bin']);

  // Accepted: emptied on the disk, and the three reads run again.
  const leituras = comandos.filter((c) => c === 'analyze_fivem').length;
  page.once('dialog', (d) => d.accept());
  await linha.getByRole('button', { name: 'Limpar' }).click();
  await expect(linha.getByRole('button', { name: 'Limpar' })).toHaveCount(0);
  expect(existsSync(pasta) ? readdirSync(pasta) : []).toEqual([]);
  // The reads after the clean may still be on their way when the row has changed.
  const quantas = (nome) => comandos.filter((c) => c === nome).length;
  await expect.poll(() => quantas('analyze_fivem')).toBe(leituras + 1);
  await expect.poll(() => quantas('crashes_do_jogo')).toBeGreaterThanOrEqual(2);
  await expect.poll(() => quantas('analyze_citizenfx')).toBeGreaterThanOrEqual(2);
  await capturar(page, 'fivem-limpo');

  // With FiveM open every "Limpar" is off.
  encherCacheDoFivem(quelmo);
  quelmo.ferramenta('abrir-jogo', 'FiveM.exe');
  await cartao(page, 'Counter-Strike 2').click();
  await cartao(page, 'FiveM').click();
  await expect(fivem.getByText('Feche o FiveM para limpar: com ele aberto os arquivos estão em uso.')).toBeVisible();
  const botoes = fivem.getByRole('button', { name: 'Limpar' });
  await expect(botoes.first()).toBeVisible();
  for (const b of await botoes.all()) await expect(b).toBeDisabled();
  await capturar(page, 'fivem-aberto');
  quelmo.ferramenta('fechar-processo', 'FiveM.exe');

  // Graphics profiles: preview, refusal with the game open, then applied and in the history.
  await expect(fivem.getByRole('heading', { name: 'Gráficos do GTA V / FiveM' })).toBeVisible();
  await fivem.getByRole('button', { name: /^Sem teto/ }).click();
  await expect(fivem.getByRole('button', { name: /^Sem teto/ })).toHaveAttribute('aria-pressed', 'true');
  await expect(fivem.locator('.previa li').first()).toContainText('→');
  quelmo.ferramenta('abrir-jogo', 'GTA5.exe');
  await fivem.getByRole('button', { name: 'Aplicar este perfil' }).click();
  await expect(fivem.getByText(/^O jogo está aberto\. Feche-o antes: /)).toBeVisible();
  await expect(fivem.getByRole('button', { name: 'Aplicar este perfil' })).toBeVisible();
  await capturar(page, 'fivem-perfil-recusado');
  quelmo.ferramenta('fechar-processo', 'GTA5.exe');
  await expect.poll(async () => (await invocar(page, 'jogo_aberto')) === null).toBe(true);
  await fivem.getByRole('button', { name: 'Aplicar este perfil' }).click();
  await expect(fivem.getByText(/^Aplicado: .+\. Vale ao abrir o jogo de novo; desfaz pelo Histórico\.$/)).toBeVisible();
  await expect(fivem.getByRole('button', { name: 'Aplicar este perfil' })).toHaveCount(0);
  const historico = JSON.stringify(await invocar(page, 'historico_de_mudancas'));
  expect(historico).toContain('config_jogo_sem_teto');
  await capturar(page, 'fivem-perfil-aplicado');
});

// A post as the game sends it to the integration's address, with the token of the file it read.
function postarComoOCs2(porta, token, partida) {
  const corpo = JSON.stringify({
    provider: { name: 'Counter-Strike: Global Offensive', appid: 730, version: 14041, steamid: '76561198000000001', timestamp: Math.floor(Date.now() / 1000) },
    map: { mode: 'competitive', name: partida.mapa, phase: 'live', round: partida.rodada },
    round: { phase: 'live' },
    player: { steamid: '76561198000000001', name: 'jogador', activity: 'playing', team: 'CT', state: { health: 100, armor: 100 } },
    auth: { token },
  });
  return new Promise((resolve, reject) => {
    const r = request(
      { host: '127.0.0.1', port: porta, path: '/cs2', method: 'POST', headers: { 'Content-Type': 'application/json', 'User-Agent': 'Valve/Steam HTTP Client 1.0 (730)' } },
      (res) => (res.resume(), resolve(res.statusCode)),
    );
    r.on('error', reject);
    r.end(corpo);
  });
}

test('cartão do CS2: ligar grava a configuração, o jogo conta o momento, e a leitura para quando o cartão sai', async ({ page, quelmo }) => {
  test.setTimeout(180_000);
  const comandos = registrarComandos(page);
  // The page's timers run on a clock the test can move ahead (it flows on its own until then).
  await page.clock.install();
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await expect.poll(() => invocar(page, 'cs2_painel').then((p) => p.ouvindo), { timeout: 30_000, intervals: [500] }).toBe(true);
  await irParaJogos(page);
  await cartao(page, 'Counter-Strike 2').click();
  const chave = page.getByRole('switch', { name: 'Integração oficial do CS2' });
  await expect(chave).toHaveAttribute('aria-checked', 'false');
  await capturar(page, 'cs2-desligado');
  await chave.click();
  await expect(chave).toHaveAttribute('aria-checked', 'true');
  await expect(page.getByText('Ligada. Feche e abra o CS2 para valer.')).toBeVisible();
  const cfg = join(quelmo.pc, 'disco', 'D', 'SteamLibrary', 'steamapps', 'common', 'Counter-Strike Global Offensive', 'game', 'csgo', 'cfg');
  expect(readdirSync(cfg)).toContain('gamestate_integration_quelmo.cfg');
  const arquivo = readFileSync(join(cfg, 'gamestate_integration_quelmo.cfg'), 'utf8');
  expect(arquivo).toContain(`"uri"       "http://127.0.0.1:${quelmo.portaDoCs2}/cs2"`);
  await capturar(page, 'cs2-ligado');

  quelmo.ferramenta('abrir-jogo', 'cs2.exe', '--caminho', CAMINHO_DO_CS2);
  const token = arquivo.match(/"token" "([0-9a-f]+)"/)[1];
  expect(await postarComoOCs2(quelmo.portaDoCs2, token, { mapa: 'de_mirage', rodada: 7 })).toBe(200);
  const status = page.locator('.cartao-cs2 .status');
  // The state is kept only briefly after a post: it is read while it is fresh.
  await expect(status).toHaveText(/^Rodada valendo, você vivo · Mirage · rodada \d+$/);
  await capturar(page, 'cs2-momento');
  quelmo.ferramenta('fechar-processo', 'cs2.exe');

  // Reopened later, without the game.
  await page.getByRole('navigation', { name: 'Áreas de Jogar' }).getByRole('button', { name: 'Turbo' }).click();
  await expect.poll(() => invocar(page, 'cs2_painel').then((p) => p.estado), { timeout: 60_000, intervals: [2000] }).toBeNull();
  await irParaJogos(page);
  await cartao(page, 'Counter-Strike 2').click();
  await expect(page.getByText('Ligada. Esperando o CS2 abrir.')).toBeVisible();
  await capturar(page, 'cs2-esperando');

  await cartao(page, 'Grand Theft Auto V').click();
  await expect(chave).toHaveCount(0);
  const antes = comandos.filter((c) => c === 'cs2_painel').length;
  // Two of the card's reading periods go by on the page's clock: not one reading once it is gone.
  await page.clock.runFor(7000);
  await pedidosEntregues(page);
  expect(comandos.filter((c) => c === 'cs2_painel').length).toBe(antes);
});

test('os cartões mostram como veio o erro de uma rota que responde {"erro": …}', async ({ page, quelmo }) => {
  encherCacheDoFivem(quelmo);
  const erro = (texto) => (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ erro: texto }) });
  await page.route('**/__quelmo/invocar/clean_fivem', erro('<b>sem</b> acesso à pasta'));
  await page.route('**/__quelmo/invocar/preview_game_profile', erro('arquivo <i>travado</i>'));
  await page.route('**/__quelmo/invocar/cs2_ligar', erro('Não achei o <u>CS2</u>.'));
  await abrirJogos(page, quelmo);

  await cartao(page, 'FiveM').click();
  const fivem = page.locator('.cartao-fivem');
  page.once('dialog', (d) => d.accept());
  await fivem.locator('li').filter({ hasText: 'Cache dos servidores ·' }).getByRole('button', { name: 'Limpar' }).click();
  await expect(fivem.getByText('<b>sem</b> acesso à pasta', { exact: true })).toBeVisible();
  await fivem.getByRole('button', { name: /^Competitivo/ }).click();
  await expect(fivem.getByText('arquivo <i>travado</i>', { exact: true })).toBeVisible();
  await expect(fivem.getByRole('button', { name: 'Aplicar este perfil' })).toHaveCount(0);
  await expect(fivem.locator('b, i')).toHaveCount(0);
  await capturar(page, 'fivem-erros');

  await cartao(page, 'Counter-Strike 2').click();
  const chave = page.getByRole('switch', { name: 'Integração oficial do CS2' });
  await chave.click();
  await expect(page.locator('.cartao-cs2 .erro')).toHaveText('Não achei o <u>CS2</u>.');
  await expect(chave).toHaveAttribute('aria-checked', 'false');
  await expect(page.locator('.cartao-cs2 u')).toHaveCount(0);
  await capturar(page, 'cs2-erro');
});

test.describe('biblioteca grande', () => {
  test.use({ modelo: 'biblioteca-grande' });

  test('400 jogos, dois num HD, nomes com marcação como texto, e a fila de capas para quando a tela sai', async ({ page, quelmo }) => {
    const comandos = registrarComandos(page);
    let respondidas = 0;
    page.on('requestfinished', (r) => /\/__quelmo\/invocar\/capa_do_jogo/.test(r.url()) && ++respondidas);
    page.on('requestfailed', (r) => /\/__quelmo\/invocar\/capa_do_jogo/.test(r.url()) && ++respondidas);
    let dialogo = false;
    page.on('dialog', (d) => ((dialogo = true), d.dismiss()));
    await abrirJogos(page, quelmo);
    await expect(page.getByRole('radio', { name: 'Todos (400)' })).toBeVisible();
    const hd = page.locator('.secao.hd');
    await expect(hd.getByText('2 jogos estão num HD mecânico')).toBeVisible();
    await expect(hd.getByText(/^Café com Pão Mecânico · disco E:( \(.+\))?$/)).toBeVisible();
    await expect(hd.getByText(/^Última Jornada HD · disco E:( \(.+\))?$/)).toBeVisible();
    await expect(hd.getByText(/^HD demora a carregar e dá tranco quando o cenário muda\./)).toBeVisible();

    for (const nome of ['<img src=x onerror=alert(1)>', 'Jogo "Aspas" & Cia']) {
      await expect(grade(page).locator('.nome').getByText(nome, { exact: true })).toHaveCount(1);
    }
    const longo = await grade(page).locator('.nome').evaluateAll((ns) => ns.map((n) => n.textContent).find((t) => t.length === 150));
    expect(longo).toBeTruthy();
    await expect(page.locator('img[src="x"]')).toHaveCount(0);
    await cartao(page, '<img src=x onerror=alert(1)>').click();
    await expect(destaque(page).getByRole('heading', { name: '<img src=x onerror=alert(1)>', exact: true })).toBeVisible();
    await expect(page.locator('img[src="x"]')).toHaveCount(0);
    await capturar(page, 'biblioteca-grande');

    // Mid-queue, "Prova" takes the screen away: no more cover requests.
    await expect.poll(() => comandos.filter((c) => c === 'capa_do_jogo').length).toBeGreaterThan(3);
    await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Prova' }).click();
    await page.getByRole('navigation', { name: 'Áreas de Prova' }).getByRole('button', { name: 'Prova' }).click();
    await expect(page.getByRole('heading', { level: 1, name: 'Prova' })).toBeVisible();
    // The covers are asked one at a time: once the last asked has its answer, the queue has had its
    // chance to ask again.
    await expect.poll(() => respondidas === comandos.filter((c) => c === 'capa_do_jogo').length).toBe(true);
    await pedidosEntregues(page);
    const pedidas = comandos.filter((c) => c === 'capa_do_jogo').length;
    expect(pedidas).toBeLessThan(360);
    await pedidosEntregues(page);
    expect(comandos.filter((c) => c === 'capa_do_jogo').length).toBe(pedidas);
    expect(dialogo).toBe(false);
  });
});

test('cartão do Turbo no jogo: sem receita ainda, e a escolha de atraso fica ao reabrir', async ({ page, quelmo }) => {
  await abrirJogos(page, quelmo);
  await cartao(page, 'Counter-Strike 2').click();
  const turbo = page.locator('.cartao-por-jogo.turbo');
  await expect(turbo.getByRole('heading', { name: 'Turbo neste jogo' })).toBeVisible({ timeout: 20_000 });
  await expect(turbo.getByText(/^Ainda sem receita: /)).toBeVisible();
  // A competitive game starts on the lower delay; the other choice is what must survive.
  const antes = (await invocar(page, 'turbo_do_jogo', { nome: 'Counter-Strike 2', menor: null })).menor_atraso;
  const outra = antes ? 'Mais FPS' : 'Menor atraso';
  await expect(turbo.getByRole('radio', { name: antes ? 'Menor atraso' : 'Mais FPS' })).toHaveAttribute('aria-checked', 'true');
  await turbo.getByRole('radio', { name: outra }).click();
  await expect(turbo.getByRole('radio', { name: outra })).toHaveAttribute('aria-checked', 'true');
  expect((await invocar(page, 'turbo_do_jogo', { nome: 'Counter-Strike 2', menor: null })).menor_atraso).toBe(!antes);
  await capturar(page, 'jogos-turbo-escolha');
  await page.reload();
  await irParaJogos(page);
  await cartao(page, 'Counter-Strike 2').click();
  await expect(turbo.getByRole('radio', { name: outra })).toHaveAttribute('aria-checked', 'true', { timeout: 20_000 });
  await expect(turbo.getByText(/^Ainda sem receita: /)).toBeVisible();
});
