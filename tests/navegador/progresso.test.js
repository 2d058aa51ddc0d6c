// Long work on a fresh PC shows the shared progress bar from the click on, then each step and the time
// left, until the answer comes.
import { test, expect, capturar, pularApresentacao, irPara, invocar, TEM_ABRIR_JOGO } from './fixture.js';

const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });
const RESTANTE = / · (faltam uns (\d+) (s|min)|falta cerca de 1 min|falta pouco)$/;

const CASOS = [
  {
    nome: 'o teste da placa de rede',
    area: ['Meu PC', 'Rede'],
    secao: 'Testar a placa de rede',
    botao: 'Testar a placa',
    barra: 'Teste da placa',
    passo: /^\d de \d: \S.*\. (Medindo|Desligando)/,
    fim: (s) => s.getByRole('button', { name: 'Testar de novo' }),
    // What it promises is what it counts: under a minute an option, four options at most.
    promessa: 'Cada opção que a placa tem leva menos de um minuto',
    maximoEmMinutos: 4,
  },
  {
    nome: 'o teste dos núcleos em Energia',
    area: ['Meu PC', 'Energia'],
    jogo: true,
    secao: 'Processador no jogo',
    botao: 'Testar',
    barra: 'Teste dos núcleos',
    passo: /^Rodada [1-3] de 3: (em todos os núcleos|só nos de desempenho)\. Continue jogando na mesma cena\./,
    fim: (s) => s.locator('.ultimo-teste'),
    promessa: 'pouco mais de 1 minuto',
    maximoEmMinutos: 1,
  },
  {
    nome: '"Vazezevr agora"',
    area: ['Jogar', 'Turbo'],
    secao: 'Vazezevr agora',
    botao: 'Vazezevr agora',
    barra: 'Ajustes aplicados',
    passo: /\S…/,
    fim: (s) => s.locator('p.frase'),
  },
];

for (const c of CASOS)
  test(`${c.nome}: barra desde o clique, o passo e quanto falta`, async ({ page, quelmo }) => {
    test.skip(!!c.jogo && !TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
    test.setTimeout(300_000);
    await page.goto(quelmo.endereco);
    await pularApresentacao(page);
    await irPara(page, ...c.area);
    const s = secao(page, c.secao);
    if (c.jogo) {
      quelmo.ferramenta('relogio', 'virtual:20');
      quelmo.ferramenta('abrir-jogo', 'cs2.exe');
      await expect.poll(async () => (await invocar(page, 'nucleos_da_maquina')).jogo_nome, { timeout: 60_000 }).not.toBeNull();
    }
    if (c.promessa) await expect(s).toContainText(c.promessa, { timeout: 60_000 });
    // Seen as they happen: the page may pass through a step faster than a poll.
    await page.evaluate(() => {
      window.__andamentos = [];
      new MutationObserver(() => {
        for (const n of document.querySelectorAll('.progresso .andamento')) {
          const t = n.textContent.trim();
          if (window.__andamentos.at(-1) !== t) window.__andamentos.push(t);
        }
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });

    await s.getByRole('button', { name: c.botao, exact: true }).click();
    const barra = s.getByRole('progressbar', { name: c.barra });
    await expect(barra).toBeVisible();
    await expect(s.locator('.andamento')).toHaveText(c.passo, { timeout: 120_000 });
    await capturar(page, `progresso-${c.barra.replace(/\W+/g, '-').toLowerCase()}`);
    await quelmo.depressa(() => expect(c.fim(s)).toBeVisible({ timeout: 240_000 }));

    const vistos = await page.evaluate(() => window.__andamentos);
    const comRestante = vistos.filter((t) => RESTANTE.test(t));
    expect(comRestante.length, vistos.join('\n')).toBeGreaterThan(0);
    for (const t of comRestante) {
      const [, , n, unidade] = t.match(RESTANTE);
      if (c.maximoEmMinutos && unidade === 'min') expect(Number(n), t).toBeLessThanOrEqual(c.maximoEmMinutos);
    }
  });
