// The proof screen on the real program: a new user's first look, the laboratory with a game open, failing
// reads shown as text, a simulated match with its chart; the per-game cards in demonstration mode.
import { test, expect, capturar, pularApresentacao, TEM_ABRIR_JOGO } from './fixture.js';

const invocar = (page, nome, argumentos = {}) =>
  page.evaluate(([n, a]) => window.__QUELMO_INTERNOS__.invocar(n, a), [nome, argumentos]);

function registrarComandos(page) {
  const nomes = [];
  page.on('request', (r) => {
    const m = r.url().match(/\/__quelmo\/invocar\/([^/?]+)/);
    if (m) nomes.push(decodeURIComponent(m[1]));
  });
  return nomes;
}

async function irPara(page, grupo, area) {
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: grupo }).click();
  await page.getByRole('navigation', { name: `Áreas de ${grupo}` }).getByRole('button', { name: area }).click();
  await expect(page.getByRole('heading', { level: 1, name: area })).toBeVisible();
}

async function abrirProva(page, endereco) {
  await page.goto(endereco);
  await pularApresentacao(page);
  await irPara(page, 'Prova', 'Prova');
}

const secao = (page, titulo) => page.locator('section.secao').filter({ has: page.getByRole('heading', { level: 2, name: titulo, exact: true }) });

test('sem partida ainda: os textos de vazio, o Lab sem jogo não mede e o disco responde', async ({ page, quelmo }) => {
  const comandos = registrarComandos(page);
  await abrirProva(page, quelmo.endereco);
  await expect(page.getByText('Ainda não há partida medida. Jogue alguns minutos com o QUELMO aberto: ele mede sozinho, sem nada por cima do jogo.')).toBeVisible();
  await expect(page.getByText('Sem partida medida ainda: o diagnóstico aparece depois da primeira.')).toBeVisible();
  await expect(page.getByText('Abra o jogo para medir.')).toBeVisible();
  await capturar(page, 'prova-inicio');

  await page.getByRole('button', { name: 'Medir antes' }).click();
  await expect(page.getByRole('alert').getByText('Abra o jogo primeiro: o Lab mede o jogo aberto.', { exact: true })).toBeVisible();
  expect(comandos).toContain('jogo_aberto');
  expect(comandos).not.toContain('lab_medir');
  await capturar(page, 'prova-lab-sem-jogo');

  const disco = secao(page, 'O jogo está esperando o disco?');
  await expect(disco.getByText(/^Usa a medição de quadros da última partida/)).toBeVisible();
  await disco.getByRole('button', { name: 'Conferir' }).click();
  // No match measured yet: the verdict is "Falta medir", without a tone dot, over its four readings.
  await expect(disco.getByRole('button', { name: 'Ler de novo' })).toBeVisible({ timeout: 60_000 });
  await expect(disco.locator('.veredito')).toHaveText('Falta medir');
  await expect(disco.locator('.veredito .ponto')).toHaveCount(0);
  await expect(disco.locator('dt')).toHaveText(['Trancos por minuto', 'Com o disco ocupado', 'Resposta do disco', 'Memória do sistema']);
  await expect(disco.getByText(/^Usa a medição de quadros/)).toHaveCount(0);
  await capturar(page, 'prova-disco');

  // With no proof stored, sharing says how to make one with what this console has.
  const vazezevr = secao(page, 'Prova do Vazezevr');
  await expect(vazezevr.getByText('Ainda não há prova alternada guardada. Ela é feita pelo Turbo (“Provar”), alternando com e sem a mudança no mesmo jogo.')).toBeVisible();
  await vazezevr.getByRole('button', { name: 'Copiar resultado para o Discord' }).click();
  await expect(vazezevr.getByRole('status')).toHaveText(
    'Ainda não há prova no jogo nesta máquina. Com o jogo aberto, ligue o Turbo e toque em Provar: a prova alterna com e sem a mudança, e o resultado fica na Prova.',
  );
  await vazezevr.scrollIntoViewIfNeeded();
  await capturar(page, 'prova-sem-prova-para-copiar');
});

