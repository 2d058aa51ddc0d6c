// The console shell on the real program: navigation, notices, the first look, the ask box, the
// tray mood and the page's own faults in the log.
import { test, expect, capturar, pularApresentacao } from './fixture.js';

async function abrir(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
}

test('cada área mostra nome e pergunta; um grupo volta para a última área aberta nele', async ({ page, quelmo }) => {
  await abrir(page, quelmo);
  const trilho = page.getByRole('navigation', { name: 'Grupos' });
  const abas = (grupo) => page.getByRole('navigation', { name: 'Áreas de ' + grupo });
  const casos = [
    ['Meu PC', 'Tela', 'Meu monitor está certo?'],
    ['Meu PC', 'Energia', 'Meu processador está no máximo?'],
    ['Meu PC', 'Rede', 'Por que meu ping pula?'],
    ['Meu PC', 'Latência', 'Por que o jogo parece atrasado?'],
    ['Meu PC', 'Sistema', 'O Windows está atrapalhando?'],
    ['Prova', 'Prova', 'Funcionou mesmo?'],
    ['Prova', 'Histórico', 'O que foi mudado?'],
    ['Jogar', 'Jogos', 'E no meu jogo?'],
    ['Jogar', 'Turbo', 'Me dá mais FPS'],
    ['Jogar', 'Mira', 'Mira na tela, sensibilidade e FiveM'],
    ['Jogar', 'Cores', 'Cores do monitor, por jogo'],
  ];
  for (const [grupo, area, pergunta] of casos) {
    await trilho.getByRole('button', { name: grupo }).click();
    await abas(grupo).getByRole('button', { name: area }).click();
    await expect(page.getByRole('heading', { level: 1, name: area })).toBeVisible();
    await expect(page.getByRole('main').getByText(pergunta, { exact: true })).toBeVisible();
  }
  await trilho.getByRole('button', { name: 'Ajustes' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Ajustes' })).toBeVisible();

  await trilho.getByRole('button', { name: 'Meu PC' }).click();
  await abas('Meu PC').getByRole('button', { name: 'Latência' }).click();
  await trilho.getByRole('button', { name: 'Jogar' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Cores' })).toBeVisible();
  await trilho.getByRole('button', { name: 'Meu PC' }).click();
  await expect(page.getByRole('heading', { level: 1, name: 'Latência' })).toBeVisible();
  await capturar(page, 'casca-latencia');
});

// The pill under the tabs slides by its transform alone and lands on the open tab: a transition of its
// width laid the bar out and repainted it on every frame of the slide, while the new screen was built.
test('a pílula das abas desliza só pelo transform e para sobre a aba aberta', async ({ page, quelmo }) => {
  await abrir(page, quelmo);
  const trilho = page.getByRole('navigation', { name: 'Grupos' });
  const pilula = page.locator('nav.abas .pilula');
  const caixas = (aba) =>
    page.evaluate((nome) => {
      const nav = document.querySelector('nav.abas');
      const b = [...nav.querySelectorAll('button')].find((x) => x.textContent.trim() === nome).getBoundingClientRect();
      const p = nav.querySelector('.pilula');
      return {
        aba: { x: b.x, largura: b.width },
        pilula: { x: p.getBoundingClientRect().x, largura: p.getBoundingClientRect().width, propria: p.offsetWidth },
        correndo: p.getAnimations().map((a) => a.transitionProperty ?? a.animationName),
      };
    }, aba);
  const pousar = () => pilula.evaluate((p) => Promise.all(p.getAnimations().map((a) => a.finished)));
  for (const [grupo, aba] of [['Jogar', 'Visão geral'], ['Jogar', 'Mira'], ['Jogar', 'Jogos'], ['Meu PC', 'Tela'], ['Meu PC', 'Sistema']]) {
    await trilho.getByRole('button', { name: grupo }).click();
    await page.getByRole('navigation', { name: 'Áreas de ' + grupo }).getByRole('button', { name: aba }).click();
    await expect.poll(async () => (await caixas(aba)).pilula.propria, aba).toBeGreaterThan(0);
    const noCaminho = await caixas(aba);
    expect(noCaminho.correndo.filter((p) => p !== 'transform' && p !== 'opacity'), aba).toEqual([]);
    expect(noCaminho.pilula.propria, aba).toBeCloseTo(noCaminho.aba.largura, 0);
    await pousar();
    const pousada = await caixas(aba);
    expect(Math.abs(pousada.pilula.x - pousada.aba.x), aba).toBeLessThan(1);
    expect(Math.abs(pousada.pilula.largura - pousada.aba.largura), aba).toBeLessThan(1);
  }
});

test.describe('monitor a 60 de 144 Hz', () => {
  test.use({ modelo: 'monitor-60-de-144hz' });

  test('o sino conta o aviso, o RUX oferece arrumar, a visão geral lista o monitor e a bandeja fica preocupada', async ({ page, quelmo }) => {
    await page.goto(quelmo.endereco);
    // The tray's changes, as the http host sends them.
    await page.evaluate(() => {
      window.__bandeja = [];
      new EventSource('/__quelmo/eventos').addEventListener('__bandeja', (e) => window.__bandeja.push(JSON.parse(e.data)));
    });
    await pularApresentacao(page);
    const sino = page.getByRole('button', { name: 'Avisos' });
    await expect(sino.locator('[data-contador]')).toHaveText('1');
    const balao = page.getByRole('status').filter({ hasText: 'Seu monitor está em 60 Hz e aguenta 144.' });
    await expect(balao).toBeVisible();
    for (const botao of ['Arrumar', 'Por quê?', 'Depois']) await expect(balao.getByRole('button', { name: botao })).toBeVisible();
    await expect(page.getByRole('button', { name: 'Monitor 60 de 144 Hz' })).toBeVisible();
    await capturar(page, 'casca-primeira-olhada-60-de-144');

    await expect.poll(() => page.evaluate(() => window.__bandeja.map((b) => b.dica)), { timeout: 30_000 }).toContain(
      'QUELMO — tem algo para você ver',
    );

    await balao.getByRole('button', { name: 'Por quê?' }).click();
    await expect(page.getByText('Hz é quantas imagens o monitor mostra por segundo.')).toBeVisible();
    await sino.click();
    const painel = page.getByRole('region', { name: 'Avisos' });
    await expect(painel.getByText('Seu monitor está em 60 Hz e aguenta 144', { exact: true })).toBeVisible();
    await capturar(page, 'casca-avisos');
    await painel.getByRole('button').first().click();
    await expect(page.getByRole('heading', { level: 1, name: 'Tela' })).toBeVisible();
    await expect(page.getByRole('main').getByText('Monitor em 60 Hz, aceita 144')).toBeVisible();
  });
});

test.describe('8 GB quase cheios', () => {
  test.use({ modelo: 'pc-8gb-memoria-cheia' });

  test('o aviso de memória aparece', async ({ page, quelmo }) => {
    await abrir(page, quelmo);
    await page.getByRole('button', { name: 'Avisos' }).click();
    const painel = page.getByRole('region', { name: 'Avisos' });
    await expect(painel.getByText(/^Só \d+,\d GB de memória livre$/)).toBeVisible();
    await expect(painel.getByText('O jogo vai abrir disputando memória com o que já está aberto.')).toBeVisible();
    await capturar(page, 'casca-memoria');
  });
});

test('a caixa de pergunta leva à área e, com a IA ligada, mostra o erro do assistente como veio', async ({ page, quelmo }) => {
  await abrir(page, quelmo);
  const caixa = page.getByRole('textbox', { name: 'Pergunte ao RUX' });
  await caixa.fill('por que meu ping pula no fortnite?');
  await caixa.press('Enter');
  await expect(caixa).toHaveValue('');
  await expect(page.getByRole('heading', { level: 1, name: 'Rede' })).toBeVisible();

  await page.evaluate(() => localStorage.setItem('quelmo.ia', 'ligada'));
  await caixa.fill('qual é o sentido da vida');
  await caixa.press('Enter');
  // No back end answers on a fresh machine: the command's own text reaches the bubble.
  await expect(
    page.getByRole('status').filter({ hasText: 'Não consegui falar com a IA agora. Tente de novo daqui a pouco.' }),
  ).toBeVisible();
  await capturar(page, 'casca-pergunta-ia');
});

test('um erro da página chega ao log como "tela: …" e a política não barra nada', async ({ page, quelmo }) => {
  await abrir(page, quelmo);
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: 'Meu PC' }).click();
  await page.evaluate(() => setTimeout(() => {
    throw new Error('falha de teste da página');
  }));
  await expect.poll(() => quelmo.log()).toMatch(/tela: .*falha de teste da página/);
  expect(quelmo.log()).not.toContain('tela: CSP barrou');
  expect(quelmo.log()).toMatch(/abertura: \d+ ms/);
});

// An endless animation repaints the window every frame: a core's worth of work while nobody looks.
test.describe('com o ambiente em movimento', () => {
  test.use({ movimentoDoAmbiente: true });

  test('sem ninguém olhando nada se mexe, e o movimento do fundo tem fim', async ({ page, quelmo }) => {
    // The welcome tour, open on a first start, has the lights that drift behind it.
    await page.goto(quelmo.endereco);
    await expect(page.getByRole('dialog', { name: 'Boas-vindas ao QUELMO' })).toBeVisible();
    const animacoes = () =>
      page.evaluate(() =>
        document.getAnimations().map((a) => ({
          nome: a.animationName ?? a.transitionProperty ?? '',
          estado: a.playState,
          voltas: a.effect.getComputedTiming().iterations,
          css: a instanceof CSSAnimation,
        })),
      );
    const ambientes = (await animacoes()).filter((a) => /vagar|chao|flutuar|piscar|cair|nevoa|balancar/.test(a.nome));
    expect(ambientes.length).toBeGreaterThan(0);
    for (const a of ambientes) expect(a.voltas, a.nome).toBeLessThan(Infinity);

    // The window loses focus (behind a game, say), then is hidden, then comes back.
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await expect(page.locator('html')).toHaveClass(/\bparado\b/);
    // The animations stop; a transition a late reading starts (the home ring filling) runs its short course.
    expect((await animacoes()).filter((a) => a.css && a.estado === 'running')).toEqual([]);
    await page.evaluate(() => window.dispatchEvent(new Event('focus')));
    await expect(page.locator('html')).not.toHaveClass(/\bparado\b/);
    // What was held goes on (the bounded ones may since have ended): none stays paused.
    expect((await animacoes()).filter((a) => a.estado === 'paused')).toEqual([]);
  });
});
