// The view of each area. Screens not built yet share one placeholder.
import EmBreve from './EmBreve.svelte';

const TELAS = {};

export function telaDaArea(area) {
  return TELAS[area] ?? EmBreve;
}
