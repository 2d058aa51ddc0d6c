// Bench of the console page (run by hand, not a test): first paint, screen switch and the Brotli
// size of every embedded file.
//
//   node bench/console_paginas.mjs [pasta do build] [--rodadas N] [--sem-webkit] [--so-troca]
//
// First paint, in headless Chromium over the http host: the first frame on the screen in which the
// title bar, the rail and the home's heading are drawn, judged by the frames' pixels (the browser's
// own screenshots of the frames it shows, in a trace) against the regions those parts take once the
// page has settled; timed from the navigation's start. Each of N fresh starts of the program over a
// new simulated PC, a returning player's (the tour seen); a first start's tour card likewise, once.
// Yardstick, in the same run and by the same judge, start for start: an empty page (a line of text
// and two buttons) served by node from 127.0.0.1 the way the host serves the console (the secret in
// the address, sent on with a cookie, no-store), each in a fresh Chromium. In the WebKitGTK window
// under Xvfb the first paint is the page's own report (navigation start to its first frame after the
// shell took over), beside the bare window build/janela_nua reporting its own.
// Screen switch: from the click on a tab or group to the frame after the new view is complete, its
// parts below the first view too (the page marks its root while any is to come), over every area;
// beside an empty page switching one block of text for another, or a fixed screen of 40 cards in.
// Each switch is named by the screen it opened, each screen's switches listed after (the slowest
// screen first), so a slow p95 points at its screens; and the season the page shows is named, for
// while one is on its decoration keeps the compositor redrawing the whole window on every frame.
// --so-troca times the switches alone.
// On a machine of few cores, run it under taskset (e.g. taskset -c 0,1) as a whole.
// Targets: first paint ≤ 300 ms (Chromium), ≤ 600 ms (WebKitGTK); complete screen median ≤ 50 ms,
// p95 ≤ 100 ms; console script + style ≤ 250 kB Brotli.
import { spawn, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';

const raiz = fileURLToPath(new URL('..', import.meta.url));
const { chromium } = createRequire(join(raiz, 'front', 'package.json'))('@playwright/test');

const args = process.argv.slice(2);
// The folder is the one word that is neither an option nor the value of --rodadas.
const build = args.find((a, i) => !a.startsWith('--') && args[i - 1] !== '--rodadas') ?? join(raiz, 'build');
const rodadas = Number(args[args.indexOf('--rodadas') + 1]) || 5;
const comWebkit = !args.includes('--sem-webkit');
const soTroca = args.includes('--so-troca');
const pastaDoBench = join(build, 'bench-console');
const ARGS_DO_CHROMIUM = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const mediana = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const percentil = (v, p) => {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)];
};

// ---- Brotli bytes ----
function arquivos(pasta) {
  return readdirSync(pasta).flatMap((n) => {
    const c = join(pasta, n);
    return statSync(c).isDirectory() ? arquivos(c) : [c];
  });
}

function tamanhos() {
  const dist = join(build, 'front', 'dist-nova');
  const linhas = arquivos(dist).map((c) => {
    const dados = readFileSync(c);
    const br = brotliCompressSync(dados, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: dados.length },
    });
    return { caminho: '/' + relative(dist, c), bytes: dados.length, brotli: br.length };
  });
  console.log('\nBytes por arquivo embutido (Brotli, qualidade 11):');
  for (const l of linhas.sort((a, b) => b.brotli - a.brotli))
    console.log(`  ${l.caminho.padEnd(44)} ${String(l.bytes).padStart(8)} → ${String(l.brotli).padStart(7)}`);
  // The console's script and style: every script and sheet under /assets/ but those only the FPS card
  // and the crosshair pages link; the first load is what index.html links (entry, its chunks, sheets),
  // the entry and its preload named for the first frame's script to fetch once the frame is out.
  const linkados = (pagina) =>
    new Set(
      [...readFileSync(join(dist, pagina), 'utf8').matchAll(/(?:src|href|data-entrada|data-precarga)="(\/assets\/[^"]+)"/g)].map((m) => m[1]),
    );
  const doConsole = linkados('index.html');
  const deOutras = new Set([...linkados('overlay.html'), ...linkados('mira.html')].filter((c) => !doConsole.has(c)));
  const scripts = linhas.filter((l) => /^\/assets\/.*\.(js|css)$/.test(l.caminho) && !deOutras.has(l.caminho));
  const soma = (ls) => (ls.reduce((s, l) => s + l.brotli, 0) / 1000).toFixed(1);
  console.log(`  script + estilo do console: ${soma(scripts)} kB (meta ≤ 250 kB), ` +
    `${soma(scripts.filter((l) => doConsole.has(l.caminho)))} kB na primeira carga`);
}

