// The console walked with the keys alone: the skip link past the bar, Escape on the tour, on the
// notices and on the history's second click, the radio groups, the game search's ring, and where the
// focus lands after an undo.
import { test, expect, capturar, capturarNasJanelas, pularApresentacao, invocar, irPara } from './fixture.js';

const focado = (page) =>
  page.evaluate(() => {
    const e = document.activeElement;
    if (!e || e === document.body) return 'body';
    return `${e.tagName.toLowerCase()} "${(e.getAttribute('aria-label') || e.textContent || '').replace(/\s+/g, ' ').trim()}"`;
  });
const focoDentro = (page, seletor) => page.evaluate((s) => !!document.querySelector(s)?.contains(document.activeElement), seletor);

test('o link de pular é a primeira parada e leva ao conteúdo, passando as paradas da barra', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  // Opened again, the tour already seen: the keys start from the top of the page.
  await page.reload();
  await expect(page.getByRole('navigation', { name: 'Grupos' })).toBeVisible();
  // The built first frame takes no pointer until the script has it (a click waits for the script), so
  // what lies on top of the link is asked of the live console.
  await expect(page.locator('#app')).not.toHaveAttribute('data-quadro');
  await page.keyboard.press('Tab');
  const pular = page.getByRole('link', { name: 'Pular para o conteúdo' });
  await expect(pular).toBeFocused();
  // Shown where the keys are, inside the window.
  const caixa = await pular.boundingBox();
  expect(caixa.y).toBeGreaterThanOrEqual(0);
  expect(await page.evaluate(() => document.elementFromPoint(...(() => {
    const r = document.activeElement.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  })()) === document.activeElement)).toBe(true);
  await capturar(page, 'teclado-pular-para-o-conteudo');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('main')).toBeFocused();
  await page.keyboard.press('Tab');
  expect(await focoDentro(page, 'main'), await focado(page)).toBe(true);
});

test('Escape fecha a apresentação, e o foco fica no começo do console', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  const tour = page.getByRole('dialog', { name: 'Boas-vindas ao QUELMO' });
  await expect(tour).toBeVisible();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Escape');
  await expect(tour).toHaveCount(0);
  await expect(page.getByRole('link', { name: 'Pular para o conteúdo' })).toBeFocused();
});

test.describe('com um aviso no sino', () => {
  test.use({ modelo: 'monitor-60-de-144hz', reducedMotion: 'reduce' });

  test('os avisos fecham com Escape e com um clique fora, e nunca ficam por cima do menu do fundo', async ({ page, quelmo }) => {
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    await page.addStyleTag({ content: '.lugar-do-balao { display: none !important; }' });
    const sino = page.getByRole('button', { name: /^Avisos/ });
    const painel = page.getByRole('region', { name: 'Avisos' });

    await sino.click();
    await expect(painel).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(painel).toHaveCount(0);
    await expect(sino).toBeFocused();

    await sino.click();
    await expect(painel).toBeVisible();
    await page.getByRole('heading', { level: 1 }).first().click();
    await expect(painel).toHaveCount(0);

    // The menu opened by the keys while the notices are open: they give way.
    await sino.click();
    await expect(painel).toBeVisible();
    const fundo = page.getByRole('button', { name: /^Fundo: / });
    await fundo.focus();
    await page.keyboard.press('Enter');
    const menu = page.getByRole('dialog', { name: 'Fundo' });
    await expect(menu).toBeVisible();
    await expect(painel).toHaveCount(0);
    const cobertas = await menu.evaluate((m) =>
      [...m.querySelectorAll('[role="radio"], button, input')]
        .filter((e) => e.checkVisibility())
        .filter((e) => {
          const r = e.getBoundingClientRect();
          const achado = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return !(achado === e || e.contains(achado));
        })
        .map((e) => e.getAttribute('aria-label') || e.textContent.trim()),
    );
    expect(cobertas).toEqual([]);
    await capturar(page, 'teclado-menu-do-fundo-sem-avisos');

    // And the other way round.
    await sino.click();
    await expect(painel).toBeVisible();
    await expect(menu).toHaveCount(0);
  });

  // RUX's bubble closes as the notices do; a press inside it (its text, its buttons) is its own.
  test('o balão do RUX fecha com Escape e com um clique fora, não com um clique nele', async ({ page, quelmo }) => {
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    const balao = page.locator('.lugar-do-balao .balao');
    await expect(balao).toContainText('Seu monitor está em 60 Hz', { timeout: 30_000 });
    await capturarNasJanelas(page, 'teclado-balao-aberto');
    await balao.locator('.texto').click();
    await expect(balao).toBeVisible();
    await page.keyboard.press('Escape');
    await expect(balao).toHaveCount(0);

    const pergunta = page.getByRole('textbox', { name: 'Pergunte ao RUX' });
    await pergunta.fill('bom dia');
    await pergunta.press('Enter');
    await expect(balao).toContainText('Ainda não sei responder isso.');
    await page.locator('.barra .saudacao').click();
    await expect(balao).toHaveCount(0);
  });
});