test('"Medir agora" dá as cinco leituras e "Medir no jogo" conta de 8 a 1 antes', async ({ page, quelmo }) => {
  test.setTimeout(240_000);
  await abrirProva(page, quelmo.endereco);
  const card = secao(page, 'O que segura o jogo, medido no jogo');
  await card.getByRole('button', { name: 'Medir agora' }).click();
  await expect(card.getByRole('progressbar')).toBeVisible();
  await capturar(page, 'prova-ao-vivo-medindo');
  await expect(card.getByRole('button', { name: 'Medir de novo no jogo' }).or(card.locator('.erro'))).toBeVisible({ timeout: 180_000 });
  if (await card.locator('.erro').isVisible()) throw new Error('diagnostico_ao_vivo falhou: ' + (await card.locator('.erro').textContent()));
  for (const nome of ['Processador', 'Memória livre', 'Disco', 'Placa de vídeo', 'Memória de vídeo'])
    await expect(card.locator('dt', { hasText: nome }).first()).toBeVisible();
  await expect(card.getByText(/tipos de gargalo avaliados/)).toBeVisible();
  await capturar(page, 'prova-ao-vivo-resultado');

  // The countdown is read from the page's own clock, which stands still from here on.
  await page.clock.install();
  await page.clock.pauseAt(new Date(Date.now() + 60_000));
  await card.getByRole('button', { name: 'Medir de novo no jogo' }).click();
  const contagem = card.getByRole('status').filter({ hasText: /^Volte para o jogo/ });
  await expect(contagem).toHaveText('Volte para o jogo: a medição começa em 8 s.');
  await capturar(page, 'prova-ao-vivo-contagem');
  for (let s = 7; s >= 1; s--) {
    await page.clock.runFor(1000);
    await expect(contagem).toHaveText(`Volte para o jogo: a medição começa em ${s} s.`);
  }
  await page.clock.runFor(1000);
  await expect(card.getByRole('progressbar')).toBeVisible();
  await expect(card.getByRole('button', { name: 'Medir agora' })).toHaveCount(0);
});

test('com o cs2.exe aberto, três rodadas antes chegam ao passo 2 e "Recomeçar o teste" esvazia', async ({ page, quelmo }) => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
  test.setTimeout(300_000);
  await abrirProva(page, quelmo.endereco);
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  // The shell has seen the game once its hint goes.
  await expect(page.getByText('Abra o jogo para medir.')).toHaveCount(0, { timeout: 60_000 });
  const lab = secao(page, 'Laboratório de antes e depois');
  const antes = lab.getByRole('button', { name: /^(Medir antes|Medindo…)/ });
  for (let i = 1; i <= 3; i++) {
    await antes.click();
    await expect(lab.getByRole('button', { name: /^Medindo… \d+\/30 s$/ })).toBeVisible();
    if (i === 1) await capturar(page, 'prova-lab-medindo');
    await expect(lab.getByRole('button', { name: 'Medir antes' })).toBeEnabled({ timeout: 120_000 });
    await expect(page.getByRole('alert')).toHaveCount(0);
    await expect(lab.locator('[aria-label="Antes"] .numero')).toHaveText(String(i));
  }
  await expect(lab.locator('li[aria-current="step"]')).toHaveText(/Mudar algo \(Turbo, ajuste, driver\)/);
  await expect(lab.locator('li.feito')).toHaveText(/Medir antes/);
  await expect(lab.getByRole('button', { name: 'Medir depois' })).toHaveClass(/primario/);
  await expect(lab.getByRole('button', { name: 'Medir antes' })).not.toHaveClass(/primario/);
  const resultado = page.locator('section.resultado');
  await expect(resultado.getByRole('heading', { name: /^Resultado/ })).toBeVisible();
  await expect(resultado.locator('tbody tr')).not.toHaveCount(0);
  await capturar(page, 'prova-lab-passo-2');

  await resultado.getByRole('button', { name: 'Recomeçar o teste' }).click();
  await expect(resultado).toHaveCount(0);
  await expect(lab.locator('[aria-label="Antes"] .numero')).toHaveText('0');
  await expect(lab.locator('li[aria-current="step"]')).toHaveText(/Medir antes/);
  await capturar(page, 'prova-lab-recomecado');
});

