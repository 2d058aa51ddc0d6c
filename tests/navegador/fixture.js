// The one fixture of the page tests: the real program with the http host over a fresh simulated PC
// (template, clock, port), its log, the operator tool, and a page that reaches nothing but
// 127.0.0.1. Demonstration mode runs the built pages on a static server instead.
//
// The PC's clock waits for the program (`virtual:<teto>`): what the program computes takes no simulated
// time, so a loaded host gives the same results as an idle one, and while it waits its time runs at most
// ×teto, so the page keeps up with what it shows. A number instead is the wall clock at that factor,
// for the cases about a real wait.
import { test as base, expect } from '@playwright/test';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { servirEstatico } from './servidor_estatico.js';

export const BUILD = process.env.QUELMO_BUILD;
if (!BUILD) throw new Error('QUELMO_BUILD não foi dado (front/testar.sh navegador <build>)');
export const CAPTURAS = join(BUILD, 'capturas');
mkdirSync(CAPTURAS, { recursive: true });

const QUELMO_PC = join(BUILD, 'quelmo-pc');
const AJUDA_DA_FERRAMENTA = spawnSync(QUELMO_PC, [], { encoding: 'utf8' }).stderr ?? '';
// Verbs the operator tool gains elsewhere; the tests that need them wait for them.
export const TEM_ABRIR_JOGO = /\babrir-jogo\b/.test(AJUDA_DA_FERRAMENTA);
const TEM_RELOGIO_NO_CRIAR = /--relogio\b/.test(AJUDA_DA_FERRAMENTA);
// The pace of quelmo.depressa: a simulated minute a second.
const TETO_DA_ESPERA = 60;

