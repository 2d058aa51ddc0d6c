// Every area in both themes under axe (WCAG 2.1 A and AA), the states that bring colours of their own,
// and the switches' knob against their track, over a fresh PC.
import AxeBuilder from '@axe-core/playwright';
import { test, expect, capturar, pularApresentacao } from './fixture.js';
import { GRUPOS, rotuloDaAba, areaPorId } from '../../front/src/console/casca/areas.js';

const TEMAS = ['Escuro', 'Claro'];

const BASTIDOR = ['.camada-limpa', '.comodo', '.camada-de-fundo'];

// axe leaves undecided every text over a gradient, and the console's backdrop and its glass cards are
// gradients. The backdrop becomes one plain colour, the worst it really shows under the panel (given);
// every other gradient the plain colour it reaches that is worst for the text it holds (its lightest
// under light text, its darkest under dark). What axe then passes holds all over them.
function achatarDegrades({ bastidor, fundoDoBastidor }) {
  const canal = (v) => ((v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const luz = ([r, g, b]) => 0.2126 * canal(r) + 0.7152 * canal(g) + 0.0722 * canal(b);
  const ler = (t) => {
    let m = t.match(/^rgba?\(([^)]*)\)$/);
    if (m) {
      const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
      return [p[0], p[1], p[2], p[3] ?? 1];
    }
    m = t.match(/^color\(srgb ([^)]*)\)$/);
    if (m) {
      const p = m[1].split(/[\s/]+/).filter(Boolean).map(Number);
      return [p[0] * 255, p[1] * 255, p[2] * 255, p[3] ?? 1];
    }
    return null;
  };
  const sobre = (c, f) => {
    const a = c[3] + f[3] * (1 - c[3]);
    if (a === 0) return [0, 0, 0, 0];
    return [0, 1, 2].map((i) => (c[i] * c[3] + f[i] * f[3] * (1 - c[3])) / a).concat(a);
  };
  // Translucent colours compared by what they make of a middle grey.
  const efeito = (c) => luz(sobre(c, [128, 128, 128, 1]));
  const camadas = (img) => {
    const partes = [];
    let nivel = 0;
    let de = 0;
    for (let i = 0; i < img.length; i++) {
      if (img[i] === '(') nivel++;
      else if (img[i] === ')') nivel--;
      else if (img[i] === ',' && nivel === 0) {
        partes.push(img.slice(de, i));
        de = i + 1;
      }
    }
    return [...partes, img.slice(de)];
  };
  const falhas = [];
  // Each element's own style, to be put back once axe has looked.
  window.__estilosAntesDoAchatar = new Map();
  const guardar = (e) => window.__estilosAntesDoAchatar.has(e) || window.__estilosAntesDoAchatar.set(e, e.getAttribute('style'));
  for (const e of document.querySelectorAll(bastidor.join(', '))) {
    guardar(e);
    e.style.setProperty('display', 'none', 'important');
  }
  for (const e of [document.documentElement, document.body]) {
    guardar(e);
    e.style.setProperty('background', `rgb(${fundoDoBastidor.join(', ')})`, 'important');
  }
  for (const e of document.querySelectorAll('*')) {
    const s = getComputedStyle(e);
    if (!s.backgroundImage.includes('gradient(') || s.backgroundImage.includes('url(') || s.backgroundClip === 'text') continue;
    const texto = ler(s.color);
    const claro = texto && luz(texto) > 0.18;
    let fundo = ler(s.backgroundColor) ?? [0, 0, 0, 0];
    // Painted from the last layer up.
    for (const camada of camadas(s.backgroundImage).reverse()) {
      const paradas = (camada.match(/rgba?\([^)]*\)|color\(srgb[^)]*\)/g) ?? []).map(ler);
      if (paradas.some((p) => !p)) falhas.push(camada);
      const opcoes = paradas.filter(Boolean).map((p) => sobre(p, fundo));
      if (opcoes.length) fundo = opcoes.reduce((a, b) => ((claro ? efeito(b) > efeito(a) : efeito(b) < efeito(a)) ? b : a));
    }
    guardar(e);
    e.style.setProperty('background-image', 'none', 'important');
    e.style.setProperty('background-color', `rgba(${fundo.slice(0, 3).map(Math.round).join(', ')}, ${fundo[3]})`, 'important');
  }
  return falhas;
}

async function escolherTema(page, tema) {
  await page.getByRole('radiogroup', { name: 'Tema' }).getByRole('radio', { name: tema }).click();
  await expect(page.locator('html')).toHaveAttribute('data-tema', tema === 'Claro' ? 'dia' : 'noite');
}

