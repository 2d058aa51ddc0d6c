#!/usr/bin/env node
// Records what the real program answers over one fixed simulated PC into the file demonstration mode
// replays (src/console/comandos/demonstracao.json). `--conferir` records again and fails when the stored
// file is not what the program answers today.
//
//   node front/scripts/gravar_demonstracao.mjs [--build <pasta>] [--conferir]
//
// The machine: the gamer desktop with FiveM open, on a clock that waits for the program and starts at a
// fixed instant, so every run answers the same times. The commands go in one piped stream, each after
// the last has answered (`:esperar`), so the program is never idle waiting on this script and no
// simulated time passes between them. Two runs over the same machine: the first with the game open
// (its match lands in the history), the second after it closed.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { register } from 'node:module';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { textoDoFluxo } from './texto_do_fluxo.mjs';

// The page's list imports the program's command list the bundler's way (named exports of a JSON file,
// no import attribute), which Node does not: JSON files are given to it as such a module. The crosshair's
// defaults come from the program's drawing table the same way.
const JSON_COMO_O_EMPACOTADOR = `
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
export async function load(url, contexto, seguir) {
  if (!url.startsWith('file:') || !url.endsWith('.json')) return seguir(url, contexto);
  const dados = JSON.parse(readFileSync(fileURLToPath(url), 'utf8'));
  const nomes = Object.keys(dados).filter((k) => /^[A-Za-z_$][\\w$]*$/.test(k));
  const source = 'const d = ' + JSON.stringify(dados) + '; export default d;' + nomes.map((k) => 'export const ' + k + ' = d[' + JSON.stringify(k) + '];').join('');
  return { format: 'module', source, shortCircuit: true };
}`;
register('data:text/javascript,' + encodeURIComponent(JSON_COMO_O_EMPACOTADOR));
const { COMANDOS_COM_ARGUMENTOS, COMANDOS_SEM_ARGUMENTOS } = await import('../src/console/comandos/lista.js');
const { MIRA_PADRAO } = await import('../src/mira/mira.js');
const { pedidosPelasPaginas } = await import('./pedidos_das_paginas.mjs');
const { CHAVES_DAS_AMOSTRAS } = await import('../src/console/telas/prova/ao_vivo.js');

const FRONT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const ARQUIVO = join(FRONT, 'src/console/comandos/demonstracao.json');

const MODELO = 'desktop-gamer';
const JOGO = 'FiveM_GTAProcess.exe';
// 2030-01-01 00:00 at the machine's UTC-3: ahead of any host's clock, which the machine never goes behind.
const INICIO_UTC_NS = 1893466800n * 1_000_000_000n;
// How long the game runs before the game's commands are asked: a match of this many simulated seconds.
const PARTIDA_S = 300;
// When the second run starts, after the first began.
const SEGUNDA_RODADA_S = 3600n;

