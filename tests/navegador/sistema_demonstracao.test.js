// The system screen and the backgrounds outside the application, on the samples: what a new user sees
// and clicks, tab by tab; the player's own image, the store that refuses it, the seasonal layer.
import { test, expect, capturar, pularApresentacao, irPara, fecharOBalaoQuandoAtrapalhar } from './fixture.js';

async function abrirSistema(page, demonstracao) {
  await fecharOBalaoQuandoAtrapalhar(page);
  await page.goto(demonstracao + '/');
  await pularApresentacao(page);
  await irPara(page, 'Meu PC', 'Sistema');
}

const aba = (page, nome) => page.getByRole('tablist', { name: 'Partes do Sistema' }).getByRole('tab', { name: nome, exact: true });

test('ajustes, inicialização, limpeza, aplicativos e restauração nas amostras', async ({ page, demonstracao }) => {
  await abrirSistema(page, demonstracao);
  await expect(aba(page, 'Ajustes')).toHaveAttribute('aria-selected', 'true');
  await expect(page.getByRole('heading', { level: 2 })).toHaveText(['Jogos', 'Sistema']);
  await expect(page.locator('.filtros')).toHaveText(/^1 aplicado de 5/);
  await page.getByRole('checkbox', { name: 'Mostrar avançados' }).check();
  await page.getByRole('checkbox', { name: 'Só os recomendados' }).uncheck();
  await expect(page.getByRole('heading', { level: 2 })).toHaveText(['Jogos', 'Sistema', 'Rede']);
  await expect(page.getByText('Troca segurança por desempenho.')).toBeVisible();
  await expect(page.getByText('Pode custar FPS: em placas antigas (com o driver de antes de 2021)')).toBeVisible();

  const hags = page.locator('li.ajuste[data-id="hags_on"]');
  await hags.getByRole('button', { name: 'Aplicar' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Agendamento de GPU por hardware: aplicado. Vale depois de reiniciar.' })).toBeVisible();
  await expect(hags.getByText(/^Aplicado/)).toBeVisible();
  await hags.getByRole('button', { name: 'Desfazer' }).click();
  await expect(page.getByText('Agendamento de GPU por hardware: desfeito. Vale depois de reiniciar.')).toBeVisible();
  await capturar(page, 'demonstracao-sistema-ajustes');

  await aba(page, 'Inicialização').click();
  const spotify = page.getByRole('switch', { name: 'Spotify abre com o Windows' });
  await expect(spotify).toHaveAttribute('aria-checked', 'true');
  await spotify.click();
  await expect(spotify).toHaveAttribute('aria-checked', 'false');
  await expect(page.getByText('Spotify.exe · pode desligar')).toHaveAttribute('title', /Spotify\.exe --autostart$/);

  await aba(page, 'Limpeza').click();
  const pequeno = page.locator('li.alvo[data-id="temporarios_do_windows"]');
  await expect(pequeno.getByText('640 KB')).toBeVisible();
  await expect(pequeno.getByRole('button', { name: 'Limpar' })).toBeDisabled();
  const grande = page.locator('li.alvo[data-id="temporarios"]');
  await expect(grande.getByText('1,8 GB')).toBeVisible();
  await grande.getByRole('button', { name: 'Limpar' }).click();
  await expect(grande.getByRole('button', { name: 'Limpando…' })).toBeDisabled();
  await expect(page.locator('li.alvo[data-id="relatorios"]').getByRole('button', { name: 'Limpar' })).toBeDisabled();
  await expect(page.getByText('Arquivos temporários: 1,8 GB liberados (214 arquivos). 3 estavam em uso e ficaram.')).toBeVisible();
  await expect(grande.getByText('0 KB')).toBeVisible();
  await page.getByRole('button', { name: 'Configurar limpeza automática' }).click();
  await expect(page.getByRole('alert')).toHaveText(/^Não foi possível abrir o destino\. Fora do QUELMO/);
  await capturar(page, 'demonstracao-sistema-limpeza');

  await aba(page, 'Aplicativos').click();
  await expect(page.getByRole('alert')).toHaveCount(0);
  await expect(page.getByRole('button', { name: /^Abrir download de / })).toHaveCount(6);
  await page.getByRole('button', { name: 'Abrir download de Riot Games' }).click();
  await expect(page.getByRole('alert')).toHaveText(/^Não foi possível abrir o destino\. /);

  await aba(page, 'Restauração').click();
  await expect(page.getByText('A proteção do sistema está ligada no disco C:.')).toBeVisible();
  await page.getByRole('button', { name: 'Criar agora' }).click();
  await expect(page.getByRole('button', { name: 'Criando… pode levar um minuto' })).toBeDisabled();
  await expect(page.getByText('Ponto de restauração criado (demonstração).')).toBeVisible();
  await expect(page.locator('.pontos li > span:first-child')).toHaveText(['QUELMO: ponto manual', 'QUELMO: antes do plano']);
  await capturar(page, 'demonstracao-sistema-restauracao');
});

test('agora, BIOS e avançado nas amostras', async ({ page, demonstracao }) => {
  await abrirSistema(page, demonstracao);
  await aba(page, 'Agora').click();
  await expect(page.getByText('Ao vivo · % do processador inteiro')).toBeVisible();
  await expect(page.locator('.processos > li')).toHaveCount(3);
  await expect(page.getByText('×14')).toBeVisible();
  await page.getByRole('button', { name: 'Medir 10 s' }).click();
  await expect(page.getByText('A placa de vídeo chegou no limite.')).toBeVisible();
  await expect(page.locator('.leitura > .apoio:first-child')).toHaveText(['Processador', 'Placa de vídeo', 'Memória livre', 'Disco']);
  await expect(page.getByText('Limite: placa de vídeo · 10 leituras em 10 s.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Medir de novo' })).toBeEnabled();
  await expect(page.getByRole('link', { name: 'Baixar o driver no site do fabricante' })).toHaveAttribute('href', /^https:\/\/www\.nvidia\.com\//);
  await capturar(page, 'demonstracao-sistema-agora');

  await aba(page, 'BIOS').click();
  await expect(page.locator('.ficha dt')).toContainText(['Placa-mãe', 'Versão da BIOS', 'Modo de inicialização']);
  await expect(page.getByText('2613 · 12/07/2024')).toBeVisible();
  await expect(page.getByText(/^A placa-mãe levou 21,4 s no último boot\. Em placas AM5/)).toBeVisible();
  await page.getByRole('button', { name: 'Salvar em arquivo' }).click();
  await expect(page.getByText('Salva em Documentos\\ficha-da-bios.txt')).toBeVisible();
  await expect(page.getByText('Antes de mexer na BIOS, guarde como está agora. Na volta, aqui aparece o que mudou.')).toBeVisible();
  page.once('dialog', (d) => d.accept());
  await page.getByRole('button', { name: 'Reiniciar na BIOS' }).click();
  await expect(page.getByText('Reiniciando na BIOS…')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Reiniciar na BIOS' })).toBeDisabled();
  await expect(page.getByText(/^Nada mudou desde a foto de \d\d\/\d\d\/\d{4} \d\d:\d\d no que foi lido dos dois lados\.$/)).toBeVisible();
  await capturar(page, 'demonstracao-sistema-bios');

  await aba(page, 'Avançado').click();
  await expect(page.getByText(/^1 serviço que o Windows precisa está desligado — em geral por um "Windows lite"/)).toBeVisible();
  await expect(page.getByText('automático · rodando · 28,1 MB · Vídeo: não mexer')).toBeVisible();
  await expect(page.getByRole('switch')).toHaveCount(2);
  await expect(page.getByText('autor não informado')).toBeVisible();
  await page.getByRole('checkbox', { name: 'mostrar as da Microsoft' }).check();
  await expect(page.getByRole('switch')).toHaveCount(3);
  await expect(page.getByText('2 de 86 programas, 0,4 GB medidos (+1 sem tamanho). Driver, áudio e biblioteca de sistema nunca aparecem aqui.')).toBeVisible();
  page.once('dialog', (d) => {
    expect(d.message()).toBe('Remover Candy Crush Saga?');
    d.dismiss();
  });
  await page.getByRole('button', { name: 'Remover' }).click();
  await expect(page.getByRole('status').filter({ hasText: 'Demonstração' })).toHaveCount(0);
  page.once('dialog', (d) => d.accept());
  await page.getByRole('button', { name: 'Remover' }).click();
  await expect(page.getByText('Demonstração: Candy Crush Saga removido.')).toBeVisible();
  await page.getByRole('button', { name: 'Religar os essenciais' }).click();
  await expect(page.getByText('Demonstração: religados.')).toBeVisible();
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
