// The system screen and the backgrounds outside the application, on the recorded answers: what a new user sees
// and clicks, tab by tab; the player's own image, the store that refuses it, the seasonal layer.
import { test, expect, capturar, pularApresentacao, irPara, fecharOBalaoQuandoAtrapalhar } from './fixture.js';

async function abrirSistema(page, demonstracao) {
  await fecharOBalaoQuandoAtrapalhar(page);
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Sistema');
}

const aba = (page, nome) => page.getByRole('tablist', { name: 'Partes do Sistema' }).getByRole('tab', { name: nome, exact: true });

// The recorded machine: the gamer desktop after the console's own plan, so every setting shown is applied.
test('ajustes, inicialização, limpeza, aplicativos e restauração na gravação', async ({ page, demonstracao }) => {
  await abrirSistema(page, demonstracao);
  await expect(aba(page, 'Ajustes')).toHaveAttribute('aria-selected', 'true');
  // An applied setting shows whatever the filters say.
  await expect(page.getByRole('heading', { level: 2 })).toHaveText(['Jogos', 'Sistema', 'Inicialização', 'Privacidade']);
  // Game Mode is on in the recorded machine, so the row that would switch it on is not in the list.
  await expect(page.locator('.filtros')).toHaveText(/^17 aplicados de 47/);
  await page.getByRole('checkbox', { name: 'Mostrar avançados' }).check();
  await page.getByRole('checkbox', { name: 'Só os recomendados' }).uncheck();
  await expect(page.getByRole('heading', { level: 2 })).toHaveText(['Jogos', 'Sistema', 'Rede', 'Inicialização', 'Privacidade']);

  // Undone and applied again: the list read after each action is the one the program gave then.
  const plano = page.locator('li.ajuste[data-id="plano_quelmo"]');
  await plano.getByRole('button', { name: 'Desfazer' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Plano de energia QUELMO: desfeito.' })).toBeVisible();
  await expect(plano.getByRole('button', { name: 'Aplicar' })).toBeVisible();
  await plano.getByRole('button', { name: 'Aplicar' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Plano de energia QUELMO: aplicado.' })).toBeVisible();
  await expect(plano.getByText(/^Aplicado/)).toBeVisible();
  await capturar(page, 'demonstracao-sistema-ajustes');

  await aba(page, 'Inicialização').click();
  const discord = page.getByRole('switch', { name: 'Discord abre com o Windows' });
  await expect(discord).toHaveAttribute('aria-checked', 'true');
  await discord.click();
  await expect(discord).toHaveAttribute('aria-checked', 'false');
  // Switched off, its advice is taken; the file that only repeats the name stays in the tooltip's command line.
  await expect(page.getByText('desligado', { exact: true })).toHaveAttribute('title', /--processStart Discord\.exe$/);
  await expect(page.locator('main')).not.toContainText('discord.exe');

  await aba(page, 'Limpeza').click();
  const alvos = page.locator('li.alvo');
  await expect(alvos).toHaveCount(3);
  for (const id of ['temp_usuario', 'temp_windows', 'relatorios_de_erro']) {
    const alvo = page.locator(`li.alvo[data-id="${id}"]`);
    await expect(alvo.getByText('0 KB')).toBeVisible();
    await expect(alvo.getByRole('button', { name: 'Limpar' })).toBeDisabled();
  }
  await page.getByRole('button', { name: 'Configurar limpeza automática' }).click();
  await expect(page.getByRole('alert')).toHaveText(/^Não foi possível abrir o destino\. Fora do QUELMO/);
  await capturar(page, 'demonstracao-sistema-limpeza');

  await aba(page, 'Aplicativos').click();
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(page.getByRole('button', { name: /^Abrir download de / })).toHaveCount(6);
  await page.getByRole('button', { name: 'Abrir download de Riot Games' }).click();
  await expect(page.getByRole('alert')).toHaveText(/^Não foi possível abrir o destino\. /);

  await aba(page, 'Restauração').click();
  await expect(page.getByText('Nenhum ponto de restauração neste PC: a Proteção do Sistema está desligada, que é o padrão em muitas instalações do Windows.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Criar agora' })).toBeDisabled();
  await capturar(page, 'demonstracao-sistema-restauracao');
});

test('agora, BIOS e avançado na gravação', async ({ page, demonstracao }) => {
  await abrirSistema(page, demonstracao);
  await aba(page, 'Agora').click();
  await expect(page.getByText('Ao vivo · % do processador inteiro')).toBeVisible();
  await expect(page.locator('.processos > li')).toHaveCount(8);
  await expect(page.getByText('×3')).toBeVisible();
  await page.getByRole('button', { name: 'Medir 10 s' }).click();
  await expect(page.getByRole('button', { name: 'Medir de novo' })).toBeEnabled();
  await expect(page.locator('.leitura > .apoio:first-child')).toHaveText(['Processador', 'Placa de vídeo', 'Memória livre', 'Disco']);
  await expect(page.getByRole('link', { name: 'Baixar o driver no site do fabricante' })).toHaveAttribute('href', /^https:\/\/www\.nvidia\.com\//);
  // The driver's date reads apart from its version, in the text as on the screen.
  await expect(page.locator('dd').filter({ hasText: 'versão ' })).toHaveText(/^versão [\d.]+ · de \d{2}\/\d{2}\/\d{4}, há \d+ dias?$/);
  await capturar(page, 'demonstracao-sistema-agora');

  await aba(page, 'BIOS').click();
  await expect(page.locator('.ficha dt')).toContainText(['Placa-mãe', 'Versão da BIOS', 'Modo de inicialização']);
  await expect(page.getByText('1820 · 20/08/2024')).toBeVisible();
  await expect(page.locator('.passos li').filter({ has: page.locator('.selo.medido') }).first()).toContainText('Smart Access Memory medido aqui');
  await expect(page.getByText('O Windows não registrou quanto a placa-mãe levou no último boot.')).toBeVisible();
  await page.getByRole('button', { name: 'Salvar em arquivo' }).click();
  await expect(page.getByText(/^Salva em /)).toBeVisible();
  await expect(page.getByText('Antes de mexer na BIOS, guarde como está agora. Na volta, aqui aparece o que mudou.')).toBeVisible();
  page.once('dialog', (d) => d.accept());
  await page.getByRole('button', { name: 'Reiniciar na BIOS' }).click();
  await expect(page.getByText('Reiniciando na BIOS…')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Reiniciar na BIOS' })).toBeDisabled();
  await capturar(page, 'demonstracao-sistema-bios');

  await aba(page, 'Avançado').click();
  await expect(page.getByText('Todos os serviços que o Windows precisa estão como deveriam.')).toBeVisible();
  await expect(page.getByText('Nenhum serviço de outro programa.')).toBeVisible();
  await expect(page.getByText('Nenhuma tarefa de outro programa.')).toBeVisible();
  await expect(page.getByText('Nada para tirar entre os 4 programas. Driver, áudio e biblioteca de sistema nunca aparecem aqui.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Remover' })).toHaveCount(0);
  await capturar(page, 'demonstracao-sistema-avancado');
});

// A PNG of the given size, drawn by the page itself.
async function png(page, largura, altura) {
  const base64 = await page.evaluate(async ([l, a]) => {
    const c = new OffscreenCanvas(l, a);
    const g = c.getContext('2d');
    g.fillStyle = '#2060a0';
    g.fillRect(0, 0, l, a);
    g.fillStyle = '#f0c040';
    g.fillRect(l / 4, a / 4, l / 2, a / 2);
    const b = await c.convertToBlob({ type: 'image/png' });
    const bytes = new Uint8Array(await b.arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }, [largura, altura]);
  return { name: 'foto.png', mimeType: 'image/png', buffer: Buffer.from(base64, 'base64') };
}

const botaoDoFundo = (page) => page.getByRole('button', { name: /^Fundo: / });
const menu = (page) => page.getByRole('dialog', { name: 'Fundo' });

test('fundos: foto com os controles, a sua imagem reduzida a JPEG e lembrada, arquivo que não é imagem', async ({ page, demonstracao }) => {
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await botaoDoFundo(page).click();
  await menu(page).getByRole('radio', { name: 'Aurora' }).click();
  await expect(menu(page)).toHaveCount(0);
  await expect(page.locator('.camada-de-fundo[data-fundo="aurora"]')).toHaveCount(1);
  await botaoDoFundo(page).click();
  await menu(page).getByRole('radio', { name: 'Cidade' }).click();
  await expect(menu(page)).toBeVisible();
  await expect(menu(page).getByText('Desfoque')).toBeVisible();
  await expect(menu(page).getByText('Escurecer')).toBeVisible();
  await expect(botaoDoFundo(page)).toHaveText('Fundo: Cidade');

  await menu(page).getByLabel('Arquivo da sua imagem').setInputFiles({ name: 'nota.txt', mimeType: 'text/plain', buffer: Buffer.from('oi') });
  await expect(menu(page).getByRole('alert')).toHaveText('Esse arquivo não é uma imagem.');
  await menu(page).getByLabel('Arquivo da sua imagem').setInputFiles(await png(page, 4000, 3000));
  await expect(botaoDoFundo(page)).toHaveText('Fundo: Sua imagem');
  const guardada = await page.evaluate(() => localStorage.getItem('quelmo.fundo.imagem'));
  expect(guardada.startsWith('data:image/jpeg;base64,')).toBe(true);
  const tamanho = await page.evaluate(async (src) => {
    const i = new Image();
    i.src = src;
    await i.decode();
    return [i.naturalWidth, i.naturalHeight];
  }, guardada);
  expect(tamanho).toEqual([2560, 1920]);
  await capturar(page, 'demonstracao-fundo-sua-imagem');

  await page.reload();
  await expect(botaoDoFundo(page)).toHaveText('Fundo: Sua imagem');
  await expect(page.locator('.camada-de-fundo[data-fundo="meu"] .foto')).toHaveCount(1);
  await botaoDoFundo(page).click();
  await menu(page).getByRole('button', { name: 'Tirar' }).click();
  await expect(botaoDoFundo(page)).toHaveText('Fundo: Limpo');
  expect(await page.evaluate(() => localStorage.getItem('quelmo.fundo.imagem'))).toBeNull();
  await botaoDoFundo(page).click();
  await expect(menu(page).getByRole('button', { name: /Escolher uma imagem/ })).toBeVisible();
  await expect(menu(page).getByText('JPG, PNG ou WebP. Fica só neste PC.')).toBeVisible();
});

test('fundos: o armazenamento cheio recusa a imagem e o fundo fica', async ({ page, demonstracao }) => {
  await page.addInitScript(() => {
    const gravar = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'quelmo.fundo.imagem') throw new DOMException('cheio', 'QuotaExceededError');
      return gravar.call(this, k, v);
    };
  });
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await botaoDoFundo(page).click();
  await menu(page).getByRole('radio', { name: 'Neon' }).click();
  await botaoDoFundo(page).click();
  await menu(page).getByLabel('Arquivo da sua imagem').setInputFiles(await png(page, 800, 600));
  await expect(menu(page).getByRole('alert')).toHaveText('A imagem não coube no armazenamento do app. Tente uma menor.');
  await expect(botaoDoFundo(page)).toHaveText('Fundo: Neon');
});

test.describe('com o ambiente em movimento', () => {
  test.use({ movimentoDoAmbiente: true });

  test('a época: 26 partículas e 44 peças, paradas com jogo aberto e sem partículas com menos movimento', async ({ page, demonstracao }) => {
    await page.goto(demonstracao + '/?temporada=festa-junina');
    await pularApresentacao(page);
    const camada = page.locator('.camada-da-epoca[data-efeito="bandeirinhas"]');
    await expect(camada.locator('.particula')).toHaveCount(26);
    await expect(camada.locator('.peca')).toHaveCount(44);
    await expect(camada).toHaveAttribute('aria-hidden', 'true');
    expect(await camada.evaluate((e) => getComputedStyle(e).pointerEvents)).toBe('none');
    await capturar(page, 'demonstracao-epoca');
    const estados = () => camada.evaluate((e) => [...e.querySelectorAll('.particula, .peca')].map((x) => getComputedStyle(x).animationPlayState));
    expect(new Set(await estados())).toEqual(new Set(['running']));
    await page.evaluate(() => document.documentElement.classList.add('jogo-aberto'));
    expect(new Set(await estados())).toEqual(new Set(['paused']));
    await page.evaluate(() => document.documentElement.classList.remove('jogo-aberto'));
    await page.emulateMedia({ reducedMotion: 'reduce' });
    expect(await camada.locator('.campo').evaluate((e) => getComputedStyle(e).display)).toBe('none');
    expect(new Set(await camada.evaluate((e) => [...e.querySelectorAll('.peca')].map((x) => getComputedStyle(x).animationName)))).toEqual(new Set(['none']));
  });
});