async function abrirArea(page, grupo, id) {
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: grupo.nome }).click();
  if (grupo.areas.length > 1)
    await page.getByRole('navigation', { name: `Áreas de ${grupo.nome}` }).getByRole('button', { name: rotuloDaAba(id) }).click();
  if (id !== 'inicio') await expect(page.getByRole('heading', { level: 1, name: areaPorId(id).nome })).toBeVisible();
  // Readings still on their way are placeholders; what they bring is checked too.
  await expect(page.locator('[aria-busy="true"]')).toHaveCount(0, { timeout: 60_000 });
}

// The backdrop's lightest (or darkest) colour where the panel is: the console and all that floats over
// it hidden for one picture.
async function piorCorDoBastidor(page, maisClaro) {
  const painel = await page.locator('main.painel').boundingBox();
  const escondidos = await page.evaluate((bastidor) => {
    const raiz = document.querySelector(bastidor[0]).parentElement;
    const outros = [...raiz.children].filter((e) => !bastidor.some((b) => e.matches(b)));
    for (const e of outros) e.dataset.antesDoRetrato = e.style.visibility;
    for (const e of outros) e.style.visibility = 'hidden';
    return outros.length;
  }, BASTIDOR);
  expect(escondidos).toBeGreaterThan(0);
  const png = await page.screenshot({ clip: painel });
  await page.evaluate(() => {
    for (const e of document.querySelectorAll('[data-antes-do-retrato]')) {
      e.style.visibility = e.dataset.antesDoRetrato;
      delete e.dataset.antesDoRetrato;
    }
  });
  return lerImagem(page.context(), png, { maisClaro });
}

// The violations of WCAG 2.1 A and AA on the page as it is now, one line each.
async function violacoes(page) {
  const maisClaro = (await page.locator('html').getAttribute('data-tema')) === 'noite';
  const fundoDoBastidor = await piorCorDoBastidor(page, maisClaro);
  expect(await page.evaluate(achatarDegrades, { bastidor: BASTIDOR, fundoDoBastidor }), 'cores de degradê que o teste não lê').toEqual([]);
  const r = await new AxeBuilder({ page }).withTags(['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa']).analyze();
  await page.evaluate(() => {
    for (const [e, estilo] of window.__estilosAntesDoAchatar) estilo === null ? e.removeAttribute('style') : e.setAttribute('style', estilo);
  });
  return r.violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')} — ${n.failureSummary.replace(/\s+/g, ' ')}`));
}

async function abrirConsole(page, quelmo) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  // The mascot's bubble is checked where it stands; it is not let to cover what is being checked.
  await page.addStyleTag({ content: '.lugar-do-balao { display: none !important; }' });
}

test.describe('contraste e rótulos (WCAG 2.1 AA)', () => {
  // Colours are read when nothing is half-way through a fade.
  test.use({ reducedMotion: 'reduce' });

  for (const tema of TEMAS) {
    test(`cada área no tema ${tema.toLowerCase()}`, async ({ page, quelmo }) => {
      test.setTimeout(300_000);
      await abrirConsole(page, quelmo);
      await escolherTema(page, tema);
      const achados = [];
      for (const grupo of GRUPOS)
        for (const id of grupo.areas) {
          await abrirArea(page, grupo, id);
          achados.push(...(await violacoes(page)).map((v) => `${id}: ${v}`));
        }
      expect(achados).toEqual([]);
    });
  }

  // Colours that only show in a moment of their own.
  const MOMENTOS = [
    {
      nome: 'o "Agora!" do teste de reflexo',
      async chegar(page) {
        await abrirArea(page, GRUPOS.find((g) => g.id === 'meu_pc'), 'latencia');
        const alvo = page.locator('.alvo');
        await alvo.scrollIntoViewIfNeeded();
        await alvo.click();
        await expect(alvo).toHaveAttribute('data-fase', 'agora', { timeout: 10_000 });
        return 'reflexo-agora';
      },
    },
    {
      nome: 'o "Cedo demais" do teste de reflexo',
      async chegar(page) {
        await abrirArea(page, GRUPOS.find((g) => g.id === 'meu_pc'), 'latencia');
        const alvo = page.locator('.alvo');
        await alvo.scrollIntoViewIfNeeded();
        await alvo.click();
        await alvo.click();
        await expect(alvo).toHaveAttribute('data-fase', 'cedo');
        return null;
      },
    },
    {
      nome: 'o menu do fundo aberto',
      async chegar(page) {
        await page.getByRole('button', { name: /^Fundo: / }).click();
        await expect(page.getByText('Fundos do QUELMO')).toBeVisible();
        return null;
      },
    },
    {
      nome: 'os avisos abertos',
      async chegar(page) {
        await page.getByRole('button', { name: 'Avisos' }).click();
        await expect(page.locator('section.avisos')).toBeVisible();
        return null;
      },
    },
  ];
  for (const m of MOMENTOS)
    for (const tema of TEMAS)
      test(`${m.nome}, no tema ${tema.toLowerCase()}`, async ({ page, quelmo }) => {
        await abrirConsole(page, quelmo);
        await escolherTema(page, tema);
        const captura = await m.chegar(page);
        if (captura) await capturar(page, `${captura}-${tema.toLowerCase()}`);
        expect(await violacoes(page)).toEqual([]);
      });
});