// ---- the program ----
function novoPc(nome) {
  const pasta = join(pastaDoBench, nome);
  rmSync(pasta, { recursive: true, force: true });
  mkdirSync(pasta, { recursive: true });
  const r = spawnSync(join(build, 'quelmo-pc'), ['criar', join(pasta, 'pc')], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(r.stderr);
  return pasta;
}

function iniciar(pasta, ambiente) {
  const env = { ...process.env, QUELMO_PC: join(pasta, 'pc'), ...ambiente };
  const filho = spawn(join(build, 'quelmo'), [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  let texto = '';
  const esperas = [];
  const ler = (d) => {
    texto += d.toString('utf8');
    for (const e of [...esperas]) {
      const m = texto.match(e.padrao);
      if (m) {
        esperas.splice(esperas.indexOf(e), 1);
        e.resolver(m);
      }
    }
  };
  filho.stdout.on('data', ler);
  filho.stderr.on('data', ler);
  const saiu = new Promise((r) => filho.on('exit', r));
  return {
    esperar: (padrao, ms = 90_000) =>
      new Promise((resolver, rejeitar) => {
        const m = texto.match(padrao);
        if (m) return resolver(m);
        esperas.push({ padrao, resolver });
        setTimeout(() => rejeitar(new Error(`sem ${padrao} em ${ms} ms:\n${texto}`)), ms);
      }),
    parar: () => {
      if (filho.exitCode === null) process.kill(filho.pid, 'SIGTERM');
      return saiu;
    },
  };
}

const PAGINA_MS = /abertura: \d+ ms \(página: (\d+) ms/;
const ENDERECO = /casca http: abra (http:\/\/127\.0\.0\.1:\d+\/\?segredo=[0-9a-f]+)/;
const TELA = { width: 1280, height: 800 };

// ---- frames judged by their pixels ----
// The browser's screenshot of each frame it shows, from a trace begun before the navigation, timed
// from the navigation's start.
const CATEGORIAS = ['disabled-by-default-devtools.screenshot', 'blink.user_timing'];

function quadrosDoRastro(texto) {
  const ev = JSON.parse(texto).traceEvents;
  const inicio = ev
    .filter((e) => e.name === 'navigationStart' && /^http/.test(e.args?.data?.documentLoaderURL ?? ''))
    .sort((a, b) => a.ts - b.ts)[0];
  if (!inicio) throw new Error('o rastro não tem o início da navegação');
  return ev
    .filter((e) => e.name === 'Screenshot' && e.args?.snapshot && e.ts >= inicio.ts)
    .sort((a, b) => a.ts - b.ts)
    .map((e) => ({ ms: (e.ts - inicio.ts) / 1000, jpeg: e.args.snapshot }));
}

// Runs in a page: decodes the frames and answers the index of the first in which every region is
// drawn as in the last frame (the settled page): the region's ground (its median colour) is the
// settled one's, and it holds at least half the marks (pixels away from the ground: text, icons,
// edges) the settled one holds. A blank frame, a frame of the background alone or one whose text
// waits for its font holds none. Regions in CSS pixels of a page `largura` wide.
function primeiroQuadroDesenhadoNaPagina({ quadros, regioes, largura }) {
  const mediana = (v) => v.sort((a, b) => a - b)[v.length >> 1];
  async function pixels(b64) {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const img = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
    const tela = new OffscreenCanvas(img.width, img.height);
    const ctx = tela.getContext('2d');
    ctx.drawImage(img, 0, 0);
    return { w: img.width, h: img.height, d: ctx.getImageData(0, 0, img.width, img.height).data };
  }
  function medir(p, r, escala) {
    const x0 = Math.max(0, Math.floor(r.x * escala));
    const y0 = Math.max(0, Math.floor(r.y * escala));
    const x1 = Math.min(p.w, Math.ceil((r.x + r.largura) * escala));
    const y1 = Math.min(p.h, Math.ceil((r.y + r.altura) * escala));
    const canais = [[], [], []];
    for (let y = y0; y < y1; y++)
      for (let x = x0; x < x1; x++) for (let c = 0; c < 3; c++) canais[c].push(p.d[(y * p.w + x) * 4 + c]);
    const fundo = canais.map((c) => mediana([...c]));
    let marcas = 0;
    for (let k = 0; k < canais[0].length; k++)
      if (Math.max(...fundo.map((f, c) => Math.abs(canais[c][k] - f))) > 48) marcas++;
    return { fundo, marcas };
  }
  return (async () => {
    const ultimo = await pixels(quadros[quadros.length - 1].jpeg);
    const escala = ultimo.w / largura;
    const assentadas = regioes.map((r) => medir(ultimo, r, escala));
    for (let i = 0; i < quadros.length; i++) {
      const p = i === quadros.length - 1 ? ultimo : await pixels(quadros[i].jpeg);
      const desenhadas = regioes.every((r, k) => {
        const m = medir(p, r, escala);
        return m.fundo.every((c, j) => Math.abs(c - assentadas[k].fundo[j]) <= 24) && m.marcas >= 0.5 * assentadas[k].marcas;
      });
      if (desenhadas) return i;
    }
    return -1;
  })();
}

// Opens the address in a fresh Chromium, the frames traced from before the navigation; `assentar`
// waits for the settled page and answers the selectors of the regions to judge. Answers the time of
// the first frame with them all drawn.
async function primeiroQuadroDesenhado(endereco, { assentar, antes = async () => {} }) {
  const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS_DO_CHROMIUM });
  try {
    const contexto = await navegador.newContext({ viewport: TELA });
    await antes(contexto);
    const pagina = await contexto.newPage();
    await navegador.startTracing(pagina, { screenshots: true, categories: CATEGORIAS });
    await pagina.goto(endereco);
    const seletores = await assentar(pagina);
    const regioes = await pagina.evaluate(
      (ss) =>
        ss.map((s) => {
          const r = document.querySelector(s)?.getBoundingClientRect();
          if (!r || r.width === 0) throw new Error(`a página assentada não mostra ${s}`);
          return { x: r.x, y: r.y, largura: r.width, altura: r.height };
        }),
      seletores,
    );
    const quadros = quadrosDoRastro((await navegador.stopTracing()).toString('utf8'));
    const juiz = await contexto.newPage();
    const i = await juiz.evaluate(primeiroQuadroDesenhadoNaPagina, { quadros, regioes, largura: TELA.width });
    if (i < 0) throw new Error(`nenhum quadro de ${endereco} mostra ${seletores.join(', ')}`);
    return quadros[i].ms;
  } finally {
    await navegador.close();
  }
}

const BARRA_TRILHO_TITULO = ['header.barra', 'nav[aria-label="Grupos"]', '.heroi h1'];

// A returning player's start, or a first start (the tour's card).
async function primeiraPinturaDoConsole(nome, { primeiraVez = false } = {}) {
  const q = iniciar(novoPc(nome), { QUELMO_CASCA: 'http' });
  try {
    const [, endereco] = await q.esperar(ENDERECO);
    return await primeiroQuadroDesenhado(endereco, {
      antes: async (contexto) => {
        if (!primeiraVez) await contexto.addInitScript(() => localStorage.setItem('quelmo.boas-vindas', 'vista'));
      },
      assentar: async (pagina) => {
        await q.esperar(PAGINA_MS);
        await pagina.waitForTimeout(2500);
        return primeiraVez ? ['[role="dialog"][aria-label="Boas-vindas ao QUELMO"]'] : BARRA_TRILHO_TITULO;
      },
    });
  } finally {
    await q.parar();
  }
}

// Xvfb names its display once it is ready to take clients (-displayfd).
async function comXvfb(f) {
  if (process.env.DISPLAY) return f(process.env.DISPLAY);
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  try {
    const tela = await new Promise((resolver, rejeitar) => {
      let lido = '';
      xvfb.stdio[3].on('data', (d) => {
        lido += d;
        if (lido.includes('\n')) resolver(':' + lido.trim());
      });
      xvfb.on('exit', () => rejeitar(new Error('o Xvfb não abriu uma tela')));
    });
    return await f(tela);
  } finally {
    xvfb.kill('SIGTERM');
  }
}

async function primeiraPinturaNoWebkit() {
  return comXvfb(async (tela) => {
    const valores = [];
    for (let i = 0; i < rodadas; i++) {
      const pasta = novoPc('webkit-' + i);
      const q = iniciar(pasta, {
        QUELMO_CASCA: 'janela',
        DISPLAY: tela,
        XDG_DATA_HOME: join(pasta, 'dados'),
        XDG_CACHE_HOME: join(pasta, 'cache'),
      });
      const [, ms] = await q.esperar(PAGINA_MS);
      valores.push(Number(ms));
      await q.parar();
    }
    return valores;
  });
}

// ---- the empty page ----
// Its first frame with the text and buttons drawn, a click that swaps one block of text for another, and a click that swaps in a fixed screen of
// 40 cards (320 elements, about what one of the console's screens builds), each measured as the
// console's switch is. The first click's cost is the frame's; the second's grows with the machine's
// speed as the console's does.
const PAGINA_VAZIA = `<!doctype html><html lang="pt-BR"><meta charset="utf-8"><title>vazia</title>
<style>
  body { font: 14px system-ui, sans-serif; margin: 24px; }
  #vista { display: grid; grid-template-columns: repeat(auto-fill, minmax(260px, 1fr)); gap: 12px; }
  section { padding: 14px; border: 1px solid #ccc; border-radius: 16px; box-shadow: 0 2px 8px rgb(0 0 0 / 0.12); }
  h2 { margin: 0 0 6px; font-size: 16px; }
  ul { display: flex; gap: 8px; padding: 0; list-style: none; }
  button { padding: 6px 12px; border-radius: 10px; }
</style>
<body><button id="trocar">Trocar</button><button id="trocar-tela">Trocar a tela</button><div id="vista"><p>Uma página vazia.</p></div>
<script>requestAnimationFrame(() => setTimeout(() => (window.primeiraPintura = performance.now()), 0));
let n = 0;
document.getElementById('trocar').onclick = () => {
  document.getElementById('vista').innerHTML = '<p>Vista ' + ++n + '</p>';
};
document.getElementById('trocar-tela').onclick = () => {
  ++n;
  let html = '';
  for (let i = 0; i < 40; i++)
    html += '<section><h2>Cartão ' + i + ' da vista ' + n + '</h2><p>Um parágrafo de apoio com ' + (i * 7) +
      ' palavras.</p><ul><li>Um</li><li>Dois</li><li>Três</li></ul><button type="button">Abrir</button></section>';
  document.getElementById('vista').innerHTML = html;
};</script></body></html>`;

// Served as the host serves the console: the secret in the address, exchanged for a cookie by a
// redirect to "/", every answer no-store.
async function comPaginaVazia(f) {
  const segredo = 'f'.repeat(32);
  const srv = createServer((req, res) => {
    if (req.url === `/?segredo=${segredo}`) {
      res.writeHead(303, { 'Set-Cookie': `segredo=${segredo}; HttpOnly; SameSite=Strict; Path=/`, Location: '/', 'Cache-Control': 'no-store' });
      return res.end();
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(PAGINA_VAZIA);
  });
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  try {
    return await f(`http://127.0.0.1:${srv.address().port}/?segredo=${segredo}`);
  } finally {
    srv.close();
  }
}

const primeiraPinturaVazia = (endereco) =>
  primeiroQuadroDesenhado(endereco, {
    assentar: async (pagina) => {
      await pagina.waitForFunction(() => window.primeiraPintura);
      await pagina.waitForTimeout(1000);
      return ['#vista p', '#trocar', '#trocar-tela'];
    },
  });

// The console's starts and the empty page's, one after the other, so both meet the same machine.
const primeiraPinturaNoChromium = () =>
  comPaginaVazia(async (vazia) => {
    const r = { console: [], vazia: [] };
    for (let i = 0; i < rodadas; i++) {
      r.console.push(await primeiraPinturaDoConsole('chromium-' + i));
      r.vazia.push(await primeiraPinturaVazia(vazia));
    }
    return r;
  });

function primeiraPinturaVaziaNoWebkit() {
  return comXvfb(async (tela) => {
    const valores = [];
    for (let i = 0; i < rodadas; i++) {
      const r = spawnSync(join(build, 'janela_nua'), ['--primeira-pintura'], {
        encoding: 'utf8',
        timeout: 60_000,
        env: { ...process.env, DISPLAY: tela, XDG_DATA_HOME: join(pastaDoBench, 'nua-dados'), XDG_CACHE_HOME: join(pastaDoBench, 'nua-cache') },
      });
      const m = r.stdout.match(/primeira pintura: ([\d.]+) ms/);
      if (!m) throw new Error(`janela_nua sem a primeira pintura:\n${r.stdout}${r.stderr}`);
      valores.push(Number(m[1]));
    }
    return valores;
  });
}

// The same number of clicks as the console's switches get.
const trocaNaPaginaVazia = (quantas, botao) =>
  comPaginaVazia(async (endereco) => {
    const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS_DO_CHROMIUM });
    const pagina = await navegador.newPage({ viewport: { width: 1280, height: 800 } });
    await pagina.goto(endereco);
    await pagina.waitForFunction(() => window.primeiraPintura);
    const valores = [];
    for (let i = 0; i < quantas; i++)
      valores.push(
        await pagina.evaluate(async (b) => {
          const t0 = performance.now();
          document.getElementById(b).click();
          await Promise.resolve();
          return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now() - t0), 0)));
        }, botao),
      );
    await navegador.close();
    return valores;
  });