test('cada leitura que falha sozinha mostra o texto como veio e o resto continua', async ({ page, quelmo }) => {
  const texto = '<b>x</b> falhou';
  for (const c of ['lab_estado', 'receita_da_partida', 'diagnostico_da_partida', 'protocolo_de_grupos', 'relatorio_da_ultima_partida', 'laboratorio_de_streaming'])
    await page.route(`**/__quelmo/invocar/${c}`, (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify({ erro: texto }) }));
  await abrirProva(page, quelmo.endereco);
  await expect(page.getByRole('alert').getByText(texto, { exact: true })).toBeVisible();
  await expect(page.getByText('Não consegui montar o diagnóstico agora: ' + texto, { exact: true })).toBeVisible();
  await expect(secao(page, 'Testar um grupo de cada vez').getByText(texto, { exact: true })).toBeVisible();
  await expect(page.getByText(/^Ainda não há partida medida\./)).toBeVisible();
  // With the state unread no step is current and no side button is primary.
  const lab = secao(page, 'Laboratório de antes e depois');
  await expect(lab.locator('li[aria-current="step"]')).toHaveCount(0);
  await expect(lab.locator('.btn.primario')).toHaveCount(0);
  const disco = secao(page, 'O jogo está esperando o disco?');
  await disco.getByRole('button', { name: 'Conferir' }).click();
  await expect(disco.getByRole('alert').getByText(texto, { exact: true })).toBeVisible();
  await expect(page.locator('.area-corpo b')).toHaveCount(0);
  // The sections whose reads answered are still there.
  await expect(secao(page, 'Diagnóstico')).toBeVisible();
  await expect(secao(page, 'O que segura o jogo, medido no jogo').getByRole('button', { name: 'Medir agora' })).toBeEnabled();
  await capturar(page, 'prova-falhas');
});

// Without a game the real investigation refuses; the offer, the test and the give-back are staged
// through the page's route here, with markup in the names (the real ones run on the stutter PC below).
test('investigar travadas: a recusa vai para a linha de mensagem; o teste acalma e "Devolver agora" devolve', async ({ page, quelmo }) => {
  const responder = (corpo) => (r) => r.fulfill({ contentType: 'application/json', body: JSON.stringify(corpo) });
  const valor = (v) => responder({ ok: v });
  await abrirProva(page, quelmo.endereco);
  const diag = secao(page, 'Diagnóstico');
  await diag.getByRole('button', { name: 'Investigar' }).nth(1).click();
  await expect(diag.getByText('Abra o jogo e entre numa partida (fora do menu) antes de investigar.', { exact: true })).toBeVisible({ timeout: 30_000 });
  await expect(diag.getByRole('button', { name: 'Investigar' })).toHaveCount(2);
  for (const b of await diag.getByRole('button', { name: 'Investigar' }).all()) await expect(b).toBeEnabled();
  await capturar(page, 'prova-travadas-sem-jogo');

  let soltar;
  const segura = new Promise((r) => (soltar = r));
  await page.route('**/__quelmo/invocar/investigar_travadas', async (r) => {
    await segura;
    await valor({
      jogo: 'cs2.exe',
      investigacao: { avaliacoes: [{ hipotese: { tipo: 'Processo', nome: '<i>obs64.exe</i>' }, confianca: 'Forte', episodios_com_sinal: 4, episodios_cobertos: 5, a_favor: ['4 de 5 travadas aconteceram com o obs64.exe usando o processador.'] }] },
      teste_possivel: '<i>obs64.exe</i>',
      motivo_sem_teste: null,
    })(r);
  });
  await page.route('**/__quelmo/invocar/testar_causa_da_travada', valor({ processo: '<i>obs64.exe</i>', mantido: true, aviso: null, frase: 'x' }));
  await page.route('**/__quelmo/invocar/devolver_teste_da_travada', valor('Prioridade devolvida a 1 processo(s)'));
  await diag.getByRole('button', { name: 'Investigar' }).nth(1).click();
  await expect(diag.getByRole('button', { name: 'Medindo 30 s…' })).toBeDisabled();
  await expect(diag.getByRole('button', { name: 'Investigar' })).toBeDisabled();
  soltar();
  await expect(diag.locator('.suspeito strong')).toHaveText(['O <i>obs64.exe</i> usando o processador']);
  await expect(diag.locator('.oferta strong')).toHaveText('<i>obs64.exe</i>');
  await diag.getByRole('button', { name: 'Testar' }).click();
  await expect(diag.getByText('<i>obs64.exe</i> era a causa: fica acalmado até o jogo fechar.', { exact: true })).toBeVisible();
  await expect(diag.locator('i')).toHaveCount(0);
  await capturar(page, 'prova-travadas-teste');
  await diag.getByRole('button', { name: 'Devolver agora' }).click();
  await expect(diag.getByText('Prioridade devolvida a 1 processo(s)', { exact: true })).toBeVisible();
  await expect(diag.getByText(/era a causa/)).toHaveCount(0);
});

