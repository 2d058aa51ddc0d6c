// The three entry pages, built into one folder that the native build embeds.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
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

// What the console's first paint needs, in one file: split as the bundler chose, the shell's modules
// were a dozen files of a few hundred bytes to a few kB each, each a request the first paint waited
// for. Left out: each screen's own code (fetched after the first frame) and the demonstration's
// samples. The few small modules the FPS card and crosshair pages share are a file of their own, so
// those pages load none of the rest.
const DO_CONSOLE = ['/node_modules/svelte/', '/src/console/'];
const FORA_DA_PRIMEIRA_CARGA = ['/src/console/telas/', '/src/console/comandos/demonstracao'];
function primeiraCarga() {
  let deOutraPagina = null;
  // Every module the overlay or crosshair page loads, theirs and what they import.
  function modulosDeOutraPagina({ getModuleIds, getModuleInfo }) {
    const vistos = new Set();
    const andar = (id) => {
      if (vistos.has(id)) return;
      vistos.add(id);
      for (const i of getModuleInfo(id)?.importedIds ?? []) andar(i);
    };
    for (const id of getModuleIds()) if (/\/src\/(overlay|mira)\//.test(id)) andar(id);
    return vistos;
  }
  return (id, meta) => {
    if (!DO_CONSOLE.some((c) => id.includes(c)) || FORA_DA_PRIMEIRA_CARGA.some((c) => id.includes(c))) return undefined;
    deOutraPagina ??= modulosDeOutraPagina(meta);
    // Named, or the bundler would put them into the chunk of the first module that imports them.
    return deOutraPagina.has(id) ? 'partilhado' : 'comum';
  };
}

// The screens' files come after the first frame and wait for their first visit: the engine compiles
// each function of a file marked so while it fetches it, off the page's thread, instead of on the
// thread at the first call, which was half of a first visit's time. Not the files the first paint
// needs (compiling all their functions up front made it slower) nor the demonstration's samples.
const COMPILAR_TUDO = '//# allFunctionsCalledOnLoad\n';
function compilarAsTelasDeUmaVez() {
  return {
    name: 'quelmo-compilar-as-telas',
    // After the bundler's own last touches, which put code before a file's first line.
    writeBundle(opcoes, bundle) {
      const daPrimeiraCarga = new Set();
      const marcar = (nome) => {
        if (daPrimeiraCarga.has(nome)) return;
        daPrimeiraCarga.add(nome);
        for (const i of bundle[nome]?.imports ?? []) marcar(i);
      };
      for (const a of Object.values(bundle))
        if (a.type === 'asset' && a.fileName.endsWith('.html'))
          for (const [, ligado] of String(a.source).matchAll(/(?:src|href)="\/(assets\/[^"]+\.js)"/g)) marcar(ligado);
      for (const c of Object.values(bundle)) {
        if (c.type !== 'chunk' || daPrimeiraCarga.has(c.fileName) || c.name === 'demonstracao') continue;
        const arquivo = join(opcoes.dir, c.fileName);
        writeFileSync(arquivo, COMPILAR_TUDO + readFileSync(arquivo, 'utf8'));
      }
    },
  };
}

export default defineConfig({
  plugins: [svelte(), licencasDasFontes(), compilarAsTelasDeUmaVez()],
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
        manualChunks: primeiraCarga(),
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
