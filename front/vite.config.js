// The three entry pages, built into one folder that the native build embeds.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

const aqui = (arquivo) => fileURLToPath(new URL(arquivo, import.meta.url));

export default defineConfig({
  plugins: [svelte()],
  base: '/',
  server: { port: 1420, strictPort: true },
  build: {
    outDir: 'dist-nova',
    emptyOutDir: true,
    // Every asset stays a file under /assets/: the pages' policy is written for files of the origin.
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: aqui('./index.html'),
        overlay: aqui('./overlay.html'),
        mira: aqui('./mira.html'),
      },
    },
  },
});