// From the click to the paint after the new view is complete (mounted, and no part of it still to
// come: the root's data-por-vir), for every area, a few rounds. `semEpoca`: with the season's layer
// switched off as a player switches it off (its particles cross the whole window, every frame of them
// drawn by the CPU here).
async function trocaDeTela({ semEpoca = false } = {}) {
  const q = iniciar(novoPc('troca'), { QUELMO_CASCA: 'http' });
  const [, endereco] = await q.esperar(ENDERECO);
  const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS_DO_CHROMIUM });
  const pagina = await navegador.newPage({ viewport: TELA });
  await pagina.addInitScript((semEpoca) => {
    localStorage.setItem('quelmo.boas-vindas', 'vista');
    if (semEpoca) localStorage.setItem('quelmo.epoca', 'desligada');
    window.medirClique = async (b) => {
      const completa = () =>
        !document.documentElement.hasAttribute('data-por-vir') &&
        !!document.querySelector('#conteudo .inicio, #conteudo .area-corpo > *');
      const t0 = performance.now();
      b.click();
      await Promise.resolve();
      await new Promise((pronta, falhou) => {
        if (completa()) return pronta();
        const limite = setTimeout(() => falhou(new Error('a tela não se completou em 10 s')), 10_000);
        const o = new MutationObserver(() => {
          if (!completa()) return;
          o.disconnect();
          clearTimeout(limite);
          pronta();
        });
        o.observe(document.documentElement, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-por-vir'] });
      });
      return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now() - t0), 0)));
    };
  }, semEpoca);
  await pagina.goto(endereco);
  await pagina.getByRole('button', { name: 'Avisos' }).waitFor();
  await pagina.waitForTimeout(2000);
  console.log(`  época na página: ${await pagina.evaluate(() => document.documentElement.dataset.epoca ?? 'nenhuma')}`);
  const valores = [];
  // The screen a click opened: its group's tab now current (a group opens its last area).
  const nomear = (grupo) =>
    pagina.evaluate(
      (g) => document.querySelector(`nav[aria-label="Áreas de ${g}"] button[aria-current="page"]`)?.textContent.trim() ?? '?',
      grupo,
    );
  const grupos = ['Jogar', 'Meu PC', 'Prova', 'Ajustes'];
  for (let rodada = 0; rodada < 3; rodada++) {
    for (const grupo of grupos) {
      const ms = await pagina.evaluate(
        (g) => window.medirClique(document.querySelector(`nav[aria-label="Grupos"] button[aria-label="${g}"]`)),
        grupo,
      );
      valores.push({ ms, tela: `${grupo} (${await nomear(grupo)})` });
      const abas = await pagina.evaluate(
        (g) => [...document.querySelectorAll(`nav[aria-label="Áreas de ${g}"] button`)].map((b) => b.textContent.trim()),
        grupo,
      );
      for (const aba of abas) {
        const ms = await pagina.evaluate(
          ([g, a]) => {
            const b = [...document.querySelectorAll(`nav[aria-label="Áreas de ${g}"] button`)].find((x) => x.textContent.trim() === a);
            return b.getAttribute('aria-current') === 'page' ? null : window.medirClique(b);
          },
          [grupo, aba],
        );
        if (ms !== null) valores.push({ ms, tela: `${grupo} › ${aba}` });
      }
    }
  }
  await navegador.close();
  await q.parar();
  return valores;
}