// Reads a screenshot in a blank page of the same browser: the colour at a point given as fractions of
// its width and height, or the lightest (or darkest) colour in it. The page is opened once per test
// and kept (the fixture closes it with the others): a page's opening cost more than the reading.
const folhas = new WeakMap();
async function lerImagem(context, png, pedido) {
  if (!folhas.has(context)) folhas.set(context, context.newPage());
  const folha = await folhas.get(context);
  return await folha.evaluate(
    async ([b64, { ponto, maisClaro }]) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = new OffscreenCanvas(img.width, img.height);
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      const d = x.getImageData(0, 0, img.width, img.height).data;
      if (ponto) {
        const i = (Math.floor(img.height * ponto[1]) * img.width + Math.floor(img.width * ponto[0])) * 4;
        return [d[i], d[i + 1], d[i + 2]];
      }
      // Luma is enough to rank colours of one backdrop.
      let pior = 0;
      let nota = maisClaro ? -1 : Infinity;
      for (let i = 0; i < d.length; i += 4) {
        const n = 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
        if (maisClaro ? n > nota : n < nota) [nota, pior] = [n, i];
      }
      return [d[pior], d[pior + 1], d[pior + 2]];
    },
    [png.toString('base64'), pedido],
  );
}

function luz([r, g, b]) {
  const canal = (v) => ((v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * canal(r) + 0.7152 * canal(g) + 0.0722 * canal(b);
}

function contraste(a, b) {
  const [x, y] = [luz(a), luz(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

// WCAG 2.1 AA asks 3:1 of the parts of a control that show its state: here the knob on its track.
// The knob sits at one end, the track shows at the other, both on the middle line.
test.describe('o botão de um interruptor ligado se destaca da trilha', () => {
  test.use({ reducedMotion: 'reduce' });
  for (const tema of TEMAS)
    test(`no tema ${tema.toLowerCase()}`, async ({ page, context, quelmo }) => {
      await abrirConsole(page, quelmo);
      await escolherTema(page, tema);
      await abrirArea(page, GRUPOS.find((g) => g.id === 'jogar'), 'mira');
      const chave = page.getByRole('switch', { name: 'Contorno preto' });
      await expect(chave).toHaveAttribute('aria-checked', 'true');
      const png = await chave.screenshot();
      const [trilha, botao] = [await lerImagem(context, png, { ponto: [1 / 6, 1 / 2] }), await lerImagem(context, png, { ponto: [5 / 6, 1 / 2] })];
      expect(contraste(botao, trilha), `botão ${botao} na trilha ${trilha}`).toBeGreaterThanOrEqual(3);
      await capturar(page, `interruptor-ligado-${tema.toLowerCase()}`);
    });
});

// Two rules outside the WCAG tags above, each a fault a player meets: a control whose spoken name
// leaves out the words it shows (a voice command says what it sees), and headings that skip a level.
test.describe('nomes que contêm o que mostram e títulos em ordem', () => {
  const REGRAS = ['label-content-name-mismatch', 'heading-order'];
  const achar = async (page) =>
    (await new AxeBuilder({ page }).withRules(REGRAS).analyze()).violations.flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));

  test.describe('num PC com um aviso', () => {
    // The monitor runs under its rate: the bell counts one notice.
    test.use({ modelo: 'monitor-60-de-144hz' });

    test('em cada área do programa', async ({ page, quelmo }) => {
    test.setTimeout(300_000);
    await abrirConsole(page, quelmo);
    await expect(page.locator('[data-contador]')).toBeVisible();
    const achados = [];
    for (const grupo of GRUPOS)
      for (const id of grupo.areas) {
        await abrirArea(page, grupo, id);
        achados.push(...(await achar(page)).map((v) => `${id}: ${v}`));
      }
    expect(achados).toEqual([]);
    });
  });

  test('no início da demonstração, com o FPS na capa do jogo medido', async ({ page, demonstracao }) => {
    await page.goto(demonstracao + '/');
    await pularApresentacao(page);
    await page.addStyleTag({ content: '.lugar-do-balao { display: none !important; }' });
    await expect(page.locator('.selo-fps')).toBeVisible();
    expect(await achar(page)).toEqual([]);
  });
});
