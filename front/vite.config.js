// The three entry pages, built into one folder that the native build embeds.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build as construir, createServer, defineConfig } from 'vite';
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
// The page's entry and what it alone needs, which fetch the rest once the built first frame is out.
const DA_ENTRADA = ['/src/console/main.js', '/src/console/lib/primeira_pintura.js'];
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
    // The bundler's loader of a dynamic import's files serves the entry too: with the rest of the
    // console it would bring the console's whole script in before the entry could wait for anything.
    if (id.includes('vite/preload-helper')) return 'partilhado';
    if (!DO_CONSOLE.some((c) => id.includes(c)) || [...FORA_DA_PRIMEIRA_CARGA, ...DA_ENTRADA].some((c) => id.includes(c))) return undefined;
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
          for (const [, ligado] of String(a.source).matchAll(/(?:src|href|data-entrada|data-precarga)="\/(assets\/[^"]+\.js)"/g)) marcar(ligado);
      for (const c of Object.values(bundle)) {
        if (c.type !== 'chunk' || daPrimeiraCarga.has(c.fileName) || c.name === 'demonstracao') continue;
        const arquivo = join(opcoes.dir, c.fileName);
        writeFileSync(arquivo, COMPILAR_TUDO + readFileSync(arquivo, 'utf8'));
      }
    },
  };
}

// The console's first frame needs no module: the shell as it opens for a returning player (no answer
// yet, no tour) is drawn on the server side of the framework into index.html, and the console's
// script takes that markup over (hydrates it) once the frame is out. The markup is drawn inside the
// program's window as the build sees it: a window without a frame of its own, outside any season, on
// a fixed clock, so every build writes the same page. What depends on the player or the day is put
// right before that frame by a small plain script that index.html loads before its body
// (src/console/primeiro_quadro.js). Until the script has taken the markup over (#app[data-quadro])
// it takes no pointer (a click would find no handler yet; it waits instead); the keys move through it
// as they will.
const INTERNOS = aqui('./src/internos.js');
const DENTRO_DA_JANELA = 'export const internos = { janela: { comMoldura: false } };\nexport const dentroDoApp = true;\n';
const GUARDADO_AO_CONSTRUIR = { 'quelmo.boas-vindas': 'vista', 'quelmo.epoca': 'desligada' };
// Three in the afternoon of a day of no season, on the building machine's own clock.
const RELOGIO_AO_CONSTRUIR = new Date(2030, 2, 12, 15, 0).getTime();

async function desenharACasca() {
  const dentroDaJanela = {
    name: 'quelmo-dentro-da-janela',
    enforce: 'pre',
    async resolveId(fonte, importador) {
      if (!/(^|\/)internos\.js$/.test(fonte)) return null;
      const r = await this.resolve(fonte, importador, { skipSelf: true });
      return r?.id === INTERNOS ? '\0quelmo-internos' : null;
    },
    load: (id) => (id === '\0quelmo-internos' ? DENTRO_DA_JANELA : null),
  };
  const servidor = await createServer({
    root: aqui('.'),
    configFile: false,
    logLevel: 'error',
    plugins: [dentroDaJanela, svelte()],
    server: { middlewareMode: true, hmr: false, ws: false, watch: null },
    appType: 'custom',
    optimizeDeps: { noDiscovery: true, include: [] },
  });
  const armazenamento = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  const DataDeVerdade = globalThis.Date;
  const acasoDeVerdade = Math.random;
  try {
    const { render } = await servidor.ssrLoadModule('svelte/server');
    const { default: Casca } = await servidor.ssrLoadModule('/src/console/casca/Casca.svelte');
    Object.defineProperty(globalThis, 'localStorage', {
      configurable: true,
      value: { getItem: (k) => GUARDADO_AO_CONSTRUIR[k] ?? null, setItem() {}, removeItem() {} },
    });
    // Drawn ids (the mascot's gradients) come out the same in every build too.
    let semente = 1;
    Math.random = () => ((semente = (semente * 48271) % 2147483647) / 2147483647);
    globalThis.Date = class extends DataDeVerdade {
      constructor(...a) {
        super(...(a.length ? a : [RELOGIO_AO_CONSTRUIR]));
      }
      static now = () => RELOGIO_AO_CONSTRUIR;
    };
    return render(Casca).body;
  } finally {
    globalThis.Date = DataDeVerdade;
    Math.random = acasoDeVerdade;
    if (armazenamento) Object.defineProperty(globalThis, 'localStorage', armazenamento);
    else delete globalThis.localStorage;
    await servidor.close();
  }
}