// Each switch by its screen, the slowest first: a line per screen with its every switch.
function porTela(v) {
  const telas = new Map();
  for (const { ms, tela } of v) telas.set(tela, [...(telas.get(tela) ?? []), ms]);
  for (const [tela, ms] of [...telas].sort((a, b) => Math.max(...b[1]) - Math.max(...a[1])))
    console.log(`    ${tela.padEnd(34)} ${ms.map((x) => x.toFixed(0).padStart(4)).join(' ')}`);
}

function resumo(nome, v, unidade = 'ms') {
  console.log(`  ${nome}: mediana ${mediana(v).toFixed(1)} ${unidade}, p95 ${percentil(v, 95).toFixed(1)} ${unidade} (${v.map((x) => x.toFixed(0)).join(', ')})`);
}

mkdirSync(pastaDoBench, { recursive: true });
if (!soTroca) tamanhos();
console.log(`\ncarga da máquina: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
if (!soTroca) {
  console.log('\nPrimeira pintura (o primeiro quadro com a barra, o trilho e o título do início; partidas novas):');
  const pinturas = await primeiraPinturaNoChromium();
  resumo('Chromium sem cabeça, console', pinturas.console);
  resumo('Chromium sem cabeça, página vazia servida igual', pinturas.vazia);
  resumo('Chromium sem cabeça, primeira vez: o cartão de boas-vindas', [await primeiraPinturaDoConsole('primeira-vez', { primeiraVez: true })]);
}
if (comWebkit && !soTroca) {
  resumo('WebKitGTK sob Xvfb, console', await primeiraPinturaNoWebkit());
  resumo('WebKitGTK sob Xvfb, janela nua', await primeiraPinturaVaziaNoWebkit());
}
console.log('\nTroca de tela (clique até a pintura depois da tela completa):');
const trocas = await trocaDeTela();
resumo('console, todas as áreas', trocas.map((t) => t.ms));
porTela(trocas);
const trocasSemEpoca = await trocaDeTela({ semEpoca: true });
resumo('console, todas as áreas, com as épocas desligadas', trocasSemEpoca.map((t) => t.ms));
resumo('página vazia, um parágrafo', await trocaNaPaginaVazia(trocas.length, 'trocar'));
resumo('página vazia, 40 cartões', await trocaNaPaginaVazia(trocas.length, 'trocar-tela'));
console.log(`\ncarga da máquina: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
