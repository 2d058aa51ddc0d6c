// Bench of the colours preview and the FPS card page (run by hand, not a test): one 640 × 360 redraw of
// the preview, in node and in headless Chromium (timed inside the page), and the FPS card page with
// its script in Brotli. Targets: redraw median ≤ 10 ms in Chromium; card page ≤ 8 kB Brotli.
//
//   node bench/previa_das_cores.mjs [pasta do build] [--rodadas N]
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants } from 'node:zlib';
import { desenharPrevia, gerador } from '../front/src/console/telas/cores/cores.js';

const raiz = fileURLToPath(new URL('..', import.meta.url));
const args = process.argv.slice(2);
const build = args.find((a) => !a.startsWith('--')) ?? join(raiz, 'build');
const rodadas = Number(args[args.indexOf('--rodadas') + 1]) || 31;
const W = 640;
const H = 360;
const AJUSTE = { saturacao: 80, brilho: 8, contraste: 10, gama: 120, matiz: 12 };
// Redraws before timing: the preview is redrawn on every slider step, so the steady state is what counts.
const AQUECIMENTO = 30;

const mediana = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function origem() {
  const aleatorio = gerador(5);
  const d = new Uint8ClampedArray(W * H * 4);
  for (let i = 0; i < d.length; i++) d[i] = i % 4 === 3 ? 255 : Math.floor(aleatorio() * 256);
  return d;
}

function emNode() {
  const o = origem();
  const d = new Uint8ClampedArray(o.length);
  const tempos = [];
  for (let i = 0; i < rodadas + AQUECIMENTO; i++) {
    const t = performance.now();
    desenharPrevia(o, d, W, H, AJUSTE, 50);
    if (i >= AQUECIMENTO) tempos.push(performance.now() - t);
  }
  return mediana(tempos);
}

async function emChromium() {
  const { chromium } = createRequire(join(raiz, 'front', 'package.json'))('@playwright/test');
  const navegador = await chromium.launch({ executablePath: process.env.QUELMO_CHROMIUM ?? '/usr/bin/chromium', args: ['--disable-gpu'] });
  try {
    const page = await navegador.newPage();
    // The module's own source, without its exports, runs as a plain script in the page.
    const fonte = readFileSync(join(raiz, 'front/src/console/telas/cores/cores.js'), 'utf8').replace(/^export /gm, '');
    await page.setContent('<canvas width="640" height="360"></canvas>');
    await page.addScriptTag({ content: fonte + '\nwindow.__cores = { desenharPrevia, desenharCena };' });
    return await page.evaluate(
      ([W, H, ajuste, rodadas, aquecimento]) => {
        const ctx = document.querySelector('canvas').getContext('2d');
        window.__cores.desenharCena(ctx, W, H);
        const fonte = ctx.getImageData(0, 0, W, H);
        const tempos = [];
        const contas = [];
        for (let i = 0; i < rodadas + aquecimento; i++) {
          const t = performance.now();
          const saida = ctx.createImageData(W, H);
          const u = performance.now();
          window.__cores.desenharPrevia(fonte.data, saida.data, W, H, ajuste, 50);
          const v = performance.now();
          ctx.putImageData(saida, 0, 0);
          if (i >= aquecimento) {
            tempos.push(performance.now() - t);
            contas.push(v - u);
          }
        }
        const med = (x) => x.sort((a, b) => a - b)[Math.floor(x.length / 2)];
        return [med(tempos), med(contas)];
      },
      [W, H, AJUSTE, rodadas, AQUECIMENTO],
    );
  } finally {
    await navegador.close();
  }
}

function cartaoEmBrotli() {
  const dist = join(build, 'front', 'dist-nova');
  const html = readFileSync(join(dist, 'overlay.html'), 'utf8');
  const partes = [html, ...[...html.matchAll(/(?:src|href)="(\/assets\/[^"]+)"/g)].map((m) => readFileSync(join(dist, m[1])))];
  return partes.reduce((s, p) => s + brotliCompressSync(p, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length, 0);
}

console.log(`prévia 640 × 360, node:     mediana ${emNode().toFixed(2)} ms`);
const [total, contas] = await emChromium();
console.log(`prévia 640 × 360, Chromium: mediana ${total.toFixed(2)} ms (meta ≤ 10 ms), ${contas.toFixed(2)} ms nas contas`);
console.log(`cartão de FPS com o script: ${(cartaoEmBrotli() / 1000).toFixed(2)} kB Brotli (meta ≤ 8 kB)`);
