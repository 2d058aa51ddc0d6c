// Bench of the games screen's list (run by hand, not a test): building the entries from 2,000
// installed and 2,000 measured games (half of them the same games under other spellings), and one
// filter keystroke over the result. Targets: list ≤ 10 ms, keystroke ≤ 2 ms (medians).
//
//   node bench/lista_de_jogos.mjs [--rodadas N]
import { montarEntradas, filtrarEntradas } from '../front/src/console/telas/jogos/jogos.js';

const args = process.argv.slice(2);
const rodadas = Number(args[args.indexOf('--rodadas') + 1]) || 50;

const ACENTOS = ['Ação', 'Coração', 'Órbita', 'Sertão', 'Fúria', 'Lâmina', 'Ônibus'];
const instalados = Array.from({ length: 2000 }, (_, i) => ({
  nome: `${ACENTOS[i % ACENTOS.length]} Jogo ${i}: Edição`,
  loja: i % 3 ? 'Steam' : 'Epic Games',
  appid: i % 3 ? 100000 + i : null,
  ultima_vez: 1765000000 - i * 3600,
  gb: (i % 90) + 0.5,
}));
// The first thousand match installed games by key only; the rest are measured nowhere installed.
const medidos = Array.from({ length: 2000 }, (_, i) => ({
  nome: i < 1000 ? `${ACENTOS[i % ACENTOS.length].toUpperCase()} jogo ${i} edicao` : `Medido ${i}`,
  partidas: 1 + (i % 9),
  melhor_fps: 140,
  ultima: { quando: 1765000000, fps_nativo: 120, low_1pct: 80 },
}));

const mediana = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function medir(f) {
  for (let i = 0; i < 5; i++) f();
  const tempos = [];
  for (let i = 0; i < rodadas; i++) {
    const t = performance.now();
    f();
    tempos.push(performance.now() - t);
  }
  return { mediana: mediana(tempos), pior: Math.max(...tempos) };
}

let entradas;
const lista = medir(() => (entradas = montarEntradas(instalados, medidos)));
if (entradas.length !== 3000) throw new Error(`esperava 3000 entradas, vieram ${entradas.length}`);
const teclas = ['c', 'co', 'cor', 'cora', 'coraç'];
let k = 0;
const tecla = medir(() => filtrarEntradas(entradas, teclas[k++ % teclas.length], false));

const linha = (nome, r, alvo) =>
  `${nome.padEnd(36)} mediana ${r.mediana.toFixed(3)} ms  pior ${r.pior.toFixed(3)} ms  alvo ≤ ${alvo} ms  ${r.mediana <= alvo ? 'ok' : 'ACIMA'}`;
console.log(`${entradas.length} entradas, ${rodadas} rodadas`);
console.log(linha('lista (2.000 + 2.000)', lista, 10));
console.log(linha('uma tecla no filtro', tecla, 2));
