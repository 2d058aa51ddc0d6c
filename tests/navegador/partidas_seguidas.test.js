// Three runs of one game in a row on the simulated PC, the middle one too short to be measured: each
// screen speaks of the run it names, with the figures of that run only.
import { test, expect, capturar, pularApresentacao, invocar, irPara, fecharOBalaoQuandoAtrapalhar, TEM_ABRIR_JOGO } from './fixture.js';

const TAMANHOS = [
  { width: 1366, height: 768 },
  { width: 1920, height: 1080 },
];

const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });
// The machine's own clock, as its answers carry it.
const agoraDaMaquina = async (page) => (await invocar(page, 'historico_de_mudancas')).agora;

async function capturarNosDoisTamanhos(page, alvo, nome) {
  for (const t of TAMANHOS) {
    await page.setViewportSize(t);
    await alvo.scrollIntoViewIfNeeded();
    await capturar(page, `${nome}-${t.width}`);
  }
}

// A run measured at least once: its first window is in the report when the game closes.
async function partidaMedida(page, quelmo, depoisDe) {
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  await quelmo.depressa(() =>
    expect
      .poll(async () => (await invocar(page, 'relatorio_da_ultima_partida'))?.fim ?? 0, { timeout: 240_000 })
      .toBeGreaterThan(depoisDe),
  );
  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/, { timeout: 15_000 });
  return invocar(page, 'relatorio_da_ultima_partida');
}

test('uma partida curta depois de uma medida não mostra os números da outra; a seguinte é só ela na Prova', async ({ page, quelmo }) => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
  test.setTimeout(420_000);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  const cartao = page.locator('.bloco.partida');

  const primeira = await partidaMedida(page, quelmo, 0);
  expect(primeira.janelas_comparaveis).toBeGreaterThan(0);
  await expect(cartao.getByText('FPS médio', { exact: true })).toBeVisible({ timeout: 30_000 });
  await fecharOBalaoQuandoAtrapalhar(page);

  // Two minutes of the machine's clock: short of the first measurement's three.
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  const aberta = await agoraDaMaquina(page);
  await quelmo.depressa(() => expect.poll(() => agoraDaMaquina(page), { timeout: 60_000 }).toBeGreaterThanOrEqual(aberta + 120), 5);
  await expect(page.locator('html')).toHaveClass(/jogo-aberto/);
  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/, { timeout: 15_000 });
  expect((await invocar(page, 'relatorio_da_ultima_partida')).fim).toBe(primeira.fim);
  await expect(cartao.getByRole('heading', { name: 'A partida que acabou' })).toBeVisible({ timeout: 15_000 });
  await expect(cartao.getByText(/^Curta demais para medir/)).toBeVisible();
  await expect(cartao.getByText('FPS médio', { exact: true })).toHaveCount(0);
  await expect(cartao.getByRole('button', { name: 'Copiar para o Discord' })).toHaveCount(0);
  await capturarNosDoisTamanhos(page, cartao, 'partida-curta-inicio');

  // The next run is measured within the 45 minutes that used to join windows into one match.
  const terceira = await partidaMedida(page, quelmo, primeira.fim);
  expect(terceira.fim - primeira.fim).toBeLessThan(2700);
  expect(terceira.janelas).toBe(1);
  expect(terceira.inicio).toBe(terceira.fim);
  await irPara(page, 'Prova', 'Prova');
  const partida = secao(page, 'Sua última partida');
  await expect(partida.locator('dd').first()).toHaveText(/, 20 s medidos · 1 janela de 20 s$/);
  await capturarNosDoisTamanhos(page, partida, 'partida-seguinte-prova');

  // Past the half hour after which the live reading lets the match go, the disk card still speaks of it.
  const medida = await agoraDaMaquina(page);
  await quelmo.depressa(() => expect.poll(() => agoraDaMaquina(page), { timeout: 60_000 }).toBeGreaterThan(medida + 31 * 60), 600);
  const disco = secao(page, 'O jogo está esperando o disco?');
  await disco.getByRole('button', { name: 'Conferir' }).click();
  await expect(disco.getByRole('button', { name: 'Ler de novo' })).toBeVisible({ timeout: 60_000 });
  await expect(disco.locator('.veredito')).toHaveText('Partida lisa');
  await expect(disco).not.toContainText('Ninguém mediu');
  await capturarNosDoisTamanhos(page, disco, 'partida-seguinte-disco');

  // The count of the live diagnosis is out of the types its line names.
  const card = secao(page, 'O que segura o jogo, medido no jogo');
  await card.getByRole('button', { name: 'Medir agora' }).click();
  await quelmo.depressa(() => expect(card.getByRole('button', { name: 'Medir de novo no jogo' })).toBeVisible({ timeout: 180_000 }));
  const cobertura = await card.getByText(/tipos de gargalo avaliados/).textContent();
  const [, avaliados, total, lista] = cobertura.match(/^(\d+) de (\d+) tipos de gargalo avaliados; sem dado para: (.+)\.$/);
  expect(Number(total)).toBe(Number(avaliados) + lista.split(', ').length);
  await capturarNosDoisTamanhos(page, card.getByText(/tipos de gargalo avaliados/), 'partida-seguinte-ao-vivo');
});
