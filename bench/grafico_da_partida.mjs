// Bench of the match chart (run by hand, not a test): 1,000,000 windows thinned to paths, 900 windows
// drawn exactly, and one pointer lookup, in node. Targets (medians): 1,000,000 → paths ≤ 40 ms,
// 900 → paths ≤ 10 ms, pointer ≤ 0.1 ms. With --chromium, also the chart's first
// draw of 1,000,000 windows in headless Chromium to its first frame, timed inside the page (target ≤ 120 ms),
// and the hidden table the chart writes after that frame.
//
//   node bench/grafico_da_partida.mjs [--rodadas N] [--chromium]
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

if (args.includes('--chromium')) {
  const { chromium } = await import('../front/node_modules/@playwright/test/index.mjs');
  const { servirEstatico } = await import('../tests/navegador/servidor_estatico.js');
  // The page imports the same module from the sources.
  const s = await servirEstatico(new URL('../front/src', import.meta.url).pathname);
  const navegador = await chromium.launch({ executablePath: process.env.QUELMO_CHROMIUM ?? '/usr/bin/chromium', args: ['--disable-gpu'] });
  const page = await navegador.newPage();
  await page.goto(s.endereco + '/console/lib/numeros.js');
  const tempos = await page.evaluate(async (n) => {
    const { montarGrafico } = await import('/console/telas/prova/grafico.js');
    const pts = Array.from({ length: n }, (_, i) => ({ quando: 1765800000 + i * 20, fps: 120 + 40 * Math.sin(i / 500) + ((i * 7919) % 23), low_1pct: 70 + (i % 31), comparavel: true }));
    const ns = 'http://www.w3.org/2000/svg';
    const resultado = [];
    const tabelas = [];
    for (let r = 0; r < 9; r++) {
      const t = performance.now();
      const g = montarGrafico(pts, { menor_fps: 100, maior_fps: 170 });
      const svg = document.createElementNS(ns, "svg");
      svg.setAttribute('viewBox', '0 0 640 180');
      svg.setAttribute('width', '640');
      for (const d of [g.area, g.linhaBaixa, g.linhaFps]) {
        const p = document.createElementNS(ns, 'path');
        p.setAttribute('d', d);
        p.setAttribute('fill', 'none');
        p.setAttribute('stroke', '#e5262c');
        svg.append(p);
      }
      for (const l of g.grade) {
        const e = document.createElementNS(ns, 'text');
        e.textContent = l.texto;
        svg.append(e);
      }
      document.body.append(svg);
      svg.getBoundingClientRect();
      await new Promise(requestAnimationFrame);
      resultado.push(performance.now() - t);
      const t2 = performance.now();
      const tabela = document.createElement('table');
      // Visually hidden, as the component's table is.
      tabela.style.cssText = 'position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap';
      for (const p of g.pontos) {
        const linha = tabela.insertRow();
        linha.insertCell().textContent = String(Math.round(p.t));
        linha.insertCell().textContent = String(Math.round(p.fps));
        linha.insertCell().textContent = String(p.low);
      }
      document.body.append(tabela);
      tabela.getBoundingClientRect();
      await new Promise(requestAnimationFrame);
      tabelas.push(performance.now() - t2);
      svg.remove();
      tabela.remove();
    }
    return { desenho: resultado.slice(1), tabela: tabelas.slice(1) };
  }, 1_000_000);
  const r = (v) => ({ mediana: mediana(v), pior: Math.max(...v) });
  console.log(linha('primeiro quadro do desenho (Chromium)', r(tempos.desenho), 120));
  console.log(`${'tabela escondida, depois do quadro'.padEnd(36)} mediana ${mediana(tempos.tabela).toFixed(1)} ms`);
  await navegador.close();
  await s.fechar();
}