// The stutter template: cs2.exe hitches while updater.exe runs uncalmed, and calming it thins them.
test.describe('no PC das travadas', () => {
  test.use({ modelo: 'travadas' });

  test('com o cs2.exe aberto a investigação oferece "Testar", o teste acalma o updater.exe e "Devolver agora" devolve', async ({ page, quelmo }) => {
    test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
    test.setTimeout(600_000);
    // The page investigates 30 s. updater.exe takes its share from 1 s before each hitch to 0.6 s after:
    // at 24 or more a minute that share is above zero in most half-second samples, its median with it,
    // and three times the median tops the share itself, so no look names it. At the template's 12 a
    // minute 30 s often hold fewer than the 5 hitches a suspect needs. 15 sits between.
    // Where the test starts on the machine's clock hangs on the host's pace, and so do the hitches its
    // windows hold: calmed to 0.3, the draws of a few starts (4010 to 4021 s after the boot, next to
    // where this test starts) leave no reliable fall. At 0.2 every start up to 10 500 s after the boot keeps it.
    quelmo.ferramenta('quadros', 'cs2.exe', 'travadas_ligadas',
      JSON.stringify({ processo: 'updater.exe', por_minuto: 15, ms: 40, fator_acalmado: 0.2, custo_de_fps_acalmado: 0.01, cpu_do_processo_pct: 40 }));
    const prioridade = (nome) => {
      const linha = quelmo.ferramenta('mostrar').split('\n').find((l) => new RegExp(`^\\s+\\d+\\s+${nome.replace('.', '\\.')}\\s`).test(l));
      return Number(linha?.match(/prioridade\s+(\d+)/)?.[1]);
    };
    await abrirProva(page, quelmo.endereco);
    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    await expect(page.getByText('Abra o jogo para medir.')).toHaveCount(0, { timeout: 60_000 });
    expect(prioridade('updater.exe')).toBe(32);
    // Three minutes into the game the automatic measurement takes PresentMon for 20 s: a cause test
    // starting then finds it busy and is void. Whether the test gets there first depends on the host's
    // speed, so the measurement goes first (the next is 20 minutes away).
    await quelmo.depressa(() => expect.poll(() => quelmo.log(), { timeout: 180_000 }).toMatch(/medição automática de cs2\.exe/));

    // The real answer is held until the running state has been seen.
    let soltar;
    const segura = new Promise((r) => (soltar = r));
    await page.route('**/__quelmo/invocar/investigar_travadas', async (r) => {
      const real = await r.fetch({ timeout: 180_000 });
      await segura;
      await r.fulfill({ response: real });
    });
    const diag = secao(page, 'Diagnóstico');
    await diag.locator('.bloco.travadas').getByRole('button', { name: 'Investigar' }).click();
    await expect(diag.getByRole('button', { name: 'Medindo 30 s…' })).toBeDisabled();
    await expect(diag.getByRole('button', { name: 'Investigar' })).toBeDisabled();
    await capturar(page, 'prova-travadas-medindo');
    soltar();
    // Which 30 s of the drawn hitches a look sees is chance (about one look in three names no one): the
    // page then says to look again, and a person does.
    const oferta = diag.locator('.oferta strong');
    const nada = diag.getByText(/^Nada apareceu nos 30 s do /);
    await expect(oferta.or(nada)).toBeVisible({ timeout: 120_000 });
    await page.unroute('**/__quelmo/invocar/investigar_travadas');
    for (let vez = 2; vez <= 6 && (await nada.isVisible()); vez++) {
      const resposta = page.waitForResponse((r) => r.url().endsWith('/__quelmo/invocar/investigar_travadas'), { timeout: 180_000 });
      await diag.locator('.bloco.travadas').getByRole('button', { name: 'Investigar' }).click();
      await resposta;
    }
    await expect(oferta).toHaveText('updater.exe');
    await expect(diag.locator('.suspeito strong').filter({ hasText: 'O updater.exe usando o processador' })).toHaveCount(1);
    await expect(diag.locator('.suspeito').filter({ hasText: 'O updater.exe' }).getByText(/^\d+ de \d+ travadas com o sinal ligado$/)).toBeVisible();
    await capturar(page, 'prova-travadas-oferta');

    await diag.getByRole('button', { name: 'Testar' }).click();
    await expect(diag.getByRole('button', { name: 'Testando…' })).toBeDisabled();
    await expect(diag.getByRole('button', { name: 'Investigar' })).toHaveCount(2);
    for (const b of await diag.getByRole('button', { name: 'Investigar' }).all()) await expect(b).toBeDisabled();
    // Either verdict ends the wait; one that is not the cause fails with the program's own account of
    // the test (its decision, rates and any window or capture left out).
    const veredito = diag.getByText(/^updater\.exe (era a causa|não mudou as travadas)/);
    await quelmo.depressa(() => expect(veredito).toBeVisible({ timeout: 480_000 }));
    expect(await veredito.textContent(), quelmo.log().match(/teste da travada: .*/g)?.join('\n')).toBe(
      'updater.exe era a causa: fica acalmado até o jogo fechar.',
    );
    expect(prioridade('updater.exe')).toBe(16384);
    await capturar(page, 'prova-travadas-acalmado');

    await diag.getByRole('button', { name: 'Devolver agora' }).click();
    await expect(diag.getByRole('status')).toHaveText('Prioridade devolvida a 1 processo(s).');
    await expect(diag.getByText(/era a causa/)).toHaveCount(0);
    expect(prioridade('updater.exe')).toBe(32);
    await capturar(page, 'prova-travadas-devolvido');
  });
});

