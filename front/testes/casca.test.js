// The shell's state over stand-in services and a fake clock: the game-open mode, bubbles, the ask
// box, navigation memory and guarded storage.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync, mount, unmount } from 'svelte';
import { EstadoDaCasca } from '../src/console/casca/estado.svelte.js';
import Inicio from '../src/console/casca/Inicio.svelte';

function servicosFalsos(mudar = {}) {
  const s = {
    jogo: null,
    chamadas: [],
    terminou: null,
    versao: async () => ({ interna: '4.0.1', exibida: '4.0.1', oficial: true }),
    hardwareUltimo: async () => null,
    hardware: async () => ({ processador: 'x', telas: [] }),
    biblioteca: async () => [],
    banda: async () => null,
    varredura: async () => null,
    wifi: async () => null,
    historico: async () => ({ mudancas: [] }),
    instalados: async () => [],
    capa: async () => null,
    iniciarMonitor: async () => {},
    jogoAberto: async () => (s.jogo ? { nome: s.jogo } : null),
    metricas: async () => ({ cpu: { overall: 10 }, ram: { total_gb: 16, used_gb: 4 } }),
    bandejaHumor: async (h) => void s.chamadas.push(['bandeja', h]),
    relatorioDaPartida: async () => {
      throw 'Command relatorio_da_ultima_partida not found';
    },
    perguntarAoZeb: async () => {
      throw 'Command zeb_perguntar not found';
    },
    jogar: async () => {
      throw 'Command jogar not found';
    },
    aoPrepararPartida: async () => () => {},
    aoMedirReceita: async () => () => {},
    aoAvisoDeEstabilidade: async () => () => {},
    aoTerminarPartida: async (f) => {
      s.terminou = f;
      return () => s.chamadas.push(['soltou', 'partida:terminou']);
    },
    aoAvisoTermico: async () => () => {},
    aoMudarHistorico: async (f) => {
      s.historicoMudou = f;
      return () => {};
    },
    simularJogo: async () => {},
    ...mudar,
  };
  return s;
}

