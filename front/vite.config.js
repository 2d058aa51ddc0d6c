// The three entry pages, built into one folder that the native build embeds.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

const aqui = (arquivo) => fileURLToPath(new URL(arquivo, import.meta.url));

// The console's two variable fonts keep the names the style sheet's table gives them.
const NOMES_DAS_FONTES = {
  'plus-jakarta-sans-latin-wght-normal.woff2': 'jakarta-variavel.woff2',
  'geist-latin-wght-normal.woff2': 'geist-variavel.woff2',
};

// The fonts travel with their licence.
function licencasDasFontes() {
  return {
    name: 'quelmo-licencas-das-fontes',
    generateBundle() {
      const texto = ['plus-jakarta-sans', 'geist']
        .map((f) => readFileSync(aqui(`./node_modules/@fontsource-variable/${f}/LICENSE`), 'utf8'))
        .join('\n\n');
      this.emitFile({ type: 'asset', fileName: 'licencas-das-fontes.txt', source: texto });
    },
  };
}

// The framework's runtime and the console's small shared modules, in one file: split as the bundler
// chose, they were six files of a few hundred bytes each, each a request the first paint waited for.
// The modules the FPS card and crosshair pages share stay apart, so those pages load none of this.
const COMUNS = ['/node_modules/svelte/', '/src/console/sistema/Icone.svelte', '/src/console/lib/capas.js'];

export default defineConfig({
  plugins: [svelte(), licencasDasFontes()],
  base: '/',
  // The console's command wrappers come from the program's command list, and the crosshair's drawing
  // from the program's table of it, both outside this package.
  server: {
    port: 1420,
    strictPort: true,
    fs: { allow: [aqui('.'), aqui('../src/comandos/lista_de_comandos.json'), aqui('../src/overlay/geometria_da_mira.json')] },
  },
  // Component tests mount the browser build of the framework.
  resolve: process.env.VITEST ? { conditions: ['browser'] } : {},
  build: {
    outDir: 'dist-nova',
    emptyOutDir: true,
    // Every asset stays a file under /assets/: the pages' policy is written for files of the origin.
    assetsInlineLimit: 0,
    // The engines the pages run in are recent: modules wait at top level, private fields stay native,
    // and they preload modules themselves (no polyfill file on the first load).
    target: 'es2022',
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        index: aqui('./index.html'),
        overlay: aqui('./overlay.html'),
        mira: aqui('./mira.html'),
      },
      output: {
        manualChunks: (id) => (COMUNS.some((c) => id.includes(c)) ? 'comum' : undefined),
        assetFileNames: (info) => {
          const nome = (info.names ?? [info.name]).find((n) => n in NOMES_DAS_FONTES);
          return nome ? NOMES_DAS_FONTES[nome] : 'assets/[name]-[hash][extname]';
        },
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['testes/**/*.test.js'],
    // A test that imports the console's module graph afresh can take seconds on a loaded 2-core machine;
    // the limit is there to catch a hang, not to judge speed.
    testTimeout: 30_000,
  },
});
