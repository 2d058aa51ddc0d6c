// How screens sit in a 1280×800 window over a fresh PC: what must be seen together is, what marks a
// bar spans it, text stays inside its box, the game-open line has its own place, what opens over the
// cards hides them, and an empty state reads as one.
import { test, expect, capturar, pularApresentacao, irPara, JANELAS, TEM_ABRIR_JOGO } from './fixture.js';

const MEDICOES = 'disco/C/Users/jogador/AppData/Roaming/brevane/medicoes.json';
const UMA_PARTIDA = {
  jogo: 'cs2.exe', quando: 1765800000, fps: 90, low_1pct: 60, engasgos_por_minuto: 2, segundos: 600,
  confiavel: true, mudancas_aplicadas: 0, versao_do_formato: 1,
};

const caixa = async (l) => {
  const c = await l.boundingBox();
  expect(c, 'a caixa de ' + l).not.toBeNull();
  return { ...c, direita: c.x + c.width, baixo: c.y + c.height };
};
const dentro = (a, b) => a.x >= b.x - 1 && a.direita <= b.direita + 1 && a.y >= b.y - 1 && a.baixo <= b.baixo + 1;
const cruzam = (a, b) => a.x < b.direita && b.x < a.direita && a.y < b.baixo && b.y < a.baixo;

// The lines a text is laid on.
const linhas = (l) =>
  l.evaluate((e) => {
    const r = document.createRange();
    r.selectNodeContents(e);
    return new Set([...r.getClientRects()].map((q) => Math.round(q.top))).size;
  });

// What shows where an overlay is, with and without the panel under it: the same when nothing shows
// through. The rounded corners are left out, where the page is meant to show.
async function oQueAparece(page, sobreposto) {
  const c = await caixa(sobreposto);
  expect(c.width > 40 && c.height > 40).toBe(true);
  const clip = { x: c.x + 20, y: c.y + 20, width: c.width - 40, height: c.height - 40 };
  const com = await page.screenshot({ clip });
  await page.locator('main.painel').evaluate((e) => (e.style.visibility = 'hidden'));
  const sem = await page.screenshot({ clip });
  await page.locator('main.painel').evaluate((e) => (e.style.visibility = ''));
  return { com, sem };
}

