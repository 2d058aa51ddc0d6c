import { mount } from 'svelte';
import App from './App.svelte';
import { internos } from '../internos.js';
import './console.css';

mount(App, { target: document.getElementById('app') });

// The opening ends at the first paint; the host logs how long it took from start-up.
if (internos) {
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      internos.invocar('abertura_pronta', { paginaMs: performance.now() }).catch(() => {});
    }),
  );
}
