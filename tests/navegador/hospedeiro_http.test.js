// The http host as a browser meets it: two consoles open side by side in one browser, and a page the
// host no longer knows.
import { test, expect, capturar, pularApresentacao, irPara, invocar } from './fixture.js';

const monitor = (page) => page.locator('section.monitor').first();
const alertaDaTela = (page) => page.getByRole('alert').filter({ hasText: 'Não consegui ler os monitores.' });

async function abrirConsole(page, endereco) {
  await page.goto(endereco);
  await pularApresentacao(page);
}

test('dois consoles no mesmo navegador: abrir o segundo não tira o primeiro do ar', async ({ page, context, quelmo, segundoQuelmo }) => {
  await abrirConsole(page, quelmo.endereco);
  const segunda = await context.newPage();
  await abrirConsole(segunda, segundoQuelmo.endereco);

  for (const [aba, nome] of [[page, 'primeiro'], [segunda, 'segundo']]) {
    await aba.bringToFront();
    await irPara(aba, 'Meu PC', 'Tela');
    await expect(monitor(aba).locator('.numero'), nome).toHaveText(/^\d+$/);
    await expect(alertaDaTela(aba), nome).toHaveCount(0);
    expect(await invocar(aba, 'modo_seguro'), nome).toHaveProperty('ativo', false);
  }
  // Each host kept its own cookie.
  const nomes = (await context.cookies()).map((c) => c.name).sort();
  expect(nomes).toEqual([`quelmo_segredo_${new URL(quelmo.origem).port}`, `quelmo_segredo_${new URL(segundoQuelmo.origem).port}`].sort());
  await page.bringToFront();
  await capturar(page, 'dois-consoles-o-primeiro');
});

test('um pedido que o programa recusa aparece como uma frase em português com o que fazer', async ({ page, context, quelmo }) => {
  await abrirConsole(page, quelmo.endereco);
  // The screen's script is loaded while the page still holds the secret; only its reading is refused.
  await irPara(page, 'Meu PC', 'Tela');
  await expect(monitor(page)).toBeVisible();
  await irPara(page, 'Meu PC', 'Energia');
  await context.clearCookies();

  await irPara(page, 'Meu PC', 'Tela');
  const frase = /^O QUELMO recusou o pedido: esta página não tem o segredo do QUELMO que está aberto agora .+ Abra outra vez o endereço com \?segredo= que ele mostrou ao abrir\.$/;
  await expect(alertaDaTela(page).getByText(frase)).toBeVisible();
  await expect(page.getByText(/SyntaxError|JSON/)).toHaveCount(0);
  await capturar(page, 'pedido-recusado');
  await expect(invocar(page, 'modo_seguro')).rejects.toThrow(/O QUELMO recusou o pedido: /);
});

// The browser's window (Edge's app window on Windows) minimises, maximises and closes itself from its
// own title bar: the console's bar draws no buttons of its own for that, which would do nothing here.
test('na janela do navegador a barra do console não tem Minimizar, Maximizar e Fechar próprios', async ({ page, quelmo }) => {
  await page.setViewportSize({ width: 1366, height: 768 });
  await abrirConsole(page, quelmo.endereco);
  const barra = page.locator('header.barra');
  await expect(barra.getByRole('button', { name: /^Avisos/ })).toBeVisible();
  await expect(barra.getByRole('radiogroup', { name: 'Tema' })).toBeVisible();
  for (const nome of ['Minimizar', 'Maximizar', 'Fechar'])
    await expect(barra.getByRole('button', { name: nome, exact: true }), nome).toHaveCount(0);
  expect(await page.evaluate(() => window.__QUELMO_INTERNOS__.janela.comMoldura)).toBe(true);
  await capturar(page, 'barra-na-janela-do-navegador');
});

// The program's own window on Windows: the same page over the same host, in a web view that carries
// window.chrome.webview. The bar then draws the three buttons, and they, and the drag regions, reach the
// window through that web view's messages (here a stand-in that keeps them).
// There only the window knows whether it is maximised: the page asks it through the web view's messages
// and takes its answers in the order asked (here a stand-in that answers as the window would).
test('na janela do próprio QUELMO (WebView2) o estado da janela vem da janela', async ({ page, quelmo }) => {
  await page.addInitScript(() => {
    const ouvintes = [];
    let vez = 0;
    window.chrome = window.chrome || {};
    window.chrome.webview = {
      addEventListener: (tipo, f) => { if (tipo === 'message') ouvintes.push(f); },
      postMessage: (m) => {
        if (m[0] !== 'janela' || m[1] !== 'estado') return;
        const n = ++vez;
        const estado = { maximizada: n === 1, focada: true, largura: 900 + n, altura: 640, escala: 1.5 };
        setTimeout(() => { for (const f of ouvintes) f({ data: ['janela', 'estado', estado] }); }, 0);
      },
    };
  });
  await abrirConsole(page, quelmo.endereco);
  const [primeiro, segundo] = await page.evaluate(() =>
    Promise.all([window.__QUELMO_INTERNOS__.janela.estado(), window.__QUELMO_INTERNOS__.janela.estado()]));
  expect(primeiro).toEqual({ maximizada: true, focada: true, largura: 901, altura: 640, escala: 1.5 });
  expect(segundo).toEqual({ maximizada: false, focada: true, largura: 902, altura: 640, escala: 1.5 });
});

test('na janela do próprio QUELMO (WebView2) a barra tem os botões e arrasta a janela pelas mensagens', async ({ page, quelmo }) => {
  await page.addInitScript(() => {
    window.__mensagensDaVista = [];
    window.chrome = window.chrome || {};
    window.chrome.webview = { postMessage: (m) => window.__mensagensDaVista.push(m) };
  });
  await page.setViewportSize({ width: 1366, height: 768 });
  await abrirConsole(page, quelmo.endereco);
  expect(await page.evaluate(() => window.__QUELMO_INTERNOS__.janela.comMoldura)).toBe(false);
  const barra = page.locator('header.barra');
  const mensagens = () => page.evaluate(() => window.__mensagensDaVista.splice(0));
  const casos = [
    ['Minimizar', ['janela', 'minimizar']],
    ['Maximizar', ['janela', 'alternar_maximizar']],
    ['Fechar', ['janela', 'fechar']],
  ];
  for (const [nome, esperada] of casos) {
    await barra.getByRole('button', { name: nome, exact: true }).click();
    await expect.poll(mensagens, nome).toEqual([esperada]);
  }
  // A press on the bar itself moves the window, a double press maximises or restores it; a press on a
  // control inside the bar is only the control's.
  const caixa = await barra.boundingBox();
  await page.mouse.move(caixa.x + caixa.width / 2, caixa.y + 4);
  await page.mouse.down();
  await page.mouse.up();
  await expect.poll(mensagens, 'arrastar').toEqual([['janela', 'arrastar']]);
  await page.mouse.dblclick(caixa.x + caixa.width / 2, caixa.y + 4);
  await expect.poll(mensagens, 'duplo').toEqual([['janela', 'arrastar'], ['janela', 'alternar_maximizar']]);
  await barra.getByRole('button', { name: /^Avisos/ }).click();
  expect(await mensagens()).toEqual([]);
  await capturar(page, 'barra-na-janela-do-quelmo');
});
