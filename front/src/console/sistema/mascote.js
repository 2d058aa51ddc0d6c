// RUX's gaze: a fixed look for some moods, else the eyes lean towards the pointer, at most 9 px
// sideways and 7 px up or down, reached 500 px away.
export const OLHAR_DO_HUMOR = {
  pensando: { x: 6, y: -8 },
  preocupado: { x: -2, y: 5 },
  jogando: { x: 2, y: 2 },
};

export function olharDoPonteiro(dx, dy) {
  const d = Math.hypot(dx, dy) || 1;
  const s = Math.min(1, d / 500);
  return { x: (dx / d) * 9 * s, y: (dy / d) * 7 * s };
}

export function olharDaFigura(humor, segueCursor, ponteiro) {
  if (OLHAR_DO_HUMOR[humor]) return OLHAR_DO_HUMOR[humor];
  return segueCursor ? ponteiro : { x: 0, y: 0 };
}

export function novoPrefixo() {
  let s = '';
  for (let i = 0; i < 6; i++) s += Math.floor(Math.random() * 36).toString(36);
  return 'zeb' + s;
}

export const PULA = new Set(['acenar', 'comemorar']);
