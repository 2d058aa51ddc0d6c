// The system screen on the real program over fresh simulated PCs: tweaks applied and undone, start-up
// entries, clean-up of real files, the opener, the restore point that hangs, the load tab, the
// firmware sheet and its restart, and the advanced clean-up of a "Windows lite".
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test, expect, capturar, capturarNasJanelas, pularApresentacao, irPara, registrarComandos, responderNoLugar, fecharOBalaoQuandoAtrapalhar, pedidosEntregues } from './fixture.js';

const aba = (page, nome) => page.getByRole('tablist', { name: 'Partes do Sistema' }).getByRole('tab', { name: nome, exact: true });
const nota = (page) => page.locator('.area-corpo > .recado[role="status"]');

async function abrirSistema(page, quelmo) {
  await fecharOBalaoQuandoAtrapalhar(page);
  await page.goto(quelmo.endereco);
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Sistema');
}

test.describe('desktop-nvidia', () => {
  test.use({ modelo: 'desktop-nvidia' });

  test('ajustes: lendo, as cinco categorias, aplicar e desfazer; limpeza de arquivos velhos; o abridor', async ({ page, quelmo }) => {
    // The catalogue answers only once the loading look has been seen.
    let soltar;
    const visto = new Promise((f) => (soltar = f));
    await page.route('**/__quelmo/invocar/list_optimizations', async (r) => {
      await visto;
      await r.continue();
    });
    await abrirSistema(page, quelmo);
    await expect(page.getByRole('status').filter({ hasText: 'Lendo os ajustes deste PC' })).toBeVisible();
    soltar();
    await page.getByRole('checkbox', { name: 'Só os recomendados' }).uncheck();
    await expect(page.getByRole('heading', { level: 2 })).toHaveText(['Jogos', 'Sistema', 'Rede', 'Inicialização', 'Privacidade'], { timeout: 60_000 });
    await page.unroute('**/__quelmo/invocar/list_optimizations');
    await expect(page.locator('.filtros')).toHaveText(/^0 aplicados de \d+/);

    const item = page.locator('li.ajuste').filter({ has: page.getByRole('button', { name: 'Aplicar' }) }).filter({ hasNotText: 'reiniciar' }).first();
    const id = await item.getAttribute('data-id');
    const nome = await item.locator('strong').first().textContent();
    const mesmo = page.locator(`li.ajuste[data-id="${id}"]`);
    await mesmo.getByRole('button', { name: 'Aplicar' }).click();
    await expect(nota(page)).toHaveText(`${nome}: aplicado.`, { timeout: 60_000 });
    await expect(mesmo.locator('.etiquetas')).toHaveText(/^Aplicado/);
    await expect(page.locator('.filtros')).toHaveText(/^1 aplicado de \d+/);
    await capturar(page, 'sistema-ajustes');
    await mesmo.getByRole('button', { name: 'Desfazer' }).click();
    await expect(nota(page)).toHaveText(`${nome}: desfeito.`, { timeout: 60_000 });
    await expect(mesmo.getByRole('button', { name: 'Aplicar' })).toBeVisible();

    await aba(page, 'Limpeza').click();
    await expect(page.getByText('Medindo quanto dá para liberar…').or(page.locator('li.alvo').first())).toBeVisible();
    await page.getByRole('button', { name: 'Configurar limpeza automática' }).click();
    await expect.poll(() => quelmo.log()).toContain('abridor: ms-settings:storagepolicies');
    await expect(page.getByRole('alert')).toHaveCount(0);

    await aba(page, 'Aplicativos').click();
    await page.getByRole('button', { name: 'Abrir download de Steam' }).click();
    await expect.poll(() => quelmo.log()).toMatch(/abridor: https:\/\/\S*steam\S*/i);
    await expect(page.getByRole('alert')).toHaveCount(0);
  });

  test('limpar um alvo de mais de 1 MB apaga os arquivos velhos do disco simulado', async ({ page, quelmo }) => {
    const temp = join(quelmo.pc, 'disco', 'C', 'Users', 'jogador', 'AppData', 'Local', 'Temp');
    mkdirSync(temp, { recursive: true });
    const nomes = ['velho-1.tmp', 'velho-2.tmp'];
    for (const n of nomes) {
      writeFileSync(join(temp, n), Buffer.alloc(900_000, 7));
      quelmo.ferramenta('datar-arquivo', 'C:\\Users\\jogador\\AppData\\Local\\Temp\\' + n, '72');
    }
    await abrirSistema(page, quelmo);
    await aba(page, 'Limpeza').click();
    const alvo = page.locator('li.alvo[data-id="temp_usuario"]');
    await expect(alvo.locator('.tamanho')).toHaveText('2 MB', { timeout: 60_000 });
    await alvo.getByRole('button', { name: 'Limpar' }).click();
    await expect(nota(page)).toHaveText('Temporários do seu usuário: 2 MB liberados (2 arquivos).', { timeout: 60_000 });
    for (const n of nomes) expect(existsSync(join(temp, n))).toBe(false);
    await expect(alvo.locator('.tamanho')).toHaveText('0 KB');
    await expect(alvo.getByRole('button', { name: 'Limpar' })).toBeDisabled();
    await capturar(page, 'sistema-limpeza');
  });

  test('um ponto de restauração que não termina desliga todos os botões e chaves da tela', async ({ page, quelmo }) => {
    // "Criar agora" asks for System Protection on and a point already listed; the old point is days
    // old, so Windows takes a new one.
    const protecao = 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore';
    const ponto = protecao + '\\PontosDoSimulado\\1';
    quelmo.ferramenta('registro', protecao, 'RPSessionInterval', 'REG_DWORD', '1');
    quelmo.ferramenta('registro', ponto, 'Description', 'REG_SZ', 'Antes do driver novo');
    quelmo.ferramenta('registro', ponto, 'CreationTime', 'REG_SZ', '20261201120000.000000-180');
    quelmo.ferramenta('registro', ponto, 'CriadoUtc', 'REG_QWORD', '1764600000');
    quelmo.ferramenta('falha', 'powershell.script', 'pontos.criar', 'travar');
    await abrirSistema(page, quelmo);
    await page.getByRole('checkbox', { name: 'Só os recomendados' }).uncheck({ timeout: 60_000 });
    await expect(page.locator('li.ajuste').first()).toBeVisible({ timeout: 60_000 });
    await aba(page, 'Restauração').click();
    const criar = page.getByRole('button', { name: 'Criar agora' });
    await expect(criar).toBeEnabled({ timeout: 60_000 });
    await criar.click();
    await expect(page.getByRole('button', { name: 'Criando… pode levar um minuto' })).toBeDisabled();
    await capturar(page, 'sistema-ponto-travado');
    await aba(page, 'Ajustes').click();
    const botoes = page.locator('li.ajuste button');
    await expect(botoes.first()).toBeVisible();
    for (const b of await botoes.all()) await expect(b).toBeDisabled();
    await aba(page, 'Inicialização').click();
    const chaves = page.getByRole('switch');
    await expect(chaves.first().or(page.getByText('Nada abre junto com o Windows além do próprio sistema.'))).toBeVisible({ timeout: 60_000 });
    for (const c of await chaves.all()) await expect(c).toBeDisabled();
    await aba(page, 'Limpeza').click();
    await expect(page.locator('li.alvo').first()).toBeVisible({ timeout: 60_000 });
    for (const b of await page.locator('li.alvo button').all()) await expect(b).toBeDisabled();
  });

  test('agora: a lista se renova a cada 3 s e para com o cs2 aberto; medir 10 s', async ({ page, quelmo }) => {
    const chamadas = registrarComandos(page);
    // The page's timers run on a clock the test can move ahead (it flows on its own until then).
    await page.clock.install();
    await abrirSistema(page, quelmo);
    await aba(page, 'Agora').click();
    await expect(page.getByText('Ao vivo · % do processador inteiro')).toBeVisible();
    await expect(page.locator('.processos > li').first()).toBeVisible({ timeout: 60_000 });
    const leituras = () => chamadas.filter((c) => c.nome === 'top_processes').length;
    const primeira = leituras();
    await expect.poll(leituras, { timeout: 30_000 }).toBeGreaterThan(primeira);
    await capturar(page, 'sistema-agora');

    await page.getByRole('button', { name: 'Medir 10 s' }).click();
    await expect(page.getByRole('button', { name: 'Medindo 10 s…' })).toBeDisabled();
    await expect(page.getByText(/^Limite: .+ · \d+ leituras em 10 s\.$/).or(page.getByRole('alert'))).toBeVisible({ timeout: 90_000 });
    await expect(page.getByRole('alert')).toHaveCount(0);
    await expect(page.locator('.leitura > .apoio:first-child')).toHaveText(['Processador', 'Placa de vídeo', 'Memória livre', 'Disco']);
    await expect(page.getByRole('link', { name: 'Baixar o driver no site do fabricante' })).toHaveAttribute('href', /^https:\/\/www\.nvidia\.com\//);
    await capturar(page, 'sistema-gargalo');

    quelmo.ferramenta('abrir-jogo', 'cs2.exe');
    await expect(page.locator('html')).toHaveClass(/(^|\s)jogo-aberto(\s|$)/, { timeout: 60_000 });
    await expect(page.getByText('Atualização pausada · % do processador inteiro')).toBeVisible();
    const pausadas = leituras();
    // Three periods with the game open, on the page's clock: not one read.
    await page.clock.runFor(9_000);
    await pedidosEntregues(page);
    expect(leituras()).toBe(pausadas);
  });

  test('BIOS: a ficha, a foto lembrada depois de recarregar, salvar em arquivo e reiniciar na BIOS', async ({ page, quelmo }) => {
    await abrirSistema(page, quelmo);
    await aba(page, 'BIOS').click();
    await expect(page.locator('.ficha dt').first()).toHaveText('Placa-mãe', { timeout: 60_000 });
    await expect(page.getByText('Antes de mexer na BIOS, guarde como está agora. Na volta, aqui aparece o que mudou.')).toBeVisible();
    await page.getByRole('button', { name: 'Guardar como está agora' }).click();
    await expect(page.getByText('Guardado. Na volta da BIOS, aqui aparece o que mudou.')).toBeVisible();
    await page.getByRole('button', { name: 'Salvar em arquivo' }).click();
    const salva = page.getByText(/^Salva em /);
    await expect(salva).toBeVisible({ timeout: 60_000 });
    const caminho = (await salva.textContent()).slice('Salva em '.length);
    expect(caminho).toMatch(/^C:\\Users\\jogador\\Desktop\\QUELMO - ficha da BIOS - [^\\]+\.txt$/);
    // The file is where the answer says, on the simulated disk.
    expect(existsSync(join(quelmo.pc, 'disco', ...caminho.replace(/^C:\\/, 'C\\').split('\\')))).toBe(true);
    await capturar(page, 'sistema-bios');

    await page.reload();
    await irPara(page, 'Meu PC', 'Sistema');
    await aba(page, 'BIOS').click();
    await expect(page.getByText(/^Nada mudou desde a foto de \d\d\/\d\d\/\d{4} \d\d:\d\d no que foi lido dos dois lados\./)).toBeVisible({ timeout: 60_000 });
    expect(quelmo.ferramenta('mostrar')).not.toContain('reinicio_agendado');
    page.once('dialog', (d) => {
      expect(d.message()).toBe('O PC vai reiniciar direto na tela da BIOS em 5 segundos. Salve o que estiver aberto. Continuar?');
      d.accept();
    });
    await page.getByRole('button', { name: 'Reiniciar na BIOS' }).click();
    await expect(page.getByText('Reiniciando na BIOS…')).toBeVisible();
    await expect(page.getByRole('button', { name: 'Reiniciar na BIOS' })).toBeDisabled();
    await expect.poll(() => quelmo.ferramenta('mostrar'), { timeout: 30_000 }).toContain('reinicio_agendado');
  });
});

// "Só os recomendados" starts on, and the list recommends only for PCs with little memory, few
// processors or Windows on a hard disk: a gaming desktop fits none, and the tab says so instead of
// opening empty.
for (const caso of [
  { modelo: 'desktop-gamer', nenhumRecomendado: true },
  { modelo: 'pc-8gb-memoria-cheia', nenhumRecomendado: false },
]) {
  test.describe(caso.modelo, () => {
    test.use({ modelo: caso.modelo });

    test(`ajustes com "Só os recomendados": ${caso.nenhumRecomendado ? 'nenhum serve, e a aba diz por quê' : 'a lista mostra os recomendados'}`, async ({ page, quelmo }) => {
      await abrirSistema(page, quelmo);
      const filtro = page.getByRole('checkbox', { name: 'Só os recomendados' });
      await expect(filtro).toBeChecked();
      const porque = page.getByText(/^Nenhum ajuste é recomendado para este PC: /);
      const grupos = page.locator('section.secao[aria-labelledby^="cat-"]');
      if (!caso.nenhumRecomendado) {
        await expect(grupos.first()).toBeVisible();
        await expect(porque).toHaveCount(0);
        return;
      }
      await expect(porque).toBeVisible();
      await expect(grupos).toHaveCount(0);
      await capturarNasJanelas(page, 'sistema-ajustes-nenhum-recomendado');
      const todos = page.getByRole('button', { name: /^Mostrar todos \(\d+\)$/ });
      const n = Number((await todos.textContent()).match(/\d+/)[0]);
      await todos.click();
      await expect(filtro).not.toBeChecked();
      await expect(porque).toHaveCount(0);
      await expect(page.locator('li.ajuste')).toHaveCount(n);
    });
  });
}

test.describe('desktop-amd', () => {
  test.use({ modelo: 'desktop-amd' });

  test('em modo Legacy o reinício na BIOS fica desligado com a dica', async ({ page, quelmo }) => {
    await abrirSistema(page, quelmo);
    await aba(page, 'BIOS').click();
    await expect(page.getByText('Legacy (CSM)', { exact: true })).toBeVisible({ timeout: 60_000 });
    await expect(page.getByRole('button', { name: 'Reiniciar na BIOS' })).toBeDisabled();
    await expect(page.getByText('Em modo Legacy o Windows não reinicia direto na BIOS: reinicie e aperte Del ou F2 enquanto a marca da placa aparece.')).toBeVisible();
  });
});

test.describe('desktop-video-basico', () => {
  test.use({ modelo: 'desktop-video-basico' });

  test('o driver genérico do Windows tem o aviso', async ({ page, quelmo }) => {
    await abrirSistema(page, quelmo);
    await aba(page, 'Agora').click();
    await expect(page.getByText(/^Este é o driver genérico do Windows: /)).toBeVisible({ timeout: 60_000 });
    await capturar(page, 'sistema-driver-generico');
  });
});

test.describe('windows-lite', () => {
  test.use({ modelo: 'windows-lite' });

  test('avançado: os dois essenciais religados; remover recusado não chama nada', async ({ page, quelmo }) => {
    const chamadas = registrarComandos(page);
    await abrirSistema(page, quelmo);
    await aba(page, 'Avançado').click();
    await expect(page.getByText(/^2 serviços que o Windows precisa estão desligados — em geral por um "Windows lite"/)).toBeVisible({ timeout: 60_000 });
    const linha = (s) => page.locator('.essenciais > li').filter({ hasText: s });
    await expect(linha('AppXSvc').locator('.estado')).toHaveText('desligado');
    await expect(linha('ClipSVC').locator('.estado')).toHaveText('desligado');
    await capturar(page, 'sistema-avancado-lite');
    await page.getByRole('button', { name: 'Religar os essenciais' }).click();
    await expect(linha('AppXSvc').locator('.estado')).toHaveText('ligado', { timeout: 60_000 });
    await expect(linha('ClipSVC').locator('.estado')).toHaveText('ligado');
    await expect(page.getByText('Todos os serviços que o Windows precisa estão como deveriam.')).toBeVisible();

    const remover = page.getByRole('button', { name: 'Remover' });
    if (await remover.count()) {
      page.once('dialog', (d) => d.dismiss());
      await remover.first().click();
      await pedidosEntregues(page);
      expect(chamadas.filter((c) => c.nome === 'remove_store_app')).toEqual([]);
    }
  });
});

test.describe('manutencao', () => {
  test.use({ modelo: 'manutencao' });

  test('uma entrada de inicialização e uma tarefa mudam e a lista é relida; uma leitura que falha mostra o texto como veio', async ({ page, quelmo }) => {
    const chamadas = registrarComandos(page);
    await abrirSistema(page, quelmo);
    await aba(page, 'Inicialização').click();
    const chave = page.getByRole('switch', { name: 'Spotify abre com o Windows' });
    await expect(chave).toBeVisible({ timeout: 60_000 });
    const antes = await chave.getAttribute('aria-checked');
    await chave.click();
    await expect(chave).toHaveAttribute('aria-checked', antes === 'true' ? 'false' : 'true', { timeout: 60_000 });
    expect(chamadas.filter((c) => c.nome === 'list_startup').length).toBe(2);
    await capturar(page, 'sistema-inicializacao');

    await aba(page, 'Avançado').click();
    // By name: the list comes back with the switched-on tasks first, so "the first" is another task after the read.
    const tarefa = page.getByRole('region', { name: 'Tarefas agendadas' }).getByRole('switch', { name: 'MicrosoftEdgeUpdateTaskMachineUA' });
    await expect(tarefa).toBeVisible({ timeout: 60_000 });
    const estado = await tarefa.getAttribute('aria-checked');
    await tarefa.click();
    await expect(tarefa).toHaveAttribute('aria-checked', estado === 'true' ? 'false' : 'true', { timeout: 60_000 });
    await capturar(page, 'sistema-tarefas');

    await responderNoLugar(page, 'limpeza_medir', { erro: 'Pasta <b>recusada</b>' });
    await aba(page, 'Limpeza').click();
    await expect(page.getByRole('alert')).toHaveText('Pasta <b>recusada</b>');
    await expect(page.locator('.area-corpo b')).toHaveCount(0);
    await expect(page.getByText('Medindo quanto dá para liberar…')).toBeVisible();
  });
});
