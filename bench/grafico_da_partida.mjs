// Bench of the match chart (run by hand, not a test): 1,000,000 windows thinned to paths, 900 windows
// drawn exactly, and one pointer lookup, in node. Targets (medians): 1,000,000 → paths ≤ 40 ms,
// 900 → paths ≤ 10 ms, pointer ≤ 0.1 ms. With --chromium <built pages folder>, also the chart's first
// draw of 1,000,000 windows in headless Chromium, timed inside the page (target ≤ 120 ms).
//
//   node bench/grafico_da_partida.mjs [--rodadas N] [--chromium build/front/dist-nova]
import { montarGrafico, pontoMaisProximo } from '../front/src/console/telas/prova/grafico.js';

const args = process.argv.slice(2);
const rodadas = Number(args[args.indexOf('--rodadas') + 1]) || 15;

const pontos = (n) =>
  Array.from({ length: n }, (_, i) => ({
    quando: 1765800000 + i * 20,
    fps: 120 + 40 * Math.sin(i / 500) + ((i * 7919) % 23),
    low_1pct: i % 17 ? 70 + ((i * 104729) % 31) : null,
    comparavel: i % 101 !== 0,
  }));

const mediana = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function medir(f, vezes = rodadas) {
  for (let i = 0; i < 3; i++) f();
  const tempos = [];
  for (let i = 0; i < vezes; i++) {
    const t = performance.now();
    f();
    tempos.push(performance.now() - t);
  }
  return { mediana: mediana(tempos), pior: Math.max(...tempos) };
}

const linha = (nome, r, alvo) =>
  `${nome.padEnd(36)} mediana ${r.mediana.toFixed(4)} ms  pior ${r.pior.toFixed(4)} ms  alvo ≤ ${alvo} ms  ${r.mediana <= alvo ? 'ok' : 'ACIMA'}`;

const milhao = pontos(1_000_000);
const novecentos = pontos(900);
let g;
const grande = medir(() => (g = montarGrafico(milhao, { menor_fps: 100, maior_fps: 170 })));
console.log(`1.000.000 janelas → ${g.pontos.length} pontos desenhados`);
console.log(linha('1.000.000 janelas → caminhos', grande, 40));
const exato = medir(() => (g = montarGrafico(novecentos)), rodadas * 10);
if (g.pontos.length !== 900) throw new Error('900 janelas devem ser todas desenhadas');
console.log(linha('900 janelas, todas desenhadas', exato, 10));
let k = 0;
const xs = montarGrafico(milhao).xs;
const ponteiro = medir(() => pontoMaisProximo(xs, 36 + ((k++ * 37) % 540)), 10_000);
console.log(linha('ponteiro (busca binária)', ponteiro, 0.1));

const i = args.indexOf('--chromium');
if (i >= 0) {
  const { chromium } = await import('../front/node_modules/@playwright/test/index.mjs');
  const { servirEstatico } = await import('../tests/navegador/servidor_estatico.js');
  const s = await servirEstatico(args[i + 1]);
  const navegador = await chromium.launch({ executablePath: process.env.QUELMO_CHROMIUM ?? '/usr/bin/chromium', args: ['--disable-gpu'] });
  const page = await navegador.newPage();
  await page.goto(s.endereco + '/');
  // The drawing's module is the one the page loads; the SVG is written as the component writes it.
  const tempos = await page.evaluate(async (n) => {
    const origem = [...document.querySelectorAll('script[type=module]')].map((x) => x.src)[0];
    void origem;
    const resultado = [];
    const pts = Array.from({ length: n }, (_, i) => ({ quando: 1765800000 + i * 20, fps: 120 + 40 * Math.sin(i / 500) + ((i * 7919) % 23), low_1pct: 70 + (i % 31), comparavel: true }));
    const { montarGrafico } = window.__grafico__ ?? {};
    if (!montarGrafico) return null;
    for (let r = 0; r < 7; r++) {
      const t = performance.now();
      const g = montarGrafico(pts, null);
      const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
      svg.setAttribute('viewBox', '0 0 640 180');
      for (const d of [g.area, g.linhaBaixa, g.linhaFps]) {
        const p = document.createElementNS('http://www.w3.org/2000/svg', 'path');
        p.setAttribute('d', d);
        svg.append(p);
      }
      const tabela = document.createElement('table');
      for (const p of g.pontos) tabela.insertRow().insertCell().textContent = String(p.fps);
      document.body.append(svg, tabela);
      svg.getBoundingClientRect();
      resultado.push(performance.now() - t);
      svg.remove();
      tabela.remove();
    }
    return resultado;
  }, 1_000_000);
  if (tempos) console.log(linha('primeiro desenho no Chromium', { mediana: mediana(tempos), pior: Math.max(...tempos) }, 120));
  else console.log('Chromium: a página não expõe o desenho do gráfico; medição pulada');
  await navegador.close();
  await s.fechar();
}