// The arguments the screens send, where the command takes any; a key left out goes as null, as the
// page's wrappers send it. A function takes them from the answers (`r(nome)`) of the run before: the
// recording is made again until the arguments it sends stop changing.
const ARGUMENTOS = {
  hardware_perfil: { atualizar: false },
  jogar: { nome: 'FiveM' },
  jogo_liso_depois_da_partida: { executavel: JOGO, fps: 100, trancosPorMinuto: 0 },
  escala_nitidez: { stops: 2 },
  capa_do_jogo: { appid: 730 },
  revert_optimization: (r) => ({ id: r('historico_de_mudancas')?.mudancas?.[0]?.id ?? 'plano_quelmo' }),
  refazer_mudanca: (r) => ({ id: r('historico_de_mudancas')?.mudancas?.[0]?.id ?? 'plano_quelmo' }),
  tela_trocar_hz: { dispositivo: '\\\\.\\DISPLAY1', hz: 144 },
  tela_confirmar_troca: (r) => ({ token: r('tela_trocar_hz')?.token ?? 1 }),
  tela_voltar_troca: (r) => ({ token: r('tela_trocar_hz')?.token ?? 1 }),
  tela_prazo_da_troca: (r) => ({ token: r('tela_trocar_hz')?.token ?? 1 }),
  rede_rota: { destino: '1.1.1.1' },
  fivem_servidores_ping: { entradas: ['cfx.re/join/abc123'] },
  dpc_capturar: { segundos: 10 },
  mouse_taxa: { segundos: 4 },
  energia_calibrar: { processo: JOGO },
  energia_salvar_calibrado_para_o_jogo: { executavel: JOGO },
  energia_remover_perfil_de_jogo: { executavel: JOGO },
  bandeja_humor: { humor: 'feliz' },
  comunidade_participar: { ligado: false },
  comunidade_parecidos: { jogo: 'FiveM' },
  turbo_do_jogo: { nome: 'FiveM' },
  turbo_ligar: { lembrado: false },
  turbo_atraso: { menor: true },
  energia_de_jogo_definir: { ligado: true },
  apply_optimization: { id: 'plano_quelmo' },
  set_startup_enabled: (r) => {
    const p = r('list_startup')?.[0];
    return { hive: p?.hive ?? 'HKCU', name: p?.name ?? 'Discord', enabled: !(p?.enabled ?? true) };
  },
  set_gpu_preference: (r) => ({ caminho: r('analyze_gpu_preference')?.definidos?.[0]?.[0] ?? 'C:\\jogo.exe', desempenho: true }),
  limpeza_executar: (r) => ({ id: r('limpeza_medir')?.[0]?.id ?? 'temp_usuario' }),
  clean_fivem: (r) => ({ id: (r('analyze_fivem')?.folders ?? []).find((f) => f.cleanable)?.id ?? 'data/server-cache' }),
  aplicar_ajuste_nvidia: (r) => ({ opcao: r('ajustes_do_driver_nvidia')?.ajustes?.[0]?.id ?? 'latencia' }),
  set_preferences: (r) => ({ preferences: r('get_preferences') ?? {} }),
  lab_medir: { processo: JOGO, lado: 'Antes', segundos: 30 },
  overlay_gravar: { modo: 'Minimo', canto: 'SuperiorEsquerdo', comFrameBoost: false },
  overlay_ligar: { confirmado: true },
  zeb_perguntar: { pergunta: 'Por que meu FPS cai?', fatos: '{}', historico: [] },
  mira_cs2: { mira: MIRA_PADRAO },
  mira_ligar: { mira: MIRA_PADRAO, confirmado: true },
  mira_atualizar: { mira: MIRA_PADRAO },
  turbo_perfil_do_jogo_pedir: { perfil: 'competitivo' },
  testar_causa_da_travada: (r) => ({ processo: r('investigar_travadas')?.teste_possivel ?? 'Discord.exe' }),
  set_game_mode: { active: true },
  preview_game_profile: { perfil: 'competitivo' },
  apply_game_profile: { perfil: 'competitivo' },
  optimize_now: { nivel: 'Competitivo' },
  memoria_fechar: { nome: 'chrome' },
  limitar_fps_nvidia: { executavel: JOGO, fps: 141 },
  investigar_travadas: { segundos: 30 },
  frame_boost_ligar: { multiplicador: 2, semLimite: false },
  fov_fivem_definir: { posicao: 7 },
  flags_gravar: (r) => ({ flags: r('flags_ler') ?? { escala_permitida: false } }),
  diagnostico_ao_vivo: { segundos: 40 },
  cpuset_testar: (r) => ({ pid: r('jogo_aberto')?.pid ?? 0, executavel: JOGO }),
  prender_jogo_nos_nucleos: (r) => ({ pid: r('jogo_aberto')?.pid ?? 0, prender: true }),
  cpuset_esquecer: { executavel: JOGO },
  cores_salvar_perfil: { jogo: 'fivem', ajuste: null, soComJogo: false },
  cores_aplicar: { ajuste: { saturacao: 70, brilho: 50, contraste: 50, gama: 1, matiz: 0 } },
  convite_do_discord: { embutido: 'quelmo' },
  config_motor_aplicar: { jogo: 'cs2' },
  caminho_do_mouse: { intervalosUs: Array.from({ length: 200 }, (_, i) => 1000 + (i % 5) * 10) },
  anotar_erro_da_tela: { texto: 'A tela de demonstração não abriu.' },
  salvar_ficha_da_bios: { texto: 'Ficha da BIOS de demonstração' },
  analyze_bottleneck: { seconds: 10 },
  abertura_pronta: { paginaMs: 800 },
  reiniciar_na_bios: { confirmado: false },
  protocolo_de_grupos: { jogo: 'FiveM' },
  export_report: { comparison: null },
  energia_modo_dinamico: { ligado: true },
};