test('depois de uma partida simulada: gráfico com janelas, ponteiro, causas e limites', async ({ page, quelmo }) => {
  test.skip(!TEM_ABRIR_JOGO, 'quelmo-pc sem abrir-jogo');
  test.setTimeout(300_000);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  quelmo.ferramenta('abrir-jogo', 'cs2.exe');
  // Three automatic measurements, twenty simulated minutes apart.
  await quelmo.depressa(
    () => expect.poll(async () => (await invocar(page, 'relatorio_da_ultima_partida'))?.pontos?.length ?? 0, { timeout: 200_000 }).toBeGreaterThan(2),
    600,
  );
  quelmo.ferramenta('fechar-processo', 'cs2.exe');
  quelmo.ferramenta('relogio', 'virtual:1');
  const relatorio = await invocar(page, 'relatorio_da_ultima_partida');
  const n = relatorio.pontos.filter((p) => typeof p.fps === 'number').length;

  await irPara(page, 'Prova', 'Prova');
  const partida = secao(page, 'Sua última partida');
  const grafico = partida.getByRole('img', { name: `FPS ao longo da partida: ${n} janelas medidas` });
  await expect(grafico).toBeVisible();
  await expect(partida.locator('table.leitor tbody tr')).toHaveCount(n);
  await expect(partida.locator('table.leitor caption')).toHaveText('FPS de cada janela medida');
  await expect(partida.locator('dt', { hasText: 'Quando' })).toBeVisible();
  await capturar(page, 'prova-partida');

  await grafico.scrollIntoViewIfNeeded();
  const caixa = await grafico.boundingBox();
  await page.mouse.move(caixa.x + caixa.width * 0.5, caixa.y + caixa.height * 0.5);
  await expect(partida.getByRole('status')).toHaveText(/^\d+ min: [\d.]+ FPS/);
  await capturar(page, 'prova-partida-ponteiro');
  await page.mouse.move(caixa.x + caixa.width * 0.5, caixa.y + caixa.height + 200);
  await expect(partida.getByRole('status')).toHaveCount(0);

  await expect(secao(page, 'Por que seu jogo roda assim')).toBeVisible();
  await expect(secao(page, 'O que este PC permite')).toBeVisible();
  await capturar(page, 'prova-causas');

});

