// Bench of the console page (run by hand, not a test): first paint, screen switch and the Brotli
// size of every embedded file.
//
//   node bench/console_paginas.mjs [pasta do build] [--rodadas N] [--sem-webkit]
//
// First paint: the median paginaMs (navigation start to the first paint after mounting, as the page
// reports it through abertura_pronta) of N fresh starts of the program over a new simulated PC, in
// headless Chromium (http host) and in the WebKitGTK window under Xvfb (janela host). Screen switch:
// from the click on a tab or group to the paint after the new view mounted, over every area.
// Yardsticks, in the same run and by the same clock: an empty page served from 127.0.0.1 by node, in
// a fresh Chromium each time (first paint) and switching one block of text for another or a fixed
// screen of 40 cards in (switch), and in WebKitGTK the bare window build/janela_nua reporting its own
// first paint. On a machine of few cores, run it under taskset (e.g. taskset -c 0,1) as a whole.
// Targets: first paint ≤ 250 ms (Chromium), ≤ 600 ms (WebKitGTK); switch median ≤ 50 ms, p95 ≤ 100 ms;
// console script + style ≤ 250 kB Brotli.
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
const build = args.find((a) => !a.startsWith('--')) ?? join(raiz, 'build');
const rodadas = Number(args[args.indexOf('--rodadas') + 1]) || 5;
const comWebkit = !args.includes('--sem-webkit');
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
  // and the crosshair pages link; the first load is what index.html links (entry, its chunks, sheets).
  const linkados = (pagina) =>
    new Set([...readFileSync(join(dist, pagina), 'utf8').matchAll(/(?:src|href)="(\/assets\/[^"]+)"/g)].map((m) => m[1]));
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

async function primeiraPinturaNoChromium() {
  const valores = [];
  for (let i = 0; i < rodadas; i++) {
    const q = iniciar(novoPc('chromium-' + i), { QUELMO_CASCA: 'http' });
    const [, endereco] = await q.esperar(/casca http: abra (http:\/\/127\.0\.0\.1:\d+\/\?segredo=[0-9a-f]+)/);
    const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS_DO_CHROMIUM });
    const pagina = await navegador.newPage({ viewport: { width: 1280, height: 800 } });
    await pagina.goto(endereco);
    const [, ms] = await q.esperar(PAGINA_MS);
    valores.push(Number(ms));
    await navegador.close();
    await q.parar();
  }
  return valores;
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
// The first paint as the console reports it (navigation start to the first paint after the script
// ran), a click that swaps one block of text for another, and a click that swaps in a fixed screen of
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

async function comPaginaVazia(f) {
  const srv = createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(PAGINA_VAZIA);
  });
  await new Promise((r) => srv.listen(0, '127.0.0.1', r));
  try {
    return await f(`http://127.0.0.1:${srv.address().port}/`);
  } finally {
    srv.close();
  }
}

const primeiraPinturaVaziaNoChromium = () =>
  comPaginaVazia(async (endereco) => {
    const valores = [];
    for (let i = 0; i < rodadas; i++) {
      const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS_DO_CHROMIUM });
      const pagina = await navegador.newPage({ viewport: { width: 1280, height: 800 } });
      await pagina.goto(endereco);
      valores.push(await pagina.waitForFunction(() => window.primeiraPintura).then((h) => h.jsonValue()));
      await navegador.close();
    }
    return valores;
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

// From the click to the paint after the new view mounted, for every area, a few rounds.
async function trocaDeTela() {
  const q = iniciar(novoPc('troca'), { QUELMO_CASCA: 'http' });
  const [, endereco] = await q.esperar(/casca http: abra (http:\/\/127\.0\.0\.1:\d+\/\?segredo=[0-9a-f]+)/);
  const navegador = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS_DO_CHROMIUM });
  const pagina = await navegador.newPage({ viewport: { width: 1280, height: 800 } });
  await pagina.addInitScript(() => localStorage.setItem('quelmo.boas-vindas', 'vista'));
  await pagina.goto(endereco);
  await pagina.getByRole('button', { name: 'Avisos' }).waitFor();
  await pagina.waitForTimeout(2000);
  const valores = [];
  const grupos = ['Jogar', 'Meu PC', 'Prova', 'Ajustes'];
  for (let rodada = 0; rodada < 3; rodada++) {
    for (const grupo of grupos) {
      const ms = await pagina.evaluate(async (g) => {
        const trilho = document.querySelector('nav[aria-label="Grupos"]');
        const botao = [...trilho.querySelectorAll('button')].find((b) => b.getAttribute('aria-label') === g);
        return medirClique(botao);
        async function medirClique(b) {
          const t0 = performance.now();
          b.click();
          await Promise.resolve();
          return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now() - t0), 0)));
        }
      }, grupo);
      valores.push(ms);
      const abas = await pagina.evaluate(
        (g) => [...document.querySelectorAll(`nav[aria-label="Áreas de ${g}"] button`)].map((b) => b.textContent.trim()),
        grupo,
      );
      for (const aba of abas) {
        const ms2 = await pagina.evaluate(
          async ([g, a]) => {
            const b = [...document.querySelectorAll(`nav[aria-label="Áreas de ${g}"] button`)].find((x) => x.textContent.trim() === a);
            if (b.getAttribute('aria-current') === 'page') return null;
            const t0 = performance.now();
            b.click();
            await Promise.resolve();
            return new Promise((r) => requestAnimationFrame(() => setTimeout(() => r(performance.now() - t0), 0)));
          },
          [grupo, aba],
        );
        if (ms2 !== null) valores.push(ms2);
      }
    }
  }
  await navegador.close();
  await q.parar();
  return valores;
}

function resumo(nome, v, unidade = 'ms') {
  console.log(`  ${nome}: mediana ${mediana(v).toFixed(1)} ${unidade}, p95 ${percentil(v, 95).toFixed(1)} ${unidade} (${v.map((x) => x.toFixed(0)).join(', ')})`);
}

mkdirSync(pastaDoBench, { recursive: true });
tamanhos();
console.log(`\ncarga da máquina: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
console.log('\nPrimeira pintura (paginaMs, partidas novas):');
resumo('Chromium sem cabeça, console', await primeiraPinturaNoChromium());
resumo('Chromium sem cabeça, página vazia', await primeiraPinturaVaziaNoChromium());
if (comWebkit) {
  resumo('WebKitGTK sob Xvfb, console', await primeiraPinturaNoWebkit());
  resumo('WebKitGTK sob Xvfb, janela nua', await primeiraPinturaVaziaNoWebkit());
}
console.log('\nTroca de tela (clique até a pintura depois da montagem):');
const trocas = await trocaDeTela();
resumo('console, todas as áreas', trocas);
resumo('página vazia, um parágrafo', await trocaNaPaginaVazia(trocas.length, 'trocar'));
resumo('página vazia, 40 cartões', await trocaNaPaginaVazia(trocas.length, 'trocar-tela'));
console.log(`\ncarga da máquina: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