// Asked with the game open (first run), in this order; every command is asked again after it closed
// (second run), and the page with no game open replays those.
const COM_O_JOGO = [
  'jogo_aberto', 'frame_boost_painel', 'config_motor_painel', 'jogo_liso_medir', 'memoria_para_o_jogo',
  'mira_estado', 'fov_fivem', 'contador_fivem_estado', 'cores_estado', 'turbo_painel', 'overlay_estado',
  'game_mode_status', 'nucleos_da_maquina', 'diagnostico_ao_vivo', 'lab_estado', 'lab_medir',
  'pronto_para_jogar', 'turbo_do_jogo', 'energia_de_jogo', 'get_performance_metrics', 'quedas_de_desempenho',
  'por_que_o_fps_esta_baixo', 'investigar_travadas', 'testar_causa_da_travada', 'devolver_teste_da_travada',
  'rede_rota_do_jogo', 'energia_calibrar', 'energia_salvar_calibrado_para_o_jogo', 'energia_aplicar_calibrado',
  'frame_boost_ligar', 'frame_boost_medir', 'frame_boost_travar_base', 'frame_boost_destravar_base',
  'escala_pedir_comparacao', 'escala_comparacao', 'frame_boost_desligar', 'jogo_liso_aplicar', 'set_game_mode',
  'overlay_ligar', 'mira_ligar', 'mira_desligar', 'fov_fivem_definir', 'fov_fivem_devolver', 'cores_aplicar',
  'cores_restaurar', 'contador_fivem_ligar', 'contador_fivem_desligar', 'cpuset_testar', 'cpuset_resultados',
  'prender_jogo_nos_nucleos', 'limitar_fps_nvidia', 'turbo_atraso', 'turbo_perfil_do_jogo',
  // Last: the Turbo's proof then runs on by itself, and nothing asked after it may meet it halfway.
  'turbo_ligar',
];

// What changes the machine goes after every reading, in this order; the change that makes the history
// worth showing goes first of all. A screen that reads its list again after an action gets that reading
// from the program too: the reading is asked again right after the action (demonstration mode answers
// the second asking with the second recording). An entry `[nome]` or `[nome, argumentos]` asks again
// (with ARGUMENTOS's arguments, or these): the command is still asked in its place among the rest.
const PRIMEIRO = ['optimize_now'];
// (rede_provar_placa is a reading, but it goes near the end: see there.)
const DEPOIS_DAS_LEITURAS = [
  // The game's card: another game's, the other choice of delay for FiveM, then FiveM's opened again.
  ['turbo_do_jogo', { nome: 'Counter-Strike 2' }], ['turbo_do_jogo', { nome: 'FiveM', menor: false }], ['turbo_do_jogo', { nome: 'FiveM' }],
  // The power plan the first change applied: undone, then applied again, each followed by the list.
  ['revert_optimization', ARGUMENTOS.apply_optimization], ['list_optimizations'], 'apply_optimization', ['list_optimizations'],
  'aplicar_plano_quelmo', 'reparar_plano_quelmo', 'turbo_ligar',
  'turbo_atraso', 'turbo_desligar', 'turbo_esquecer', 'energia_de_jogo_definir', 'energia_modo_dinamico',
  'energia_salvar_calibrado_para_o_jogo', 'energia_aplicar_calibrado', 'energia_remover_perfil_de_jogo',
  'cs2_ligar', 'cs2_desligar', 'banda_ligar', 'banda_desligar', 'rede_prioridade_ligar',
  'rede_prioridade_desligar', 'rede_varredura_wifi_ligar', 'rede_varredura_wifi_desligar',
  'contador_fivem_ligar', 'contador_fivem_desligar', 'frame_boost_ligar', 'frame_boost_travar_base',
  'frame_boost_destravar_base', 'frame_boost_desligar', 'mira_ligar', 'mira_atualizar', 'mira_desligar',
  'fov_fivem_definir', 'fov_fivem_devolver', 'cores_aplicar', 'cores_salvar_perfil', 'cores_restaurar',
  'overlay_gravar', 'overlay_ligar', 'flags_gravar', 'set_preferences', 'comunidade_participar',
  'tela_trocar_hz', 'tela_confirmar_troca', 'tela_voltar_troca', 'set_startup_enabled', ['list_startup'], 'set_service_start',
  'set_scheduled_task', 'set_gpu_preference', 'set_game_mode', 'limpeza_executar', ['limpeza_medir'], 'clean_shader_cache',
  'clean_fivem', 'remove_store_app', 'apply_game_profile', 'config_motor_aplicar', 'jogo_liso_aplicar',
  'aplicar_ajuste_nvidia', 'aplicar_ajuste_amd', 'aplicar_ajuste_intel', 'limitar_fps_nvidia',
  'cpuset_testar', 'prender_jogo_nos_nucleos', 'cpuset_esquecer', 'memoria_fechar', 'salvar_ficha_da_bios',
  'create_restore_point', ['restore_status'], 'enable_system_protection', 'set_automatic_pagefile',
  'descartar_pendencia', 'concluir_recuperacao', 'zerar_modo_jogo', 'fundos_limpar', 'measure_baseline', 'stop_monitoring',
  'gerador_desligar', 'nuvem_guardar', 'nuvem_restaurar', 'testar_causa_da_travada',
  'devolver_teste_da_travada', 'lab_zerar', 'religar_essenciais', 'sair_do_modo_seguro', 'revert_optimization',
  'refazer_mudanca',
  // Undoing everything and the network adapter's test (its wait for the link to come back) take a share
  // of the machine's time that varies with the host: after them, only what answers no time.
  'energia_restaurar_anterior', 'energia_restaurar_windows', 'restaurar_tudo', 'rede_provar_placa', 'jogar', 'reiniciar_na_bios', 'relaunch_as_admin',
  // The restart the BIOS tab confirms: last, as the machine goes down with it.
  ['reiniciar_na_bios', { confirmado: true }],
];

