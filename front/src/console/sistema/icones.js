// The console's line icons on a 24 × 24 grid: each a list of [element, attributes]; the parts marked
// `c` are the icon's body, tinted with the text colour.
const p = (d, c = false) => ['path', { d, c }];
const circ = (cx, cy, r, c = false) => ['circle', { cx, cy, r, c }];
const ret = (x, y, width, height, rx, c = false) => ['rect', { x, y, width, height, rx, c }];

export const ICONES = {
  casa: [p('M4 10.5 12 4l8 6.5V19a1 1 0 0 1-1 1h-4v-4.5a3 3 0 0 0-6 0V20H5a1 1 0 0 1-1-1z', true)],
  raio: [p('M13.5 3 5 13.5h6.2L10 21l9-11h-6.3z', true)],
  controle: [
    p('M7.5 7h9a4.5 4.5 0 0 1 4.4 3.6l.9 5.1a2.7 2.7 0 0 1-4.6 2.3L15.3 16H8.7L6.8 18a2.7 2.7 0 0 1-4.6-2.3l.9-5.1A4.5 4.5 0 0 1 7.5 7z', true),
    p('M7.5 10v3.5M5.75 11.75h3.5'),
    circ(15.5, 10.75, 0.6),
    circ(17.5, 12.75, 0.6),
  ],
  wifi: [
    ['path', { d: 'M12 19 2.8 9.4a13.2 13.2 0 0 1 18.4 0z', c: true, sem: true }],
    p('M2.8 9.4a13.2 13.2 0 0 1 18.4 0M5.9 12.7a8.7 8.7 0 0 1 12.2 0M9 15.9a4.3 4.3 0 0 1 6 0'),
    circ(12, 19, 0.7),
  ],
  cronometro: [circ(12, 13.5, 7.5, true), p('M12 13.5V9.5M10 2.5h4M12 2.5V6M18.2 6.8l1.6-1.6')],
  monitor: [ret(3, 4, 18, 12, 2, true), p('M8.5 20h7M12 16v4')],
  relogio: [
    ['circle', { cx: 12.5, cy: 12, r: 7.5, c: true, sem: true }],
    p('M5 12a7.5 7.5 0 1 0 2.2-5.3L5 9'),
    p('M5 4.5V9h4.5'),
    p('M12.5 8.2V12l2.6 2'),
  ],
  ajustes: [p('M4 8h9M17 8h3M4 16h3M11 16h9'), circ(15, 8, 2, true), circ(9, 16, 2, true)],
  energia: [p('M3.5 16.5a8.5 8.5 0 0 1 17 0z', true), p('M12 16.5l4.2-5'), circ(12, 16.5, 1)],
  chip: [
    ret(6, 6, 12, 12, 2, true),
    ret(9.5, 9.5, 5, 5, 1),
    p('M9 3v3M12 3v3M15 3v3M9 18v3M12 18v3M15 18v3M3 9h3M3 12h3M3 15h3M18 9h3M18 12h3M18 15h3'),
  ],
  grafico: [p('M4 20h16'), ret(5.5, 12, 3, 5, 1, true), ret(10.5, 6.5, 3, 10.5, 1, true), ret(15.5, 9.5, 3, 7.5, 1, true)],
  mira: [circ(12, 12, 7, true), p('M12 2.5v4M12 17.5v4M2.5 12h4M17.5 12h4'), circ(12, 12, 0.8)],
  gota: [p('M12 3.5s6 6.3 6 10.6a6 6 0 0 1-12 0C6 9.8 12 3.5 12 3.5z', true)],
  grade: [ret(4, 4, 7, 7, 2, true), ret(13, 4, 7, 7, 2, true), ret(4, 13, 7, 7, 2, true), ret(13, 13, 7, 7, 2, true)],
  busca: [circ(10.5, 10.5, 6.5, true), p('m15.5 15.5 5 5')],
  mais: [p('M12 5v14M5 12h14')],
  fechar: [p('M6.5 6.5l11 11M17.5 6.5l-11 11')],
  seta_baixo: [p('m6 9 6 6 6-6')],
  seta_cima: [p('m6 15 6-6 6 6')],
  seta_direita: [p('m9 6 6 6-6 6')],
  sino: [p('M6 16.5V11a6 6 0 0 1 12 0v5.5l1.5 1.5h-15z', true), p('M10 20.5a2 2 0 0 0 4 0')],
  sol: [
    circ(12, 12, 4, true),
    p('M12 2.5v2M12 19.5v2M2.5 12h2M19.5 12h2M5.3 5.3l1.4 1.4M17.3 17.3l1.4 1.4M5.3 18.7l1.4-1.4M17.3 6.7l1.4-1.4'),
  ],
  lua: [p('M19.5 14.6A7.9 7.9 0 1 1 9.4 4.5a6.4 6.4 0 0 0 10.1 10.1z', true)],
  desfazer: [p('M8.5 7 4 11.5 8.5 16'), p('M4 11.5h10.5a4.5 4.5 0 0 1 0 9H12')],
};

export function espessuraDoTraco(tamanho) {
  if (tamanho >= 28) return 1.5;
  if (tamanho <= 14) return 2;
  return 1.75;
}