let casca;
async function montar(servicos, opcoes = {}) {
  casca = new EstadoDaCasca(servicos, { agora: () => Date.now(), ...opcoes });
  casca.montar();
  await vi.advanceTimersByTimeAsync(0);
  flushSync();
  return casca;
}
const passar = async (ms) => {
  await vi.advanceTimersByTimeAsync(ms);
  flushSync();
};

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});
afterEach(() => {
  casca?.desmontar();
  casca = null;
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('modo de jogo aberto', () => {
  it('o jogo abre: balão na hora, pausa 2,8 s depois; fecha: despausa na hora e pergunta como foi 2,5 s depois', async () => {
    const s = servicosFalsos();
    const c = await montar(s);
    expect(c.modoJogo).toBe(false);
    s.jogo = 'Counter-Strike 2';
    await passar(2000);
    expect(c.jogo).toEqual({ nome: 'Counter-Strike 2' });
    expect(c.fala.texto).toBe('Bom jogo no Counter-Strike 2!');
    await passar(2799);
    expect(c.modoJogo).toBe(false);
    await passar(1);
    expect(c.modoJogo).toBe(true);
    // With a game open the loop reads every 5 s: the next read, at 7 s, sees it closed.
    s.jogo = null;
    await passar(2199);
    expect(c.modoJogo).toBe(true);
    await passar(1);
    expect(c.modoJogo).toBe(false);
    await passar(2499);
    expect(c.fala?.texto).not.toBe('E aí, como foi?');
    await passar(1);
    expect(c.fala.texto).toBe('E aí, como foi?');
  });

  it('um jogo que fecha antes da pausa começar não deixa o console pausado', async () => {
    const s = servicosFalsos({ simularJogo: async (nome) => void (s.jogo = nome) });
    const c = await montar(s, { dentroDoApp: false });
    await c.simularJogo();
    expect(c.jogo).toEqual({ nome: 'FiveM' });
    await passar(1000);
    await c.simularJogo();
    expect(c.jogo).toBeNull();
    await passar(10000);
    expect(c.modoJogo).toBe(false);
  });

  it('já aberto na montagem: pausa sem balão; com jogo a carga não é lida e a leitura espaça para 5 s', async () => {
    const s = servicosFalsos({ jogo: 'FiveM' });
    const metricas = vi.spyOn(s, 'metricas');
    const c = await montar(s);
    expect(c.modoJogo).toBe(true);
    expect(c.fala).toBeNull();
    const jogoAberto = vi.spyOn(s, 'jogoAberto');
    await passar(4999);
    expect(jogoAberto).toHaveBeenCalledTimes(0);
    await passar(1);
    expect(jogoAberto).toHaveBeenCalledTimes(1);
    expect(metricas).not.toHaveBeenCalled();
  });

  it('fechar o jogo logo depois de um balão de fim de partida não pergunta como foi', async () => {
    const s = servicosFalsos();
    const c = await montar(s);
    s.jogo = 'FiveM';
    await passar(2000);
    await passar(3000);
    s.terminou({ jogo: 'FiveM', executavel: 'FiveM.exe', segundos: 200, pelo_jogar: false });
    await passar(0);
    expect(c.fala.texto).toBe('FiveM: 3 min de partida.');
    expect(c.fala.detalhe).toBe('Foi curta demais para medir: a primeira medição sai três minutos depois de o jogo abrir.');
    s.jogo = null;
    await passar(5000 + 2500);
    expect(c.fala.texto).toBe('FiveM: 3 min de partida.');
  });
});

describe('a leitura da carga', () => {
  it('fora de vista não lê a carga e espaça para 4 s, mas segue o jogo; de volta, lê na hora', async () => {
    const s = servicosFalsos();
    const metricas = vi.spyOn(s, 'metricas');
    const jogoAberto = vi.spyOn(s, 'jogoAberto');
    const c = await montar(s);
    expect(metricas).toHaveBeenCalledTimes(1);
    c.definirParado(true);
    await passar(2000);
    expect(jogoAberto).toHaveBeenCalledTimes(2);
    expect(metricas).toHaveBeenCalledTimes(1);
    s.jogo = 'FiveM';
    await passar(3999);
    expect(jogoAberto).toHaveBeenCalledTimes(2);
    await passar(1);
    expect(c.jogo).toEqual({ nome: 'FiveM' });
    s.jogo = null;
    await passar(5000);
    expect(c.jogo).toBeNull();
    expect(metricas).toHaveBeenCalledTimes(1);
    await passar(1000);
    c.definirParado(false);
    await passar(0);
    expect(metricas).toHaveBeenCalledTimes(2);
    // The read at once replaced the slow wait: the next comes 2 s later, not at the old wait's end.
    await passar(1999);
    expect(metricas).toHaveBeenCalledTimes(2);
    await passar(1);
    expect(metricas).toHaveBeenCalledTimes(3);
  });

  it('uma leitura igual não troca a carga guardada; uma diferente troca; a curva cresce com as duas', async () => {
    const leituras = [
      { cpu: { overall: 10, por_nucleo: [1, 2] }, ram: { total_gb: 16, used_gb: 4 }, discos: [] },
      { cpu: { overall: 10, por_nucleo: [3, 4] }, ram: { total_gb: 16, used_gb: 4 }, discos: [1] },
      { cpu: { overall: 10 }, ram: { total_gb: 16, used_gb: 5 } },
    ];
    const s = servicosFalsos({ metricas: async () => leituras.shift() ?? null });
    const c = await montar(s);
    const primeira = c.carga;
    expect(primeira).toEqual({ cpu: { overall: 10 }, ram: { total_gb: 16, used_gb: 4 } });
    await passar(2000);
    expect(c.carga).toBe(primeira);
    await passar(2000);
    expect(c.carga).toEqual({ cpu: { overall: 10 }, ram: { total_gb: 16, used_gb: 5 } });
    expect(c.historicoCpu).toEqual([10, 10, 10]);
  });
});

// The home over the shell's state; `mudancas(seletor)` answers the DOM changes inside the elements that
// match, since the last call.
let inicio = null;
function montarInicio(c) {
  const alvo = document.createElement('div');
  document.body.append(alvo);
  const componente = mount(Inicio, { target: alvo, context: new Map([['casca', c]]) });
  flushSync();
  const vistas = [];
  const observador = new MutationObserver((ms) => vistas.push(...ms));
  observador.observe(alvo, { subtree: true, childList: true, attributes: true, characterData: true });
  inicio = () => {
    observador.disconnect();
    unmount(componente);
    alvo.remove();
  };
  return {
    alvo,
    mudancas(seletor) {
      vistas.push(...observador.takeRecords());
      const dentro = [...alvo.querySelectorAll(seletor)];
      const r = vistas.filter((m) => dentro.some((e) => e.contains(m.target)));
      vistas.length = 0;
      return r;
    },
  };
}
afterEach(() => {
  inicio?.();
  inicio = null;
});

describe('o início e as leituras', () => {
  const leitura = (cpu, usada) => ({ cpu: { overall: cpu }, ram: { total_gb: 16, used_gb: usada } });

  it('os mesmos avisos ficam na mesma lista; a memória quase cheia faz outra', async () => {
    const leituras = [leitura(10, 4), leitura(30, 5), leitura(30, 15)];
    const c = await montar(servicosFalsos({ metricas: async () => leituras.shift() }));
    const antes = c.avisos;
    await passar(2000);
    expect(c.avisos).toBe(antes);
    await passar(2000);
    expect(c.avisos.map((a) => a.id)).toEqual(['memoria']);
  });

  it('debaixo da apresentação nada do início se mexe com as leituras; fechada, ele mostra a última', async () => {
    const leituras = [leitura(10, 4), leitura(12, 5), leitura(17, 6), leitura(23, 7)];
    const c = await montar(servicosFalsos({ metricas: async () => leituras.shift() ?? leitura(23, 7) }));
    expect(c.boasVindas).toBe('completa');
    const casa = montarInicio(c);
    await passar(6000);
    expect(c.historicoCpu).toEqual([10, 12, 17, 23]);
    expect(casa.mudancas('.carga, .checklist')).toEqual([]);
    c.terminarBoasVindas();
    flushSync();
    expect([...casa.alvo.querySelectorAll('.carga .medidor .numero')].map((e) => e.textContent)).toEqual([
      '23%',
      '44% de 16 GB',
    ]);
    expect(casa.alvo.querySelector('.carga .curva')).not.toBeNull();
  });

  it('uma leitura que muda só o que os números não mostram não toca nas barras nem na lista', async () => {
    localStorage.setItem('quelmo.boas-vindas', 'vista');
    const leituras = [leitura(10.2, 4), leitura(10.4, 4.01), leitura(11, 4.01)];
    const c = await montar(servicosFalsos({ metricas: async () => leituras.shift() ?? leitura(11, 4.01) }));
    const casa = montarInicio(c);
    const barras = () => [...casa.alvo.querySelectorAll('.carga .barra')].map((b) => b.style.width);
    expect(barras()).toEqual(['10%', '25%']);
    casa.mudancas('*');
    await passar(2000);
    expect(casa.mudancas('.medidor, .checklist')).toEqual([]);
    await passar(2000);
    expect(barras()).toEqual(['11%', '25%']);
  });
});

describe('navegação', () => {
  it('um grupo volta para a última área aberta nele', async () => {
    const c = await montar(servicosFalsos());
    c.abrirGrupo('meu_pc');
    expect(c.area).toBe('tela');
    c.abrirArea('latencia');
    c.abrirGrupo('jogar');
    expect(c.area).toBe('inicio');
    c.abrirGrupo('meu_pc');
    expect(c.area).toBe('latencia');
    c.abrirGrupo('prova');
    expect(c.area).toBe('prova');
  });

  it('sistema abre na aba dada; por padrão em "ajustes"; abrir fecha os avisos', async () => {
    const c = await montar(servicosFalsos());
    c.avisosAbertos = true;
    c.abrirArea('sistema', 'agora');
    expect([c.area, c.abaDoSistema, c.avisosAbertos]).toEqual(['sistema', 'agora', false]);
    c.abrirArea('sistema');
    expect(c.abaDoSistema).toBe('ajustes');
  });
});

describe('primeira olhada', () => {
  it('com aviso de monitor: o balão oferece arrumar; sem aviso: só um humor feliz passageiro', async () => {
    const hz = { nome: 'AOC', dispositivo: 'D1', principal: true, hz_atual: 60, hz_maximo: 144 };
    const c = await montar(servicosFalsos({ hardware: async () => ({ telas: [hz] }) }));
    await passar(0);
    expect(c.fala.texto).toBe('Seu monitor está em 60 Hz e aguenta 144.');
    expect(c.fala.acoes.map((a) => a.rotulo)).toEqual(['Arrumar', 'Por quê?', 'Depois']);
    c.desmontar();
    const d = await montar(servicosFalsos());
    await passar(0);
    expect(d.fala).toBeNull();
    expect(d.humor).toBe('feliz');
    await passar(1300);
    expect(d.humor).toBe('atento');
  });

  it('o humor que dura 1,5 s vai para a bandeja', async () => {
    const s = servicosFalsos();
    await montar(s);
    await passar(1000);
    expect(s.chamadas.filter((x) => x[0] === 'bandeja')).toEqual([]);
    await passar(2000);
    expect(s.chamadas.filter((x) => x[0] === 'bandeja')).toEqual([['bandeja', 'atento']]);
  });
});

describe('a caixa de pergunta', () => {
  it('pergunta roteada: pensa 600 ms, responde e abre a área 650 ms depois', async () => {
    const c = await montar(servicosFalsos());
    await passar(2000);
    c.perguntar('  meu ping pula  ');
    expect(c.humor).toBe('pensando');
    await passar(600);
    expect(c.fala.texto).toBe('Deixa comigo.');
    expect(c.area).toBe('inicio');
    await passar(650);
    expect(c.area).toBe('rede');
  });

  it('sem rota: a fala das quatro perguntas; com a IA ligada, o texto de erro do comando', async () => {
    const c = await montar(servicosFalsos());
    await passar(2000);
    c.perguntar('qual o sentido da vida');
    await passar(600);
    expect(c.fala.texto).toBe('Ainda não sei responder isso.');
    expect(c.fala.acoes).toHaveLength(4);
    localStorage.setItem('quelmo.ia', 'ligada');
    c.perguntar('qual o sentido da vida');
    expect(c.fala.texto).toBe('Deixa eu olhar o seu PC…');
    await passar(0);
    expect(c.fala).toMatchObject({ texto: 'Command zeb_perguntar not found', humor: 'preocupado', acoes: [] });
    expect(c.passageiro).toBeNull();
    expect(c.conversa).toEqual([]);
  });

  it('texto vazio não faz nada', async () => {
    const c = await montar(servicosFalsos());
    await passar(2000);
    c.perguntar('   ');
    await passar(2000);
    expect(c.fala).toBeNull();
  });
});

describe('armazenamento que falha', () => {
  it('tema escuro, apresentação aberta, épocas ligadas', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('bloqueado');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('bloqueado');
    });
    const c = await montar(servicosFalsos());
    expect([c.tema, c.boasVindas, c.epocasLigadas]).toEqual(['escuro', 'completa', true]);
    c.escolherTema('claro');
    expect(c.tema).toBe('claro');
    c.terminarBoasVindas();
    expect(c.boasVindas).toBeNull();
  });

  it('depois de vista, a apresentação só volta com "?boasvindas"', async () => {
    localStorage.setItem('quelmo.boas-vindas', 'vista');
    expect((await montar(servicosFalsos())).boasVindas).toBeNull();
    casca.desmontar();
    history.replaceState(null, '', '/?boasvindas');
    expect((await montar(servicosFalsos())).boasVindas).toBe('completa');
    history.replaceState(null, '', '/');
  });
});

describe('o fim', () => {
  it('desmontar solta as assinaturas e para a leitura', async () => {
    const s = servicosFalsos();
    const c = await montar(s);
    const jogoAberto = vi.spyOn(s, 'jogoAberto');
    c.desmontar();
    await passar(10000);
    expect(jogoAberto).not.toHaveBeenCalled();
    expect(s.chamadas).toContainEqual(['soltou', 'partida:terminou']);
    casca = null;
  });
});