const CHAVES = new Map([
  ...COMANDOS_COM_ARGUMENTOS.map(([nome, chaves]) => [nome, chaves]),
  ...COMANDOS_SEM_ARGUMENTOS.map((nome) => [nome, []]),
]);

function argumentosDe(nome, r, pedidos = ARGUMENTOS[nome]) {
  const a = pedidos ?? {};
  const dados = typeof a === 'function' ? a(r) : a;
  return Object.fromEntries(CHAVES.get(nome).map((k) => [k, dados[k] ?? null]));
}

const nomeDe = (entrada) => (Array.isArray(entrada) ? entrada[0] : entrada);
const soUmaVez = (entradas) => entradas.filter((e) => !Array.isArray(e));

function ordemDaSegundaRodada() {
  const todos = [...CHAVES.keys()];
  const fora = new Set(soUmaVez([...PRIMEIRO, ...DEPOIS_DAS_LEITURAS]));
  return [...PRIMEIRO, ...todos.filter((n) => !fora.has(n)), ...DEPOIS_DAS_LEITURAS.filter((e) => CHAVES.has(nomeDe(e)))];
}

function ferramenta(build, ...args) {
  const r = spawnSync(join(build, 'quelmo-pc'), args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`quelmo-pc ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

// The machine's clock goes on from the instant given (never back: the clock only ever moves on).
function acertarRelogio(pc, utcNs) {
  const arquivo = join(pc, 'maquina.json');
  const texto = readFileSync(arquivo, 'utf8');
  const ultimo = BigInt(texto.match(/"ultimo_utc_ns":\s*(\d+)/)[1]);
  if (ultimo > utcNs) throw new Error(`o relógio da máquina já passou do instante da rodada (${ultimo} > ${utcNs})`);
  writeFileSync(arquivo, texto.replace(/"ultimo_utc_ns":\s*\d+/, `"ultimo_utc_ns": ${utcNs}`));
}

function criarMaquina(build, pc) {
  ferramenta(build, 'criar', pc, '--modelo', MODELO, '--relogio', 'virtual');
  // Rewritten as text: the nanosecond fields are past what a JSON number keeps exactly in JavaScript.
  const arquivo = join(pc, 'maquina.json');
  const inicializado = INICIO_UTC_NS - 3600n * 1_000_000_000n;
  writeFileSync(arquivo, readFileSync(arquivo, 'utf8').replace(/"inicializado_utc_ns":\s*\d+/, `"inicializado_utc_ns": ${inicializado}`));
  acertarRelogio(pc, INICIO_UTC_NS);
}

// A port free now for the game integration's listener: on a shared host the fixed one may be taken,
// and the program would log (and the support report show) that it could not listen.
function portaLivre() {
  return new Promise((resolver, rejeitar) => {
    const s = createServer();
    s.on('error', rejeitar);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolver(port));
    });
  });
}

// One run of the program in the terminal host: each call's answer, with the events that came while it
// was due.
async function rodar(build, pc, chamadas) {
  const entrada = chamadas.map((c) => `${c.nome} ${JSON.stringify(c.argumentos)}\n:esperar\n`).join('');
  const env = { ...process.env, QUELMO_PC: pc, QUELMO_CASCA: 'terminal', QUELMO_PORTA_DO_CS2: String(await portaLivre()) };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  return new Promise((resolver, rejeitar) => {
    const filho = spawn(join(build, 'quelmo'), [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const saida = textoDoFluxo(filho.stdout);
    filho.on('error', rejeitar);
    const ler = (texto) => {
      const gravadas = [];
      let eventos = [];
      for (const linha of texto.split('\n')) {
        const m = linha.match(/^(ok|erro|evento) (\S+) (.*)$/);
        if (!m) continue;
        const [, tipo, nome, json] = m;
        const valor = JSON.parse(json.split(pc).join('<pc>'));
        if (tipo === 'evento') {
          eventos.push([nome, valor]);
          continue;
        }
        const chamada = chamadas[gravadas.length];
        if (chamada?.nome !== nome) return rejeitar(new Error(`resposta de ${nome} fora de ordem (esperava ${chamada?.nome})`));
        gravadas.push({ ...chamada, ...(tipo === 'ok' ? { resposta: valor } : { erro: valor }), ...(eventos.length ? { eventos } : {}) });
        eventos = [];
      }
      if (gravadas.length !== chamadas.length)
        return rejeitar(new Error(`o programa respondeu ${gravadas.length} de ${chamadas.length} comandos`));
      resolver(gravadas);
    };
    // Once the output is closed too: at the exit, the last of it may still be on its way.
    filho.on('close', () => saida.then(ler, rejeitar));
    filho.stdin.end(entrada);
  });
}

// Values that are the run's own, not the machine's: they are written as these fixed ones. The program's
// own processor time and its opening time are read from the host; a new power plan's GUID is random.
const DO_HOSPEDEIRO = { quelmo_pct_de_um_nucleo: 0.6 };
const ABERTURA_MS = 1200;
const GUID = /\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b/gi;

function normalizar(gravadas) {
  const doModelo = new Set(readFileSync(join(FRONT, '..', 'pcs', MODELO + '.json'), 'utf8').match(GUID) ?? []);
  const novos = new Map();
  const guid = (g) => {
    if (doModelo.has(g)) return g;
    if (!novos.has(g)) novos.set(g, `${g.slice(0, 8)}-0000-4000-8000-${String(novos.size + 1).padStart(12, '0')}`);
    return novos.get(g);
  };
  const texto = (t) => t.replace(GUID, guid).replace(/Abertura: \d+ ms/g, `Abertura: ${ABERTURA_MS} ms`);
  const andar = (v) => {
    if (typeof v === 'string') return texto(v);
    if (Array.isArray(v)) return v.map(andar);
    if (v && typeof v === 'object')
      return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, k in DO_HOSPEDEIRO && typeof x === 'number' ? DO_HOSPEDEIRO[k] : andar(x)]));
    return v;
  };
  return gravadas.map((g) => andar(g.nome === 'abertura_pronta' && 'resposta' in g ? { ...g, resposta: ABERTURA_MS } : lidoNoFim(g)));
}

// The demonstration ends the recorded match as the page watches: its report reads as taken when the
// match ended, not when the second run, an hour on, asked for it.
const FIM_DA_PARTIDA_S = Number(INICIO_UTC_NS / 1_000_000_000n) + PARTIDA_S;
function lidoNoFim(g) {
  if (g.nome !== 'relatorio_da_ultima_partida' || !g.resposta || typeof g.resposta !== 'object') return g;
  return { ...g, resposta: { ...g.resposta, agora: FIM_DA_PARTIDA_S } };
}

// Every command is asked, so the machine goes through the same changes; only the answers a page can ask
// for are kept, and of the live diagnosis's samples only the fields its card takes medians of.
function soOQueAsPaginasLeem(gravadas) {
  const pedidos = pedidosPelasPaginas([...CHAVES.keys()]);
  const soAsLidas = (a) => Object.fromEntries(Object.entries(a).filter(([k]) => CHAVES_DAS_AMOSTRAS.includes(k)));
  return gravadas
    .filter((g) => pedidos.has(g.nome))
    .map((g) => (g.nome === 'diagnostico_ao_vivo' && Array.isArray(g.resposta?.amostras)
      ? { ...g, resposta: { ...g.resposta, amostras: g.resposta.amostras.map(soAsLidas) } }
      : g));
}

// One recording: the match, the game's commands, the game closed, every command.
async function umaGravacao(build, r) {
  const pasta = mkdtempSync(join(tmpdir(), 'quelmo-demonstracao-'));
  const pc = join(pasta, 'pc');
  try {
    criarMaquina(build, pc);
    ferramenta(build, 'abrir-jogo', pc, JOGO);
    // The match: the live diagnosis is a command that waits on the machine's clock for its seconds.
    // The automatic measurement falls due 210 s into the game, while the fourth holds the capture, and
    // has the next turn; a diagnosis ending at that very instant would leave the turn to scheduling.
    const partida = Array.from({ length: PARTIDA_S / 60 }, () => ({ nome: 'diagnostico_ao_vivo', argumentos: { segundos: 60 } }));
    const chamadas = (fase, entradas) =>
      entradas.map((e) => {
        const [nome, dados] = Array.isArray(e) ? [e[0], e.length > 1 ? e[1] : ARGUMENTOS[e[0]]] : [e, ARGUMENTOS[e]];
        return { fase, nome, argumentos: argumentosDe(nome, (n) => r(fase, n), dados) };
      });
    const primeira = await rodar(build, pc, [...partida, ...chamadas('com_jogo', COM_O_JOGO)]);
    ferramenta(build, 'fechar-processo', pc, JOGO);
    // How long the first run's end took (the Turbo's proof left running, the program's exit) is the
    // host's: the second run starts at a fixed instant instead.
    acertarRelogio(pc, INICIO_UTC_NS + SEGUNDA_RODADA_S * 1_000_000_000n);
    const segunda = await rodar(build, pc, chamadas('sem_jogo', ordemDaSegundaRodada()));
    return normalizar([...primeira.slice(partida.length), ...segunda]);
  } finally {
    rmSync(pasta, { recursive: true, force: true });
  }
}

export async function gravar(build) {
  let respostas = [];
  for (let vez = 0; vez < 4; vez++) {
    // The first answer of a command in the run before, in the same phase.
    const anteriores = respostas;
    const r = (fase, nome) => anteriores.find((g) => g.fase === fase && g.nome === nome)?.resposta;
    const novas = await umaGravacao(build, r);
    const mesmos = novas.length === respostas.length && novas.every((g, i) => JSON.stringify(g.argumentos) === JSON.stringify(respostas[i].argumentos));
    respostas = novas;
    if (mesmos) return { maquina: { modelo: MODELO, jogo: JOGO, partida_s: PARTIDA_S }, respostas: soOQueAsPaginasLeem(respostas) };
  }
  throw new Error('os argumentos tirados das respostas não param de mudar');
}

export const escrever = (dados) => JSON.stringify(dados, null, 1) + '\n';

async function principal() {
  const args = process.argv.slice(2);
  const i = args.indexOf('--build');
  const build = resolve(i >= 0 ? args[i + 1] : join(FRONT, '..', 'build'));
  const texto = escrever(await gravar(build));
  if (!args.includes('--conferir')) {
    writeFileSync(ARQUIVO, texto);
    return;
  }
  const guardado = readFileSync(ARQUIVO, 'utf8');
  if (guardado === texto) return;
  const a = guardado.split('\n');
  const b = texto.split('\n');
  const n = a.findIndex((l, k) => l !== b[k]);
  console.error(`demonstracao.json não é o que o programa responde hoje (linha ${n + 1}):`);
  console.error(`  guardado: ${a[n]}\n  hoje:     ${b[n]}`);
  console.error('Grave de novo: node front/scripts/gravar_demonstracao.mjs');
  process.exit(1);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await principal();
