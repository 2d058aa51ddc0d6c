// Demonstration mode: the page opened outside the application gets the answers the real program gave
// over one fixed simulated PC (demonstracao.json, written by front/scripts/gravar_demonstracao.mjs).
// This channel stands in for the host's: the services run on it unchanged. Nothing is sent anywhere.
import gravacao from './demonstracao.json';

const copia = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));
// A recorded step arrives this long after the one before, so a screen shows its progress; a long list
// of steps is spread over the longest wait instead.
const PASSO_MS = 250;
const PASSOS_ATE_MS = 2000;

export const RECUSA_SEM_GRAVACAO = (nome) => `Demonstração: não há resposta gravada para ${nome}.`;

export function criarDemonstracao(dados = gravacao) {
  // The page starts with no game open; "Simular jogo" switches to the answers taken with FiveM open.
  let fase = 'sem_jogo';
  let peloJogar = false;
  const ouvintes = new Map();
  let ultimoId = 0;

  const emitir = (nome, payload) => {
    for (const [id, f] of [...(ouvintes.get(nome) ?? [])]) f({ nome, id, payload: copia(payload) });
  };

  const vezes = new Map();

  // The same call recorded in this phase, then any call of the command in it, then in the other phase.
  // A call recorded more than once (a list read again after an action) gets, the n-th time it is
  // asked, the n-th answer, and the last one from then on.
  function gravada(nome, argumentos) {
    const texto = JSON.stringify(argumentos ?? {});
    const doNome = dados.respostas.filter((r) => r.nome === nome);
    const mesma = (r) => JSON.stringify(r.argumentos) === texto;
    const mesmas = doNome.filter((r) => r.fase === fase && mesma(r));
    if (mesmas.length) {
      const chave = `${fase} ${nome} ${texto}`;
      const n = vezes.get(chave) ?? 0;
      vezes.set(chave, n + 1);
      return mesmas[Math.min(n, mesmas.length - 1)];
    }
    return doNome.find((r) => r.fase === fase) ?? doNome.find(mesma) ?? doNome[0];
  }

  async function invocar(nome, argumentos) {
    const r = gravada(nome, argumentos);
    if (!r) throw RECUSA_SEM_GRAVACAO(nome);
    if (nome === 'jogar' && 'resposta' in r) abrirJogo(true);
    const eventos = r.eventos ?? [];
    const passo = Math.min(PASSO_MS, PASSOS_ATE_MS / Math.max(1, eventos.length));
    for (const [evento, payload] of eventos) {
      await new Promise((p) => setTimeout(p, passo));
      emitir(evento, payload);
    }
    if ('erro' in r) throw r.erro;
    return copia(r.resposta);
  }

  async function ouvir(nome, f) {
    const id = ++ultimoId;
    if (!ouvintes.has(nome)) ouvintes.set(nome, new Map());
    ouvintes.get(nome).set(id, f);
    return id;
  }

  async function soltar(nome, id) {
    ouvintes.get(nome)?.delete(id);
  }

  function abrirJogo(pelo) {
    fase = 'com_jogo';
    peloJogar = pelo;
  }

  // The end of the recorded match, told the way the program tells it when the game closes.
  async function simularJogo(nome) {
    if (nome) return abrirJogo(false);
    if (fase !== 'com_jogo') return;
    const jogo = gravada('jogo_aberto', {}).resposta;
    fase = 'sem_jogo';
    const fim = { jogo: jogo.nome, executavel: jogo.executavel, caminho: null, segundos: dados.maquina.partida_s, pelo_jogar: peloJogar };
    setTimeout(() => emitir('partida:terminou', fim), PASSO_MS);
  }

  return { canal: { invocar, ouvir, soltar }, simularJogo };
}