// One tab stop, the checked radio; the arrows move and choose; Tab leaves the group.
async function conferirGrupo(page, grupo) {
  const radios = grupo.getByRole('radio');
  await expect(radios.nth(1)).toBeVisible();
  const paradas = () => radios.evaluateAll((rs) => rs.filter((r) => r.tabIndex === 0).map((r) => r.textContent.trim()));
  const marcado = () => radios.evaluateAll((rs) => rs.filter((r) => r.getAttribute('aria-checked') === 'true').map((r) => r.textContent.trim()));
  const antes = await marcado();
  expect(antes).toHaveLength(1);
  expect(await paradas()).toEqual(antes);

  await grupo.getByRole('radio', { checked: true }).focus();
  await page.keyboard.press('ArrowRight');
  const depois = await marcado();
  expect(depois).toHaveLength(1);
  expect(depois).not.toEqual(antes);
  await expect(grupo.getByRole('radio', { checked: true })).toBeFocused();
  expect(await paradas()).toEqual(depois);
  await page.keyboard.press('ArrowLeft');
  expect(await marcado()).toEqual(antes);
  await page.keyboard.press('End');
  await expect(radios.last()).toBeFocused();
  await expect(radios.last()).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('Home');
  await expect(radios.first()).toHaveAttribute('aria-checked', 'true');
  await page.keyboard.press('Tab');
  expect(await grupo.evaluate((g) => g.contains(document.activeElement))).toBe(false);
  await page.keyboard.press('Shift+Tab');
  await expect(radios.first()).toBeFocused();
}

test('os grupos de escolha do Turbo seguem o padrão de rádio', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await page.addStyleTag({ content: '.lugar-do-balao { display: none !important; }' });
  await irPara(page, 'Jogar', 'Turbo');
  await conferirGrupo(page, page.getByRole('radiogroup', { name: 'Nível' }));
  await conferirGrupo(page, page.getByRole('radiogroup', { name: 'Limite de FPS' }));
});

// The two game searches draw no ring on the field itself: the pill around it shows where the keys are.
for (const caso of [
  { nome: 'do Início', busca: 'Buscar nos seus jogos', captura: 'teclado-busca-com-foco' },
  { nome: 'de Jogos', busca: 'Buscar jogo', area: ['Jogar', 'Jogos'], captura: 'teclado-busca-dos-jogos-com-foco' },
]) {
  test(`a busca ${caso.nome} mostra onde está o foco`, async ({ page, quelmo }) => {
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    if (caso.area) await irPara(page, ...caso.area);
    const busca = page.getByRole('searchbox', { name: caso.busca });
    const anel = () => busca.evaluate((e) => {
      const s = getComputedStyle(e.closest('.busca'));
      return s.outlineStyle === 'none' ? 'none' : `${s.outlineStyle} ${s.outlineWidth}`;
    });
    expect(await anel()).toBe('none');
    await busca.focus();
    expect(await anel()).toBe('solid 2px');
    await capturar(page, caso.captura);
  });
}

test('desfazer pelo teclado: o foco segue na lista; Escape desiste do "Confirmar: desfazer"', async ({ page, quelmo }) => {
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  for (const id of ['disable_startup_delay', 'mouse_precision_off', 'accessibility_keys_off'])
    expect((await invocar(page, 'apply_optimization', { id })).success).toBe(true);
  await irPara(page, 'Prova', 'Histórico');
  const entradas = page.locator('.linha-do-tempo > li');
  await expect(entradas).toHaveCount(3);
  const nomes = await entradas.locator('strong').allTextContents();

  // The first entry undone: the focus goes to the one that took its place.
  await entradas.first().getByRole('button', { name: 'Desfazer' }).focus();
  await page.keyboard.press('Enter');
  await expect(entradas).toHaveCount(2);
  await expect(entradas.first().getByRole('button', { name: 'Desfazer' })).toBeFocused();
  await expect(entradas.first().locator('strong')).toHaveText(nomes[1]);

  const tudo = page.getByRole('button', { name: 'Desfazer tudo' });
  await tudo.focus();
  await page.keyboard.press('Enter');
  const confirmar = page.getByRole('button', { name: 'Confirmar: desfazer 2' });
  await expect(confirmar).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(tudo).toBeFocused();
  await expect(entradas).toHaveCount(2);

  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  const recado = page.getByRole('status').filter({ hasText: /Tudo desfeito: / });
  await expect(recado).toBeVisible();
  await expect(recado).toBeFocused();
  await capturar(page, 'teclado-tudo-desfeito');
});
