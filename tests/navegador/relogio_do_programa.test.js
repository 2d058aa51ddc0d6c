// Progress and time left follow the program's clock, not the browser's: on a PC whose clock runs ten
// (or four) times the page's, a measurement's bar or count goes across before the answer (on the
// page's clock it would crawl a tenth of the way and jump), and the calibration's time left counts
// its steps in the machine's seconds. Pictures at 1366×768 and 1920×1080.
import { test, expect, capturar, pularApresentacao, irPara, TEM_ABRIR_JOGO } from './fixture.js';

test.use({ relogio: 'virtual:10' });

const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });

async function abrir(page, quelmo, grupo, area) {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, grupo, area);
}

// Every value `ler` gives as the page changes, in order, kept in the page.
async function anotar(page, ler) {
  await page.evaluate((codigo) => {
    const ler = new Function('return (' + codigo + ')()');
    window.__vistos = [];
    new MutationObserver(() => {
      const v = ler();
      if (v !== null && window.__vistos.at(-1) !== v) window.__vistos.push(v);
    }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  }, ler.toString());
}
const vistos = (page) => page.evaluate(() => window.__vistos);

async function capturarNosDois(page, nome, alvo) {
  for (const [largura, altura] of [[1366, 768], [1920, 1080]]) {
    await page.setViewportSize({ width: largura, height: altura });
    await alvo.scrollIntoViewIfNeeded();
    await capturar(page, `${nome}-${largura}`);
  }
}

// The share, in per cent, of "<n> de <total> s" in the first element the regex matches.
const parteDoTexto = (seletor, padrao) =>
  new Function(`
    for (const e of document.querySelectorAll(${JSON.stringify(seletor)})) {
      const m = e.textContent.trim().match(${padrao});
      if (m) return Math.round((Number(m[1]) / Number(m[2])) * 100);
    }
    return null;`);

const MEDICOES = [
  {
    nome: 'Prova › "O que segura o jogo": os 40 s',
    area: ['Prova', 'Prova'],
    secao: 'O que segura o jogo, medido no jogo',
    botao: 'Medir agora',
    // The bar's share, in per cent.
    parte: () => {
      const b = document.querySelector('.ao-vivo [role="progressbar"]');
      return b ? Number(b.getAttribute('aria-valuenow')) : null;
    },
    fim: (s) => expect(s.getByRole('button', { name: 'Medir de novo no jogo' })).toBeEnabled({ timeout: 120_000 }),
  },
  {
    nome: 'Prova › laboratório: os 30 s do "Medir antes"',
    area: ['Prova', 'Prova'],
    jogo: true,
    secao: 'Laboratório de antes e depois',
    botao: 'Medir antes',
    parte: parteDoTexto('button', /^Medindo… (\d+)\/(30) s$/),
    fim: (s) => expect(s.getByRole('button', { name: 'Medir antes' })).toBeEnabled({ timeout: 120_000 }),
  },
  {
    nome: 'Latência › a captura dos drivers: os 30 s',
    area: ['Meu PC', 'Latência'],
    modelo: 'latencia',
    secao: 'Qual driver segura o processador',
    botao: 'Começar a medir',
    parte: parteDoTexto('p', /^Medindo… (\d+) de (\d+) s$/),
    fim: (s) => expect(s.getByRole('button', { name: 'Medir de novo' })).toBeEnabled({ timeout: 120_000 }),
  },
  {
    nome: 'Turbo › "Medir e ligar": os 10 s',
    area: ['Jogar', 'Turbo'],
    modelo: 'desktop-nvidia',
    jogo: true,
    // Ten seconds at ×10 would be gone before a picture; at ×4 the page's clock would see a fifth.
    relogio: 'virtual:4',
    secao: 'Counter-Strike 2',
    botao: 'Medir e ligar',
    parte: parteDoTexto('.turbo [role="status"]', /^Medindo o jogo… (\d+) de (\d+) s\./),
    fim: (s) => expect(s.getByRole('button', { name: 'Desligar' })).toBeVisible({ timeout: 120_000 }),
  },
];

for (const c of MEDICOES)
  test.describe(c.nome, () => {
    test.use({ ...(c.modelo ? { modelo: c.modelo } : {}), ...(c.relogio ? { relogio: c.relogio } : {}) });

    test('anda no relógio do programa até a resposta', async ({ page, quelmo }) => {
      test.skip(!!c.jogo && !TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
      test.setTimeout(180_000);
      await abrir(page, quelmo, ...c.area);
      if (c.jogo) {
        quelmo.ferramenta('abrir-jogo', 'cs2.exe');
        await expect(page.getByText(/^Abra o jogo (para medir\.|e volte aqui)$/)).toHaveCount(0, { timeout: 60_000 });
      }
      const s = secao(page, c.secao);
      await anotar(page, c.parte);
      await s.getByRole('button', { name: c.botao, exact: true }).click();
      await expect.poll(async () => (await vistos(page)).at(-1) ?? 0, { timeout: 60_000 }).toBeGreaterThan(0);
      await capturarNosDois(page, 'relogio-' + c.botao.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/\W+/g, '-'), s);
      await c.fim(s);
      await expect(page.getByRole('alert')).toHaveCount(0);
      const partes = await vistos(page);
      // The program's seconds went by several at a time of the page's: the count saw the second half of them.
      expect(Math.max(...partes), partes.join(' ')).toBeGreaterThanOrEqual(50);
      for (let i = 1; i < partes.length; i++) if (partes[i] !== 0) expect(partes[i], partes.join(' ')).toBeGreaterThanOrEqual(partes[i - 1]);
    });
  });

// "faltam uns 35 s", "falta cerca de 1 min", "faltam uns 3 min" in seconds.
function segundosDoRestante(t) {
  if (/falta pouco$/.test(t)) return 5;
  if (/falta cerca de 1 min$/.test(t)) return 60;
  const m = t.match(/faltam uns (\d+) (s|min)$/);
  return m ? Number(m[1]) * (m[2] === 'min' ? 60 : 1) : null;
}

test('Energia › Calibrar: o tempo que falta é o dos passos no relógio do programa', async ({ page, quelmo }) => {
  test.setTimeout(300_000);
  await abrir(page, quelmo, 'Meu PC', 'Energia');
  const cal = secao(page, 'Calibrar para este PC');
  await anotar(page, () => document.querySelector('.calibracao .andamento')?.textContent.trim() ?? null);
  await cal.getByRole('button', { name: 'Calibrar agora' }).click();
  const andamento = cal.locator('.andamento');
  // Each candidate measures 15 s of the machine's time: with four more to go, a minute or more is left.
  await expect
    .poll(
      async () =>
        (await vistos(page)).some((t) => {
          const m = t.match(/^Candidato (\d+) de (\d+):/);
          return m && Number(m[2]) - Number(m[1]) >= 3;
        }),
      { timeout: 120_000 },
    )
    .toBe(true);
  await expect(andamento).toHaveText(/ · /, { timeout: 60_000 });
  await capturarNosDois(page, 'relogio-calibracao', cal);
  await expect.poll(async () => (await vistos(page)).filter((t) => /^Candidato (\d+) de (\d+):.* · /.test(t)).length, { timeout: 120_000 }).toBeGreaterThan(1);
  const textos = await vistos(page);
  await cal.getByRole('button', { name: 'Parar' }).click();
  await quelmo.depressa(() => expect(cal.locator('.erro')).toHaveText('Calibração cancelada.', { timeout: 240_000 }));

  const candidatos = textos
    .map((t) => ({ t, m: t.match(/^Candidato (\d+) de (\d+):/), s: segundosDoRestante(t) }))
    .filter((x) => x.m && x.s !== null);
  expect(candidatos.length, textos.join('\n')).toBeGreaterThan(0);
  for (const { t, m, s } of candidatos) {
    const faltam = Number(m[2]) - Number(m[1]) + 1;
    // At least these candidates' 15 s each; and later steps never show more left.
    expect(s, t).toBeGreaterThanOrEqual(Math.min(60, 15 * faltam * 0.8));
  }
  const figuras = candidatos.map((x) => x.s);
  for (let i = 1; i < figuras.length; i++) expect(figuras[i], textos.join('\n')).toBeLessThanOrEqual(figuras[i - 1]);
});