function ferramenta(...args) {
  const r = spawnSync(QUELMO_PC, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`quelmo-pc ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

// A port free now, for the game integration: every program listens on one at start, and programs
// running side by side would otherwise fight over the fixed one.
function portaLivre() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// The program over its PC; the address comes from its start line, and it ends by its pid.
async function iniciarQuelmo(pasta, { modelo, relogio, porta, arquivos }) {
  const pc = join(pasta, 'pc');
  let relogioAgora = TEM_RELOGIO_NO_CRIAR && relogio ? String(relogio) : '';
  const criar = ['criar', pc, '--modelo', modelo];
  if (relogio && TEM_RELOGIO_NO_CRIAR) criar.push('--relogio', String(relogio));
  ferramenta(...criar);
  // Files the program finds already there when it starts (a damaged one, say): path under the PC's
  // folder → content.
  for (const [caminho, conteudo] of Object.entries(arquivos ?? {})) {
    mkdirSync(dirname(join(pc, caminho)), { recursive: true });
    writeFileSync(join(pc, caminho), conteudo);
  }
  const env = { ...process.env, QUELMO_PC: pc, QUELMO_PC_MODELO: modelo, QUELMO_CASCA: 'http' };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  if (porta) env.QUELMO_PORTA = String(porta);
  const portaDoCs2 = await portaLivre();
  env.QUELMO_PORTA_DO_CS2 = String(portaDoCs2);
  const filho = spawn(join(BUILD, 'quelmo'), [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
  const linhas = [];
  let resto = '';
  let avisar = null;
  const ler = (dados) => {
    resto += dados.toString('utf8');
    const partes = resto.split('\n');
    resto = partes.pop();
    linhas.push(...partes);
    avisar?.();
  };
  filho.stdout.on('data', ler);
  filho.stderr.on('data', ler);
  const saiu = new Promise((r) => filho.on('exit', (codigo, sinal) => r({ codigo, sinal })));
  const endereco = await new Promise((resolve, reject) => {
    const achar = () => {
      for (const l of linhas) {
        const m = l.match(/casca http: abra (http:\/\/127\.0\.0\.1:\d+\/\?segredo=[0-9a-f]+)/);
        if (m) return resolve(m[1]);
      }
    };
    avisar = achar;
    achar();
    saiu.then(({ codigo }) => reject(new Error(`quelmo saiu com ${codigo} antes de abrir:\n${linhas.join('\n')}`)));
    setTimeout(() => reject(new Error(`quelmo não abriu em 60 s:\n${linhas.join('\n')}`)), 60_000);
  });
  return {
    pc,
    endereco,
    origem: new URL(endereco).origin,
    pid: filho.pid,
    portaDoCs2,
    log: () => linhas.join('\n'),
    ferramenta: (...args) => {
      if (args[0] === 'relogio') relogioAgora = String(args[1]);
      return ferramenta(args[0], pc, ...args.slice(1));
    },
    // A wait on the program's own work, with nothing of the page to catch on the way (a measurement,
    // a proof, a match's first windows): its time runs up to ×teto meanwhile, then goes back to the
    // pace it had. On the wall clock it is just the wait.
    async depressa(espera, teto = TETO_DA_ESPERA) {
      const antes = relogioAgora;
      const virtual = antes.startsWith('virtual');
      if (virtual) ferramenta('relogio', pc, `virtual:${teto}`);
      try {
        return await espera();
      } finally {
        if (virtual) ferramenta('relogio', pc, antes);
      }
    },
    // The exit sequence waits on the program's own work (what it puts back, the answers it lets
    // finish): its time runs at the pace of quelmo.depressa meanwhile.
    async parar() {
      if (filho.exitCode === null && filho.signalCode === null) {
        try {
          if (relogioAgora.startsWith('virtual')) ferramenta('relogio', pc, `virtual:${TETO_DA_ESPERA}`);
        } finally {
          process.kill(filho.pid, 'SIGTERM');
        }
      }
      return saiu;
    },
  };
}

async function usarQuelmo(info, contexto, sufixo, opcoes, usar) {
  // Repeats and retries of one test may run side by side: each gets its own PC.
  const vez = info.repeatEachIndex || info.retry ? `-${info.repeatEachIndex}.${info.retry}` : '';
  const pasta = join(BUILD, 'navegador', info.titlePath.slice(1).join('-').replace(/[^\w.-]+/g, '_') + vez + sufixo);
  rmSync(pasta, { recursive: true, force: true });
  mkdirSync(pasta, { recursive: true });
  const q = await iniciarQuelmo(pasta, opcoes);
  try {
    await usar(q);
  } finally {
    // The pages go first: a reading the page asks for as the program stops would hold the stop for
    // the program's grace to late answers, seconds of every such test.
    for (const p of contexto.pages()) await p.close();
    await q.parar();
    await info.attach(`quelmo${sufixo}.log`, { body: q.log(), contentType: 'text/plain' });
  }
}

// In the page, before its first style: the ambient rounds (--voltas-do-ambiente) become none.
function pararOAmbiente() {
  const folha = new CSSStyleSheet();
  folha.replaceSync(':root { --voltas-do-ambiente: 0 !important; }');
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, folha];
}

// Requests that would leave this machine are cut in the page. A pattern, not a function: the browser's
// side matches it, and the page's own requests to 127.0.0.1 no longer come one by one through the
// test's process, a second or more of each page's start on a loaded machine.
const FORA_DESTA_MAQUINA = /^(?!https?:\/\/127\.0\.0\.1(?::\d+)?\/)/;
async function soLocal(contexto) {
  await contexto.route(FORA_DESTA_MAQUINA, (rota) => rota.abort());
}

export const test = base.extend({
  modelo: ['desktop-gamer', { option: true }],
  relogio: ['virtual:10', { option: true }],
  porta: [null, { option: true }],
  arquivos: [null, { option: true }],
  // The backdrop's lights, the mascot at rest and the season's layer drift for their rounds only where
  // a test looks at that motion: the CPU draws each frame of their blurs here, nine tenths of what the
  // browser does while a page waits on the program.
  movimentoDoAmbiente: [false, { option: true }],
  // A new user: nothing in the page's storage.
  quelmo: async ({ modelo, relogio, porta, arquivos, context }, usar, info) => {
    await usarQuelmo(info, context, '', { modelo, relogio, porta, arquivos }, usar);
  },
  // Another run beside the first, on its own PC and port: two consoles open in one browser.
  segundoQuelmo: async ({ modelo, relogio, context }, usar, info) => {
    await usarQuelmo(info, context, '-segundo', { modelo, relogio }, usar);
  },
  page: async ({ page, context, movimentoDoAmbiente }, usar) => {
    await soLocal(context);
    if (!movimentoDoAmbiente) await context.addInitScript(pararOAmbiente);
    await usar(page);
  },
  // The built pages on a plain static server: no host script, so demonstration mode.
  demonstracao: async ({}, usar) => {
    const s = await servirEstatico(join(BUILD, 'front', 'dist-nova'));
    await usar(s.endereco);
    await s.fechar();
  },
});

export { expect };

// Once the page's pictures are decoded and its transitions (not its looping or slow animations) have
// reached their end, so the picture shows where they land.
export async function capturar(page, nome) {
  await page.evaluate(() =>
    Promise.all([
      ...[...document.images].filter((i) => i.complete && i.naturalWidth).map((i) => i.decode().catch(() => {})),
      ...document
        .getAnimations()
        .filter((a) => a instanceof CSSTransition && a.playState === 'running')
        .map((a) => a.finished.catch(() => {})),
    ]),
  );
  await page.screenshot({ path: join(CAPTURAS, nome + '.png') });
}

// The same picture in the two windows a player most often has: a small laptop's and a full-HD one.
export const JANELAS = [
  { nome: '1366', width: 1366, height: 768 },
  { nome: '1920', width: 1920, height: 1080 },
];
export async function capturarNasJanelas(page, nome, antes = async () => {}) {
  for (const j of JANELAS) {
    await page.setViewportSize({ width: j.width, height: j.height });
    await antes(j);
    await capturar(page, `${nome}-${j.nome}`);
  }
}

// Every request the page sent before this call has reached the test's listeners when it returns: one
// more request of the page's own, answered here, goes after them.
let marcas = 0;
export async function pedidosEntregues(page) {
  const caminho = `/__quelmo_teste/marca/${++marcas}`;
  await page.route('**' + caminho, (r) => r.fulfill({ body: '' }));
  await page.evaluate((c) => fetch(c).then(() => {}), caminho);
  await page.unroute('**' + caminho);
}

// The tour is skipped the way a person skips it.
export async function pularApresentacao(page) {
  await page.getByRole('button', { name: 'Pular apresentação' }).click();
  await expect(page.getByRole('dialog', { name: 'Boas-vindas ao QUELMO' })).toHaveCount(0);
}

// A command sent the way the page sends it.
export const invocar = (page, nome, argumentos = {}) =>
  page.evaluate(([n, a]) => window.__QUELMO_INTERNOS__.invocar(n, a), [nome, argumentos]);

// The commands the page sends, in order, with their arguments.
export function registrarComandos(page) {
  const chamadas = [];
  page.on('request', (r) => {
    const m = r.url().match(/\/__quelmo\/invocar\/([^/?]+)/);
    if (!m) return;
    let argumentos = null;
    try {
      argumentos = JSON.parse(r.postData() ?? 'null');
    } catch {
      argumentos = null;
    }
    chamadas.push({ nome: decodeURIComponent(m[1]), argumentos, quando: Date.now() });
  });
  return chamadas;
}

// Answers one command in the page's place: a value, or an error text.
export async function responderNoLugar(page, nome, resposta) {
  await page.route('**/__quelmo/invocar/' + nome, (r) =>
    r.fulfill({ contentType: 'application/json', body: JSON.stringify(typeof resposta === 'function' ? resposta(r) : resposta) }),
  );
}

export async function irPara(page, grupo, area) {
  await page.getByRole('navigation', { name: 'Grupos' }).getByRole('button', { name: grupo }).click();
  await page.getByRole('navigation', { name: `Áreas de ${grupo}` }).getByRole('button', { name: area }).click();
  await expect(page.getByRole('heading', { level: 1, name: area })).toBeVisible();
}

// The first file of that name under a folder (the simulated PC's disk), or null.
export function acharArquivo(pasta, nome) {
  for (const e of readdirSync(pasta)) {
    const c = join(pasta, e);
    if (statSync(c).isDirectory()) {
      const achado = acharArquivo(c, nome);
      if (achado) return achado;
    } else if (e === nome) return c;
  }
  return null;
}

// The mascot may speak at any moment; a person closes the bubble when it covers what they want to click.
export function fecharOBalaoQuandoAtrapalhar(page) {
  const balao = page.locator('.lugar-do-balao .balao');
  return page.addLocatorHandler(balao, async () => {
    // The bubble grows while its text types, so its button is never still long enough for a checked
    // click, and it may close by itself meanwhile: a click waiting for it then waited for a bubble that
    // never came back. The click goes to the button as it is; a bubble already gone needs none.
    await balao
      .getByRole('button', { name: 'Fechar' })
      .dispatchEvent('click', undefined, { timeout: 5_000 })
      .catch(async (e) => {
        if (await balao.isVisible()) throw e;
      });
  });
}