const CASOS = [
  {
    nome: 'Cores: a prévia e todos os controles cabem juntos, sem rolar',
    async ver(page) {
      await irPara(page, 'Jogar', 'Cores');
      const vista = await caixa(page.locator('.rolagem'));
      const controles = [page.locator('.palco canvas'), ...(await page.locator('.campos input[type=range]').all())];
      expect(controles.length).toBe(6);
      for (const c of [...controles, page.getByRole('button', { name: 'Aplicar no monitor' })])
        expect(dentro(await caixa(c), vista), String(c)).toBe(true);
      return 'cores';
    },
  },
  {
    nome: 'Tela: as marcas do medidor vão de ponta a ponta da barra',
    async ver(page) {
      await irPara(page, 'Meu PC', 'Tela');
      const monitor = page.locator('section.monitor').first();
      const barra = await caixa(monitor.locator('.trilho'));
      const marcas = monitor.locator('.marcas span');
      await expect(marcas).toHaveCount(3);
      expect(Math.abs((await caixa(marcas.first())).x - barra.x)).toBeLessThanOrEqual(1);
      expect(Math.abs((await caixa(marcas.last())).direita - barra.direita)).toBeLessThanOrEqual(1);
      return 'tela-medidor';
    },
  },
  {
    nome: 'Jogos › FiveM: o resumo de cada perfil de gráficos fica inteiro dentro do botão',
    async ver(page) {
      await irPara(page, 'Jogar', 'Jogos');
      await page.locator('.secao.todos .grade').getByRole('button').filter({ hasText: 'FiveM' }).click();
      const perfis = page.locator('.perfis .perfil');
      await expect(perfis).toHaveCount(3);
      await perfis.first().scrollIntoViewIfNeeded();
      for (const p of await perfis.all()) {
        const resumo = p.locator('.apoio');
        expect(dentro(await caixa(resumo), await caixa(p)), await resumo.textContent()).toBe(true);
        expect(await resumo.evaluate((e) => e.scrollWidth <= e.clientWidth)).toBe(true);
      }
      return 'fivem-perfis';
    },
  },
  {
    nome: 'Prova: o nome de cada grupo fica numa linha só',
    uso: { arquivos: { [MEDICOES]: JSON.stringify([UMA_PARTIDA]) } },
    async ver(page) {
      await irPara(page, 'Prova', 'Prova');
      const nomes = page.locator('.grupos .grupo .cabeca strong');
      await expect(nomes.first()).toBeVisible();
      await nomes.first().scrollIntoViewIfNeeded();
      for (const n of await nomes.all()) expect(await linhas(n), await n.textContent()).toBe(1);
      return 'prova-grupos';
    },
  },
  {
    nome: 'Prova: num PC novo, "Testar um grupo de cada vez" diz que falta medir como um texto comum, não como erro',
    async ver(page) {
      await irPara(page, 'Prova', 'Prova');
      const secao = page.locator('section.grupos');
      const nota = secao.getByText(/^Ainda não há nenhuma medição de jogo nesta máquina\./);
      await expect(nota).toBeVisible();
      await nota.scrollIntoViewIfNeeded();
      const cor = (l) => l.evaluate((e) => getComputedStyle(e).color);
      expect(await cor(nota)).toBe(await cor(secao.getByRole('heading', { level: 2 })));
      await expect(secao.getByRole('alert')).toHaveCount(0);
      return 'prova-grupos-vazio';
    },
  },
  {
    nome: 'com um jogo aberto, a linha "interface pausada" fica entre o painel e as abas, sem cobrir nenhum',
    precisa: TEM_ABRIR_JOGO,
    async ver(page, quelmo) {
      await irPara(page, 'Meu PC', 'Latência');
      quelmo.ferramenta('abrir-jogo', 'cs2.exe');
      const linha = page.getByText('Counter-Strike 2 aberto · interface pausada para não pesar no jogo');
      await expect(linha).toBeVisible({ timeout: 30_000 });
      const l = await caixa(linha);
      expect(cruzam(l, await caixa(page.locator('main.painel')))).toBe(false);
      expect(cruzam(l, await caixa(page.getByRole('navigation', { name: 'Áreas de Meu PC' })))).toBe(false);
      return 'jogo-aberto-pausada';
    },
  },
  {
    nome: 'o menu do fundo e os avisos escondem o que está embaixo deles',
    async ver(page) {
      await irPara(page, 'Jogar', 'Jogos');
      // The mascot's bubble may come over both at any moment: it is not what lies under them.
      await page.addStyleTag({ content: '.lugar-do-balao { visibility: hidden !important; }' });
      for (const tema of ['Claro', 'Escuro']) {
        await page.getByRole('radiogroup', { name: 'Tema' }).getByRole('radio', { name: tema }).click();
        await page.getByRole('button', { name: /^Fundo: / }).click();
        const menu = page.locator('.menu').filter({ hasText: 'Fundos do QUELMO' });
        const a = await oQueAparece(page, menu);
        expect(a.com.equals(a.sem), 'menu do fundo, ' + tema).toBe(true);
        if (tema === 'Claro') await capturar(page, 'menu-do-fundo');
        await page.getByRole('button', { name: /^Fundo: / }).click();
        await expect(menu).toHaveCount(0);

        await page.getByRole('button', { name: 'Avisos' }).click();
        const avisos = page.locator('section.avisos');
        const b = await oQueAparece(page, avisos);
        expect(b.com.equals(b.sem), 'avisos, ' + tema).toBe(true);
        await page.getByRole('button', { name: 'Avisos' }).click();
        await expect(avisos).toHaveCount(0);
      }
      return null;
    },
  },
];

test.describe('numa janela de 1280×800', () => {
  // Nothing moves while boxes are measured and pictures compared.
  test.use({ reducedMotion: 'reduce' });
  for (const caso of CASOS) {
    test.describe(() => {
      if (caso.uso) test.use(caso.uso);
      test(caso.nome, async ({ page, quelmo }) => {
        test.skip(caso.precisa === false, 'o quelmo-pc deste build ainda não tem abrir-jogo');
        await page.goto(quelmo.endereco);
        await pularApresentacao(page);
        const captura = await caso.ver(page, quelmo);
        if (captura) await capturar(page, captura);
      });
    });
  }
});