test.describe('demonstração', () => {
  test('cartões do jogo: a escolha de atraso sobrevive a reabrir e a receita da outra escolha avisa', async ({ page, demonstracao }) => {
    await page.goto(demonstracao + '/');
    await pularApresentacao(page);
    await irPara(page, 'Jogar', 'Jogos');
    const grade = page.locator('.secao.todos .grade');
    await grade.getByRole('button').filter({ hasText: 'FiveM' }).click();
    // The recording's FiveM: the Turbo measured it with the lower delay chosen, and no proof came.
    const turbo = page.locator('.cartao-por-jogo.turbo');
    await expect(turbo.getByRole('radio', { name: 'Menor atraso' })).toHaveAttribute('aria-checked', 'true');
    await expect(turbo.getByText('Quem segura aqui é')).toBeVisible();
    await expect(turbo.getByText('ainda sem prova')).toBeVisible();
    // Its timeline entry is named by its process, in another case, and still found through the catalogue.
    const linha = page.locator('details.linha-do-tempo');
    await expect(linha.locator('summary')).toHaveText('O que mudou neste jogo · poucas partidas');
    await capturar(page, 'jogos-cartoes-fivem');

    await turbo.getByRole('radio', { name: 'Mais FPS' }).click();
    await expect(turbo.getByText('A receita era da outra escolha: o próximo Turbo mede este jogo de novo.')).toBeVisible();
    await expect(turbo.getByText(/^Ainda sem receita: /)).toBeVisible();
    await capturar(page, 'jogos-cartoes-mais-fps');

    await grade.getByRole('button').filter({ hasText: 'Counter-Strike 2' }).click();
    await expect(turbo.getByText('Sem geração de quadros: jogo competitivo, cada milissegundo conta.')).toBeVisible();
    await grade.getByRole('button').filter({ hasText: 'FiveM' }).click();
    await expect(turbo.getByRole('radio', { name: 'Mais FPS' })).toHaveAttribute('aria-checked', 'true');
    await expect(turbo.getByText(/^Ainda sem receita: /)).toBeVisible();
    await linha.locator('summary').click();
    await expect(linha.getByText('1 partida comparável de 6 necessárias: ainda não dá para dizer se caiu. Partidas com gerador de quadros não contam.')).toBeVisible();
    await capturar(page, 'jogos-linha-do-tempo');
  });

  test('a prova na gravação: a nota da partida gravada, a investigação com o jogo e a mensagem de compartilhar', async ({ page, demonstracao }) => {
    await page.goto(demonstracao + '/');
    await pularApresentacao(page);
    await page.getByRole('button', { name: 'Simular jogo' }).click();
    await irPara(page, 'Prova', 'Prova');
    await expect(page.getByText('Nota 89 de 100', { exact: true })).toBeVisible();
    await page.clock.install();
    await page.clock.pauseAt(new Date(Date.now() + 60_000));
    const diag = secao(page, 'Diagnóstico');
    await diag.getByRole('button', { name: 'Investigar' }).nth(1).click();
    await page.clock.runFor(1300);
    await expect(diag.getByText('Nada apareceu nos 30 s do FiveM. Se a travada é rara, jogue até ela acontecer e investigue logo depois.')).toBeVisible();
    await capturar(page, 'demonstracao-prova-teste');

    // Sharing fails here; the message goes 3.5 s after the last click, not the first.
    const partilha = secao(page, 'Prova do Vazezevr');
    await partilha.getByRole('button', { name: 'Copiar resultado para o Discord' }).click();
    await expect(partilha.getByText(/^Ainda não há prova no jogo nesta máquina\./)).toBeVisible();
    await page.clock.runFor(2000);
    await partilha.getByRole('button', { name: 'Copiar resultado para o Discord' }).click();
    await page.clock.runFor(2000);
    await expect(partilha.getByRole('status')).toBeVisible();
    await page.clock.runFor(1600);
    await expect(partilha.getByRole('status')).toHaveCount(0);
  });
});