async function scriptDoPrimeiroQuadro() {
  const r = await construir({
    configFile: false,
    logLevel: 'error',
    build: {
      write: false,
      target: 'es2022',
      lib: { entry: aqui('./src/console/primeiro_quadro.js'), formats: ['iife'], name: 'quelmoPrimeiroQuadro' },
    },
  });
  return (Array.isArray(r) ? r[0] : r).output[0].code;
}

function primeiroQuadro() {
  return {
    name: 'quelmo-primeiro-quadro',
    apply: 'build',
    enforce: 'post',
    async generateBundle(_, bundle) {
      const pagina = bundle['index.html'];
      if (!pagina) this.error('index.html não saiu da construção');
      const [casca, script] = await Promise.all([desenharACasca(), scriptDoPrimeiroQuadro()]);
      const nome = `assets/primeiro-quadro-${createHash('sha256').update(script).digest('base64url').slice(0, 8)}.js`;
      this.emitFile({ type: 'asset', fileName: nome, source: script });
      let html = String(pagina.source);
      const entrada = Object.values(bundle).find((c) => c.type === 'chunk' && c.facadeModuleId === aqui('./index.html'));
      const internos = '<script defer blocking="render" src="/__quelmo/internos.js"></script>';
      if (!html.includes(internos) || !html.includes('<div id="app"></div>')) this.error('index.html sem o script do hospedeiro ou sem #app');
      // The console's entry and its one preload leave the page: the dressing script sends for them once
      // the frame is out (at once under a first start's tour, with the console's largest file).
      const doModulo = /\n?\s*<script type="module" crossorigin src="\/(assets\/[^"]+\.js)"><\/script>/;
      const precargas = [...html.matchAll(/\n?\s*<link rel="modulepreload" crossorigin href="\/(assets\/[^"]+\.js)">/g)];
      const modulo = html.match(doModulo);
      if (!modulo || modulo[1] !== entrada?.fileName || precargas.length > 1) this.error('index.html sem a entrada do console ou com mais de uma pré-carga');
      html = html.replace(doModulo, '');
      for (const [tag] of precargas) html = html.replace(tag, '');
      const doConsole = (entrada?.dynamicImports ?? [])[0];
      const precarga = precargas.length ? ` data-precarga="/${precargas[0][1]}"` : '';
      // After the host's script, in the page's order: both run once the body is parsed, before the
      // first frame, so the parser builds the whole shell while they arrive.
      html = html.replace(
        internos,
        `${internos}\n    <script defer blocking="render" src="/${nome}" data-entrada="/${modulo[1]}"${precarga} data-console="/${doConsole}"></script>`,
      );
      // The frame needs the console's sheets, which the bundler would fetch with the console's script:
      // they are the page's own. And no frame before the whole shell is parsed (the mark after it):
      // the parser yields, and a frame of half a page costs the whole one its time.
      const folhas = [...new Set((entrada?.dynamicImports ?? []).flatMap((d) => [...(bundle[d]?.viteMetadata?.importedCss ?? [])]))];
      if (folhas.length === 0) this.error('a entrada do console não leva folha de estilo');
      const cabeca = folhas.map((f) => `    <link rel="stylesheet" crossorigin href="/${f}">\n`).join('') + '    <link rel="expect" href="#fim-do-quadro" blocking="render">\n';
      html = html.replace(/\n?\s*<\/head>/, () => '\n' + cabeca + '  </head>');
      pagina.source = html.replace('<div id="app"></div>', () => `<div id="app" data-quadro>${casca}</div><i id="fim-do-quadro" hidden></i>`);
    },
  };
}

export default defineConfig({
  plugins: [svelte(), licencasDasFontes(), compilarAsTelasDeUmaVez(), primeiroQuadro()],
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