// What a window too small for a text or a cover cuts: a cover keeps the art's shape (the game's title is
// drawn at its top or bottom), and a text cut with an ellipsis has its whole self in a tooltip, on the
// home and on the games screen, in the two windows players use most.
const CORTADOS = () =>
  [...document.querySelectorAll('body *')]
    .filter((e) => getComputedStyle(e).textOverflow === 'ellipsis' && e.scrollWidth > e.clientWidth + 1 && e.checkVisibility())
    .map((e) => ({ texto: e.textContent.trim(), dica: e.closest('[title]')?.getAttribute('title') ?? null }));

test.describe('o que não cabe', () => {
  test.use({ reducedMotion: 'reduce' });
  for (const janela of JANELAS) {
    test.describe(() => {
      test.use({ viewport: { width: janela.width, height: janela.height } });

      test(`numa janela de ${janela.width}×${janela.height}: capas inteiras no alto e nomes cortados com a dica inteira`, async ({ page, quelmo }) => {
        await page.goto(quelmo.endereco);
        await pularApresentacao(page);
        const capas = page.locator('.capas .capa');
        await expect(capas).toHaveCount(4);
        await expect(capas.locator('img').first()).toBeVisible();
        for (const c of await capas.all()) {
          const { width, height } = await caixa(c);
          // Never wider than 2:3: a wider box cuts the art's top and bottom.
          expect(height / width, await c.getAttribute('title')).toBeGreaterThanOrEqual(1.5 - 0.02);
        }
        await capturar(page, `inicio-capas-${janela.nome}`);
        const naBarra = await page.evaluate(CORTADOS);
        expect(naBarra.some((c) => c.texto.startsWith('QUELMO'))).toBe(true);
        for (const c of naBarra) expect(c.dica, c.texto).toBe(c.texto);

        await irPara(page, 'Jogar', 'Jogos');
        const grade = page.locator('.secao.todos .grade');
        await expect(grade.getByRole('button').first()).toBeVisible();
        await grade.scrollIntoViewIfNeeded();
        for (const c of await page.evaluate(CORTADOS)) expect(c.dica, c.texto).toBe(c.texto);
        await capturar(page, `jogos-grade-${janela.nome}`);

        // Reached by the keys, a card shows the whole name, where no tooltip comes.
        const gta = grade.getByRole('button').filter({ hasText: 'Grand Theft Auto V' });
        const nome = gta.locator('.nome');
        const cortado = () => nome.evaluate((e) => e.scrollWidth > e.clientWidth + 1);
        await page.getByRole('searchbox', { name: 'Buscar jogo' }).click();
        for (let i = 0; i < 10 && !(await gta.evaluate((e) => e === document.activeElement)); i++) await page.keyboard.press('Tab');
        await expect(gta).toBeFocused();
        expect(await cortado()).toBe(false);
        await capturar(page, `jogos-grade-foco-${janela.nome}`);
      });

      // The demonstration has a measured game: its badge on its cover, its small cover in the last match.
      test(`numa janela de ${janela.width}×${janela.height}: o selo de FPS numa linha dentro da capa, e a capa pequena inteira`, async ({ page, demonstracao }) => {
        await page.goto(demonstracao + '/');
        await pularApresentacao(page);
        await page.addStyleTag({ content: '.lugar-do-balao { display: none !important; }' });
        const selo = page.locator('.capas .selo-fps');
        await expect(selo).toBeVisible();
        expect(await linhas(selo)).toBe(1);
        expect(dentro(await caixa(selo), await caixa(page.locator('.capas .capa').filter({ has: page.locator('.selo-fps') })))).toBe(true);
        const pequena = await caixa(page.locator('.imagem-da-capa.pequena'));
        expect(pequena.height / pequena.width).toBeGreaterThanOrEqual(1.5 - 0.02);
        await capturar(page, `inicio-selo-${janela.nome}`);
      });
    });
  }
});
