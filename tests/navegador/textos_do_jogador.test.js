// What a player reads, on every area of a PC that was optimised, played on and measured: numbers in
// Portuguese (decimal comma), dates as dd/mm/aaaa, and the names a player knows instead of internal ones.
import { test, expect, capturar, pularApresentacao, invocar, irPara, fecharOBalaoQuandoAtrapalhar, TEM_ABRIR_JOGO } from './fixture.js';

const AREAS = [
  ['Jogar', 'Visão geral'], ['Jogar', 'Jogos'], ['Jogar', 'Turbo'], ['Jogar', 'Mira'], ['Jogar', 'Cores'],
  ['Meu PC', 'Tela'], ['Meu PC', 'Energia'], ['Meu PC', 'Rede'], ['Meu PC', 'Latência'], ['Meu PC', 'Sistema'],
  ['Prova', 'Prova'], ['Prova', 'Histórico'], ['Ajustes', 'Ajustes'],
];

// A version is not a decimal number: "driver 560.94", "QUELMO 1.0.1", "versões até a 2.9", an address
// with several dots; a number followed by a unit is a measure.
const VERSOES = /\b(versão|versões até a|desde a|a|driver|QUELMO)\s+v?\d+(\.\d+)+(?![\d.])(?!\s*(GB|MB|ms|s\b|%|FPS|Hz|µs))/gi;
const DECIMAL_COM_PONTO = /(?<![\d.,])\d+\.\d+(?![\d.])/g;
const MILHARES = /^\d{1,3}(\.\d{3})+$/;

function numerosComPonto(texto) {
  return [...String(texto).replace(VERSOES, '').matchAll(DECIMAL_COM_PONTO)].map((m) => m[0]).filter((n) => !MILHARES.test(n));
}

// Every text the page shows under <main>, as it appears, kept for the end; code (paths, keys of a
// game's file) is what it is.
async function guardarTudoQueAparece(page) {
  await page.evaluate(() => {
    const vistos = (window.__textosVistos = new Set());
    const ler = (no) => {
      const alvo = no.nodeType === Node.TEXT_NODE ? no.parentElement : no;
      if (!alvo || !alvo.closest?.('main') || alvo.closest('code, kbd, pre')) return;
      const t = (no.nodeType === Node.TEXT_NODE ? no.textContent : no.innerText ?? '').trim();
      if (t) vistos.add(t);
    };
    const varrer = (raiz) => {
      const w = document.createTreeWalker(raiz, NodeFilter.SHOW_TEXT);
      for (let n = w.nextNode(); n; n = w.nextNode()) ler(n);
    };
    varrer(document.body);
    new MutationObserver((ms) => {
      for (const m of ms) {
        if (m.type === 'characterData') ler(m.target);
        for (const n of m.addedNodes ?? []) n.nodeType === Node.TEXT_NODE ? ler(n) : n.nodeType === Node.ELEMENT_NODE && varrer(n);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
}

// The commands a screen sends when it opens have all answered.
function contarPedidos(page) {
  const abertos = new Set();
  page.on('request', (r) => r.url().includes('/__quelmo/invocar/') && abertos.add(r));
  const fim = (r) => abertos.delete(r);
  page.on('requestfinished', fim);
  page.on('requestfailed', fim);
  return () => abertos.size;
}

async function abrirArea(page, grupo, area, pendentes) {
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: grupo }).click();
  await page.getByRole('navigation', { name: `Áreas de ${grupo}` }).getByRole('button', { name: area }).click();
  await expect.poll(pendentes, { timeout: 60_000 }).toBe(0);
}

test.describe('o que o jogador lê', () => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');

  test('números com vírgula, datas dd/mm/aaaa e nomes que o jogador conhece em todas as áreas', async ({ page, quelmo }) => {
    test.setTimeout(600_000);
    const pendentes = contarPedidos(page);
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    await fecharOBalaoQuandoAtrapalhar(page);
    await guardarTudoQueAparece(page);
    await invocar(page, 'optimize_now', { only: null, nivel: 'Competitivo' });
    await invocar(page, 'config_motor_aplicar', { jogo: 'fortnite' });

    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    await quelmo.depressa(() => expect.poll(async () => (await invocar(page, 'biblioteca_de_jogos')).length, { timeout: 150_000 }).toBeGreaterThan(0));
    quelmo.ferramenta('fechar-processo', 'cs2.exe');
    await expect(page.locator('html')).not.toHaveClass(/jogo-aberto/, { timeout: 15_000 });

    // Measurements a player starts, so their answers are on the screens too.
    await abrirArea(page, 'Meu PC', 'Latência', pendentes);
    await page.getByRole('button', { name: 'Começar a medir' }).click();
    await expect(page.getByRole('button', { name: 'Medir de novo' })).toBeEnabled({ timeout: 120_000 });
    await abrirArea(page, 'Meu PC', 'Rede', pendentes);
    await page.getByRole('button', { name: 'Testar a placa' }).click();
    await quelmo.depressa(() => expect(page.getByRole('button', { name: 'Testar de novo' })).toBeEnabled({ timeout: 180_000 }));

    for (const [grupo, area] of AREAS) {
      await abrirArea(page, grupo, area, pendentes);
      if (area === 'Sistema') {
        const abas = page.getByRole('tablist', { name: 'Partes do Sistema' }).getByRole('tab');
        for (const aba of await abas.allInnerTexts()) {
          await abas.filter({ hasText: aba }).click();
          await expect.poll(pendentes, { timeout: 60_000 }).toBe(0);
          if (aba === 'BIOS') await capturar(page, 'textos-sistema-bios');
        }
      }
      if (area === 'Histórico') {
        const ver = page.getByRole('button', { name: 'Ver o que mudou' });
        for (let n = await ver.count(); n > 0; n--) await ver.first().click();
        await expect(ver).toHaveCount(0);
        await capturar(page, 'textos-historico-aberto');
      }
    }

    const vistos = await page.evaluate(() => [...window.__textosVistos]);
    const comPonto = vistos.map((t) => [t, numerosComPonto(t)]).filter(([, n]) => n.length);
    expect(comPonto, 'frases com ponto decimal').toEqual([]);

    const todos = vistos.join('\n');
    const proibidos = [
      ['hora na data da BIOS', /\d{2}\/\d{2}\/\d{4} 00:00:00/],
      ['data no formato do Windows', /\b\d{4}-\d{2}-\d{2}\b/],
      ['id de ajuste no lugar do nome', /\bforeground_priority\b|\bmmcss_games\b/],
      ['crase num recado', /`/],
    ];
    for (const [motivo, padrao] of proibidos) expect(todos, motivo).not.toMatch(padrao);
    expect(todos).toContain('1820 · 20/08/2024');
    expect(todos).toContain('versão 560.94');
  });
});
