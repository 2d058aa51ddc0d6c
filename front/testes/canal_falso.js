// A stand-in for the host's internals object: records every call and answers from a table.
export function canalFalso(respostas = {}) {
  const chamadas = [];
  const ouvintes = new Map();
  const soltos = [];
  let proximo = 1;
  const internos = {
    invocar: async (nome, argumentos) => {
      chamadas.push({ nome, argumentos });
      const r = respostas[nome];
      if (r === undefined) throw 'Command ' + nome + ' not found';
      return typeof r === 'function' ? r(argumentos) : r;
    },
    ouvir: async (nome, f) => {
      const id = proximo++;
      ouvintes.set(id, { nome, f });
      return id;
    },
    soltar: async (nome, id) => {
      soltos.push({ nome, id });
      ouvintes.delete(id);
    },
    janela: {},
    abrir: async () => {},
  };
  const emitir = (nome, payload) => {
    for (const [id, o] of ouvintes) if (o.nome === nome) o.f({ nome, id, payload });
  };
  return { internos, chamadas, ouvintes, soltos, emitir };
}

// Loads a module of the console with or without the host's channel in place.
export async function carregarCom(internos, caminho) {
  const { vi } = await import('vitest');
  vi.resetModules();
  if (internos) window.__QUELMO_INTERNOS__ = internos;
  else delete window.__QUELMO_INTERNOS__;
  return import(caminho);
}