// One match of a game outside the Turbo's catalogue: the games screen features it. Every game this
// template installs is in the catalogue, so the Turbo would know any of them.
const PARTIDA_DE_JOGO_DESCONHECIDO = {
  jogo: 'JogoDaCasa.exe', quando: 1765800000, fps: 90, low_1pct: 60, engasgos_por_minuto: 2, segundos: 600,
  confiavel: true, mudancas_aplicadas: 0, versao_do_formato: 1,
};

test.describe('num PC de 8 GB, HD e 4 núcleos', () => {
  test.use({
    modelo: 'pc-8gb-hd-4-nucleos',
    arquivos: { 'disco/C/Users/jogador/AppData/Roaming/brevane/medicoes.json': JSON.stringify([PARTIDA_DE_JOGO_DESCONHECIDO]) },
  });
  test('"O que este PC permite" lista os limites que o perfil dele responde', async ({ page, quelmo }) => {
    await abrirProva(page, quelmo.endereco);
    const perfil = await invocar(page, 'perfil_do_pc');
    const limites = secao(page, 'O que este PC permite');
    await expect(limites.getByText(/^O que este hardware permite\./)).toBeVisible();
    await expect(limites.locator('li strong')).toHaveCount(perfil.limitacoes.length);
    for (const [tipo, lider] of [['PoucaMemoria', /^\d+ GB de memória\.$/], ['SistemaEmHd', /^Windows num HD, não SSD\.$/], ['PoucosNucleos', /^4 núcleos no processador\.$/]])
      if (perfil.limitacoes.some((l) => l.tipo === tipo)) await expect(limites.locator('li strong').filter({ hasText: lider })).toHaveCount(1);
    await limites.scrollIntoViewIfNeeded();
    await capturar(page, 'prova-limites-8gb');
    // A game the Turbo does not know yet shows no Turbo card; the community card stays hidden without an answer.
    // Both cards come only with their answers, so they are judged after them.
    const resposta = (comando, campo) =>
      page.waitForResponse((r) => r.url().endsWith('/__quelmo/invocar/' + comando) && r.request().postDataJSON()?.[campo] === 'jogodacasa');
    const respostas = Promise.all([resposta('turbo_do_jogo', 'nome'), resposta('comunidade_parecidos', 'jogo')]);
    await irPara(page, 'Jogar', 'Jogos');
    await expect(page.locator('.secao.destaque')).toHaveAttribute('aria-label', 'jogodacasa');
    const [turbo, parecidos] = await Promise.all((await respostas).map((r) => r.json()));
    expect(turbo.ok.id).toBeNull();
    expect(parecidos.erro).toBeTruthy();
    await expect(page.locator('.cartao-por-jogo.turbo')).toHaveCount(0);
    await expect(page.locator('.cartao-por-jogo.parecidos')).toHaveCount(0);
  });
});
