// The shell's page-wide state and its operations: one instance for the page's life, started by the
// shell's mount and stopped by its destruction. Views read it live through the shell's context.
import { apagar, gravar, ler } from '../lib/armazenamento.js';
import { numeroBrAte } from '../lib/numeros.js';
import { FUNDOS, fundoPorId, imagemGuardadaValida, lerAjuste } from './fundos.js';
import {
  CHAVE_DA_IA,
  CHAVE_DA_IMAGEM,
  CHAVE_DAS_BOAS_VINDAS,
  CHAVE_DAS_EPOCAS,
  CHAVE_DO_AJUSTE,
  CHAVE_DO_FUNDO,
  CHAVE_DO_TEMA,
  abreComApresentacao,
  epocaDaPagina,
  preferenciasGuardadas,
} from './preferencias.js';
import { capaDoCache, capaPreferida } from '../lib/capas.js';
import { GRUPOS, grupoDaArea } from './areas.js';
import { calcularAvisos, comOsModosLidos } from './avisos.js';
import {
  FALA_ROTEADA,
  continuarConversa,
  falaDaEstabilidade,
  falaDaPreparacao,
  falaDaPrimeiraOlhada,
  falaDaReceita,
  falaDoAssistente,
  falaDoFimDaPartida,
  falaDoJogoComecando,
  falaDoJogoFechado,
  falaNaoRoteada,
  falaTermica,
  fatosDoPc,
  humorDoResumo,
  resumirPartida,
  rotear,
} from './falas.js';

export {
  CHAVE_DA_IA,
  CHAVE_DA_IMAGEM,
  CHAVE_DAS_BOAS_VINDAS,
  CHAVE_DAS_EPOCAS,
  CHAVE_DO_AJUSTE,
  CHAVE_DO_FUNDO,
  CHAVE_DO_TEMA,
  FUNDOS,
  abreComApresentacao,
  fundoPorId,
};

export const ESPERA_DA_PAUSA_MS = 2800;
export const ESPERA_DO_FECHADO_MS = 2500;
export const VIDA_DO_COMECO_MS = 2600;
export const SILENCIO_DEPOIS_DO_FIM_MS = 10000;
export const DIGITACAO_MS = 22;
export const HUMOR_ESTAVEL_MS = 1500;

function menosMovimento() {
  try {
    return !!globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
  } catch {
    return false;
  }
}

// The three figures of a load reading that the console shows.
function resumoDaCarga(m) {
  if (!m || typeof m !== 'object') return null;
  return { cpu: { overall: m.cpu?.overall }, ram: { total_gb: m.ram?.total_gb, used_gb: m.ram?.used_gb } };
}

// An equal reading is not stored again: a new object would re-run every view that follows the load.
function mesmaCarga(a, b) {
  return (
    !!a && a.cpu.overall === b.cpu.overall && a.ram.total_gb === b.ram.total_gb && a.ram.used_gb === b.ram.used_gb
  );
}

function mesmosAvisos(a, b) {
  return (
    a.length === b.length &&
    a.every(
      (x, i) => x.id === b[i].id && x.titulo === b[i].titulo && x.detalhe === b[i].detalhe && x.gravidade === b[i].gravidade,
    )
  );
}

export class EstadoDaCasca {
  // ---- navigation ----
  area = $state('inicio');
  abaDoSistema = $state('ajustes');
  ultimaDoGrupo = $state({});

  // ---- what was read ----
  versao = $state(null);
  hardware = $state(null);
  carga = $state(null);
  historicoCpu = $state([]);
  jogo = $state(null);
  modoJogo = $state(false);
  medidos = $state([]);
  instalados = $state([]);
  banda = $state(null);
  varredura = $state(null);
  conexao = $state(null);
  mudancasAtivas = $state(null);
  // Moves on every save of the history, wherever it came from (a screen, optimise-now, the gate).
  versaoDoHistorico = $state(0);
  conta = $state(null);

  // ---- presentation ----
  tema = $state('escuro');
  fundo = $state('limpo');
  fundoImagem = $state(null);
  fundoAjuste = $state(null);
  ultimoFundo = 'limpo';
  epocasLigadas = $state(true);
  relogio = $state(new Date());
  boasVindas = $state(null);
  avisosAbertos = $state(false);
  menuDeFundoAberto = $state(false);

  // ---- the bubble ----
  fala = $state(null);
  textoMostrado = $state('');
  falando = $state(false);
  passageiro = $state(null);
  resumo = $state(null);
  eventoDoFim = $state(null);
  mensagemDoTeto = $state(null);
  ultimoFimMs = -Infinity;
  primeiraOlhadaFeita = false;
  conversa = [];

  // The same notices keep the same list: every load reading re-runs the calculation, and a new list
  // would redraw the checklist and the bell for nothing.
  avisosAnteriores = [];
  avisos = $derived.by(() => {
    const novos = calcularAvisos({ conta: this.conta, hardware: this.hardware, carga: this.carga, jogo: this.jogo });
    if (!mesmosAvisos(this.avisosAnteriores, novos)) this.avisosAnteriores = novos;
    return this.avisosAnteriores;
  });
  epoca = $derived(this.calcularEpoca());
  humor = $derived(
    this.passageiro?.humor ??
      (this.jogo ? 'jogando' : null) ??
      (this.falando ? 'falando' : null) ??
      this.fala?.humor ??
      humorDoResumo(this.resumo) ??
      'atento',
  );
  // The featured measured game: the one with the latest match.
  maisRecente = $derived(
    [...(this.medidos ?? [])]
      .filter((g) => g?.ultima && typeof g.ultima.quando === 'number')
      .sort((a, b) => b.ultima.quando - a.ultima.quando)[0] ?? null,
  );

  constructor(servicos, { dentroDoApp = true, lerConta = async () => null, agora = () => Date.now() } = {}) {
    this.servicos = servicos;
    this.dentroDoApp = dentroDoApp;
    this.lerConta = lerConta;
    this.agora = agora;
    this.vivo = false;
    this.temporizadores = new Set();
    this.solturas = [];
    this.nomeVisto = undefined;
    // Nobody sees the console (hidden, minimised or behind another window): set by the page's
    // attention watcher.
    this.parado = false;
    this.leituraT = null;
    // Read before the first render: the first paint already has the player's look and, on a first
    // start, the tour.
    this.lerPreferenciasGuardadas();
    if (abreComApresentacao()) this.boasVindas = 'completa';
  }

  // ---- timers owned by the shell, all cancelled at destruction ----
  depois(ms, f) {
    const t = setTimeout(() => {
      this.temporizadores.delete(t);
      f();
    }, ms);
    this.temporizadores.add(t);
    return t;
  }
  cancelar(t) {
    if (t == null) return;
    clearTimeout(t);
    this.temporizadores.delete(t);
  }

  calcularEpoca() {
    return epocaDaPagina(this.epocasLigadas, this.relogio);
  }

  lerPreferenciasGuardadas() {
    const p = preferenciasGuardadas();
    this.tema = p.tema;
    this.epocasLigadas = p.epocasLigadas;
    this.fundoImagem = p.fundoImagem;
    this.fundo = p.fundo;
    if (this.fundo !== 'area') this.ultimoFundo = this.fundo;
    this.fundoAjuste = p.fundoAjuste;
  }

  // ---- start and stop ----
  montar() {
    this.vivo = true;
    this.carregar();
    this.passarPelaLeitura();
    this.relogioT = setInterval(() => (this.relogio = new Date()), 3600 * 1000);
    this.assinarEventos();
    this.parar = $effect.root(() => {
      $effect(() => this.espelharNaBandeja(this.humor));
      $effect(() => this.talvezPrimeiraOlhada());
    });
  }

  desmontar() {
    this.vivo = false;
    for (const t of this.temporizadores) clearTimeout(t);
    this.temporizadores.clear();
    clearInterval(this.relogioT);
    clearTimeout(this.leituraT);
    clearInterval(this.digitacaoT);
    this.parar?.();
    for (const soltar of this.solturas.splice(0)) soltar();
  }

  async carregar() {
    const s = this.servicos;
    const tentar = async (f, guardar) => {
      try {
        const v = await f();
        if (this.vivo) guardar(v);
      } catch {
        // the previous value stays
      }
    };
    await tentar(() => s.versao(), (v) => (this.versao = v));
    await tentar(() => s.hardwareUltimo(), (v) => v && (this.hardware = v));
    await Promise.all([
      tentar(() => s.hardware(), (v) => v && (this.hardware = v)),
      tentar(() => s.biblioteca(), (v) => Array.isArray(v) && (this.medidos = v)),
      tentar(() => s.banda(), (v) => (this.banda = v)),
      tentar(() => s.varredura(), (v) => (this.varredura = v)),
      tentar(() => s.wifi(), (v) => (this.conexao = v)),
      tentar(() => this.lerConta(), (v) => (this.conta = v)),
      tentar(() => s.historico(), (v) => Array.isArray(v?.mudancas) && (this.mudancasAtivas = v.mudancas.length)),
      this.carregarInstalados(),
    ]);
    await tentar(() => s.iniciarMonitor(), () => {});
  }

  async carregarInstalados() {
    let lista;
    try {
      lista = await this.servicos.instalados();
    } catch {
      return;
    }
    if (!this.vivo || !Array.isArray(lista)) return;
    const jogos = [...lista]
      .sort((a, b) => (b?.ultima_vez ?? 0) - (a?.ultima_vez ?? 0))
      .slice(0, 8)
      .map((j) => ({ ...j, capa: capaPreferida(j.nome, j.appid ?? null) }));
    this.instalados = jogos;
    for (const j of jogos) {
      if (j.appid == null) continue;
      try {
        const capa = capaDoCache(await this.servicos.capa(j.appid));
        if (!this.vivo) return;
        if (capa)
          this.instalados = this.instalados.map((x) => (x === j || x.nome === j.nome ? { ...x, capa } : x));
      } catch {
        // keeps the cover it had
      }
    }
  }

  // ---- polling loop: one pass at a time ----
  async passarPelaLeitura() {
    this.leituraT = null;
    if (!this.vivo) return;
    let jogo = null;
    try {
      jogo = await this.servicos.jogoAberto();
    } catch {
      jogo = null;
    }
    if (!this.vivo) return;
    this.seguirJogo(jogo?.nome ?? null);
    // Out of sight the load is not read and the loop slows as for a hidden page; the open game is
    // still followed (the tray shows it, and a game in front is what takes the focus).
    const visivel = globalThis.document?.visibilityState !== 'hidden' && !this.parado;
    if (!this.jogo && visivel) {
      try {
        const carga = resumoDaCarga(await this.servicos.metricas());
        if (this.vivo && carga) {
          if (!mesmaCarga(this.carga, carga)) this.carga = carga;
          const cpu = carga.cpu.overall;
          if (typeof cpu === 'number') this.historicoCpu = [...this.historicoCpu, cpu].slice(-60);
        }
      } catch {
        // keeps the last reading
      }
    }
    if (!this.vivo) return;
    const espera = this.jogo ? 5000 : visivel ? 2000 : 4000;
    this.leituraT = setTimeout(() => this.passarPelaLeitura(), espera);
  }

  // Back in sight after a slow wait, the load is read at once instead of at the wait's end.
  definirParado = (parado) => {
    if (this.parado === parado) return;
    this.parado = parado;
    if (!parado && this.vivo) this.lerTelas();
    if (!parado && this.vivo && this.leituraT !== null) {
      clearTimeout(this.leituraT);
      this.passarPelaLeitura();
    }
  };

  // The monitors' modes change outside the console (Windows' settings, a game): they are read again
  // whenever the home shows or the console comes back in sight, and taken from the display screen's
  // own readings.
  acompanharTelas = (lista) => {
    this.hardware = comOsModosLidos(this.hardware, lista);
  };

  async lerTelas() {
    try {
      const lista = await this.servicos.telas();
      if (this.vivo) this.acompanharTelas(lista);
    } catch {
      // the modes read before stay
    }
  }

  // Follows the open game's name; transitions raise bubbles and switch the game-open mode.
  seguirJogo(nome) {
    const antes = this.nomeVisto;
    this.nomeVisto = nome;
    this.jogo = nome ? { nome } : null;
    if (antes === undefined) {
      this.modoJogo = !!nome;
      return;
    }
    if (!antes && nome) {
      this.mostrarFala(falaDoJogoComecando(nome), VIDA_DO_COMECO_MS);
      this.cancelar(this.pausaT);
      this.pausaT = this.depois(ESPERA_DA_PAUSA_MS, () => {
        this.pausaT = null;
        if (this.jogo) this.modoJogo = true;
      });
    } else if (antes && !nome) {
      // A game that closes before the pause began drops the pending pause.
      this.cancelar(this.pausaT);
      this.pausaT = null;
      this.modoJogo = false;
      this.depois(ESPERA_DO_FECHADO_MS, () => {
        if (this.agora() - this.ultimoFimMs >= SILENCIO_DEPOIS_DO_FIM_MS) this.mostrarFala(falaDoJogoFechado(antes), 0);
      });
    }
  }

  // ---- navigation ----
  abrirArea = (area, aba = 'ajustes') => {
    const g = grupoDaArea(area);
    this.ultimaDoGrupo = { ...this.ultimaDoGrupo, [g.id]: area };
    this.abaDoSistema = aba;
    if (!this.falando) this.fecharFala();
    this.area = area;
    this.avisosAbertos = false;
    if (area === 'inicio' && this.vivo) this.lerTelas();
  };

  abrirGrupo = (grupo) => {
    const g = typeof grupo === 'string' ? GRUPOS.find((x) => x.id === grupo) : grupo;
    if (!g) return;
    this.abrirArea(this.ultimaDoGrupo[g.id] ?? g.areas[0]);
  };

  escolherTema = (tema) => {
    this.tema = tema === 'claro' ? 'claro' : 'escuro';
    gravar(CHAVE_DO_TEMA, this.tema);
  };

  escolherFundo = (id) => {
    const f = fundoPorId(id).id;
    if (f !== 'area') this.ultimoFundo = f;
    this.fundo = f;
    // A photo keeps the menu open, so its sliders stay in reach.
    if (fundoPorId(f).tipo !== 'foto') this.menuDeFundoAberto = false;
    gravar(CHAVE_DO_FUNDO, f);
  };

  // Answers false when the store refuses the image (a full one); nothing changes then.
  guardarImagemDeFundo = (dataUrl) => {
    if (dataUrl === null) {
      apagar(CHAVE_DA_IMAGEM);
      this.fundoImagem = null;
      return true;
    }
    if (!imagemGuardadaValida(dataUrl) || !gravar(CHAVE_DA_IMAGEM, dataUrl)) return false;
    this.fundoImagem = dataUrl;
    return true;
  };

  ajustarFundo = (ajuste) => {
    this.fundoAjuste = lerAjuste(ajuste);
    gravar(CHAVE_DO_AJUSTE, JSON.stringify(this.fundoAjuste));
  };

  alternarFundoDaArea = () => this.escolherFundo(this.fundo === 'area' ? this.ultimoFundo : 'area');

  terminarBoasVindas = () => {
    this.boasVindas = null;
    gravar(CHAVE_DAS_BOAS_VINDAS, 'vista');
  };

  // ---- the bubble ----
  mostrarFala = (fala, vidaMs = 0) => {
    clearInterval(this.digitacaoT);
    this.cancelar(this.fimDaFalaT);
    this.fala = fala;
    const letras = [...String(fala?.texto ?? '')];
    if (this.modoJogo || menosMovimento() || letras.length === 0) {
      this.textoMostrado = letras.join('');
      this.falando = false;
    } else {
      let n = 0;
      this.textoMostrado = '';
      this.falando = true;
      this.digitacaoT = setInterval(() => {
        n += 1;
        this.textoMostrado = letras.slice(0, n).join('');
        if (n >= letras.length) {
          clearInterval(this.digitacaoT);
          this.falando = false;
        }
      }, DIGITACAO_MS);
    }
    if (vidaMs > 0) this.fimDaFalaT = this.depois(vidaMs, () => this.fecharFala());
  };

  fecharFala = () => {
    clearInterval(this.digitacaoT);
    this.cancelar(this.fimDaFalaT);
    this.fala = null;
    this.textoMostrado = '';
    this.falando = false;
  };

  acaoDaFala = (acao) => {
    if (acao.tipo === 'abrir') {
      this.fecharFala();
      this.abrirArea(acao.area, acao.aba ?? 'ajustes');
      if (acao.depois) this.mostrarFala(acao.depois(), 0);
    } else if (acao.tipo === 'falar') {
      this.mostrarFala(acao.fala(), 0);
    }
  };

  humorPassageiro = (humor, duracaoMs) => {
    this.cancelar(this.passageiroT);
    this.passageiro = { humor };
    if (Number.isFinite(duracaoMs))
      this.passageiroT = this.depois(duracaoMs, () => {
        this.passageiro = null;
      });
  };

  acabarPassageiro() {
    this.cancelar(this.passageiroT);
    this.passageiro = null;
  }

  espelharNaBandeja(humor) {
    this.cancelar(this.bandejaT);
    this.bandejaT = this.depois(HUMOR_ESTAVEL_MS, () => {
      this.servicos.bandejaHumor(humor)?.catch?.(() => {});
    });
  }

  // Once per page, when the hardware and the load (or an open game) are known.
  talvezPrimeiraOlhada() {
    if (this.primeiraOlhadaFeita || !this.hardware || !(this.carga || this.jogo)) return;
    this.primeiraOlhadaFeita = true;
    if (this.jogo) return;
    const avisos = this.avisos;
    if (avisos.length) this.mostrarFala(falaDaPrimeiraOlhada(avisos), 0);
    else this.humorPassageiro('feliz', 1300);
  }

  // ---- native events ----
  async assinarEventos() {
    const s = this.servicos;
    const guardar = (p) =>
      p.then(
        (soltar) => {
          if (typeof soltar !== 'function') return;
          if (this.vivo) this.solturas.push(soltar);
          else soltar();
        },
        () => {},
      );
    await Promise.all([
      guardar(s.aoPrepararPartida((p) => this.aoPreparar(p))),
      guardar(s.aoMedirReceita((p) => this.mostrarFala(falaDaReceita(p ?? {}), 12000))),
      guardar(s.aoAvisoDeEstabilidade((p) => this.mostrarFala(falaDaEstabilidade(p ?? {}), 0))),
      guardar(s.aoTerminarPartida((p) => this.aoTerminar(p))),
      guardar(s.aoMudarHistorico((p) => this.aoMudarHistorico(p))),
    ]);
    await guardar(s.aoAvisoTermico((p) => this.mostrarFala(falaTermica(p ?? {}), 30000)));
  }

  aoMudarHistorico(p) {
    if (typeof p?.ativas === 'number') this.mudancasAtivas = p.ativas;
    this.versaoDoHistorico += 1;
  }

  // The history screen's own reading: the header and the home count the same list it shows.
  contarMudancas = (n) => {
    if (typeof n === 'number') this.mudancasAtivas = n;
  };

  async lerMedidos() {
    try {
      const v = await this.servicos.biblioteca();
      if (this.vivo && Array.isArray(v)) this.medidos = v;
    } catch {
      // the previous list stays
    }
  }

  aoPreparar(p) {
    const f = falaDaPreparacao(p ?? {});
    this.mostrarFala(f, p?.recusa || p?.sem_receita ? 0 : 8000);
  }

  async aoTerminar(p) {
    // The measured games change with every match: the home's card follows without a reload.
    this.lerMedidos();
    let relatorio = null;
    try {
      relatorio = await this.servicos.relatorioDaPartida();
    } catch {
      relatorio = null;
    }
    if (!this.vivo) return;
    const resumo = resumirPartida(p ?? {}, relatorio, this.agora() / 1000);
    this.resumo = resumo;
    this.eventoDoFim = p ?? null;
    this.mensagemDoTeto = null;
    this.ultimoFimMs = this.agora();
    this.mostrarFala(falaDoFimDaPartida(resumo), 0);
  }

  // ---- the ask box ----
  perguntar = (texto) => {
    const q = String(texto ?? '').trim();
    if (!q) return;
    const area = rotear(q);
    if (!area && ler(CHAVE_DA_IA) === 'ligada') {
      this.perguntarAoAssistente(q);
      return;
    }
    this.humorPassageiro('pensando', 600);
    this.depois(600, () => {
      if (area) {
        this.mostrarFala(FALA_ROTEADA, 2200);
        this.depois(650, () => this.abrirArea(area));
      } else {
        this.mostrarFala(falaNaoRoteada(), 0);
      }
    });
  };

  async perguntarAoAssistente(q) {
    this.humorPassageiro('pensando', Infinity);
    this.mostrarFala({ texto: 'Deixa eu olhar o seu PC…', humor: 'pensando', acoes: [] }, 0);
    const destaque = this.maisRecente;
    const fatos = fatosDoPc({ hardware: this.hardware, carga: this.carga, jogo: this.jogo, destaque, avisos: this.avisos });
    try {
      const r = await this.servicos.perguntarAoZeb(q, fatos, this.conversa);
      if (!this.vivo) return;
      this.conversa = continuarConversa(this.conversa, q, r?.resposta);
      this.acabarPassageiro();
      this.mostrarFala(falaDoAssistente(r ?? {}), 0);
    } catch (e) {
      if (!this.vivo) return;
      this.acabarPassageiro();
      this.mostrarFala({ texto: String(e), humor: 'preocupado', acoes: [] }, 0);
    }
  }

  // ---- launching a game ----
  abrirJogo = async (nome) => {
    nome = String(nome ?? '');
    let r;
    try {
      r = await this.servicos.jogar(nome);
    } catch (e) {
      if (this.vivo) this.mostrarFala({ texto: 'Não consegui abrir o ' + nome + '.', detalhe: String(e), humor: 'preocupado', acoes: [] }, 0);
      return;
    }
    if (!this.vivo) return;
    const jogo = r?.jogo ?? nome;
    const total = this.carga?.ram?.total_gb;
    const usada = this.carga?.ram?.used_gb;
    const livre = typeof total === 'number' && typeof usada === 'number' ? total - usada : null;
    const pouca = livre !== null && livre < 3;
    const pelo = r?.caminho === 'Steam' ? ' pela Steam' : r?.caminho === 'Epic' ? ' pela Epic' : '';
    const texto = r?.caminho === 'Site' ? 'Abrindo o ' + jogo + ': escolha o jogo na página e entre.' : 'Abrindo o ' + jogo + pelo + '…';
    if (pouca) {
      this.mostrarFala(
        {
          texto,
          detalhe:
            'Só ' + numeroBrAte(livre, 1) + ' GB de memória livre: o jogo pode travar ao carregar cenário. Feche o navegador e o que não for usar antes de entrar.',
          humor: 'preocupado',
          acoes: [
            {
              rotulo: 'Ver quem está pesando',
              tipo: 'abrir',
              area: 'sistema',
              aba: 'agora',
              principal: true,
              depois: () => ({ texto: 'Esses são os que mais ocupam agora.', humor: 'atento', acoes: [] }),
            },
          ],
        },
        0,
      );
    } else {
      this.mostrarFala({ texto, detalhe: 'Quando ele aparecer, eu ligo a receita dele.', humor: 'jogando', acoes: [] }, 5000);
    }
    if (!this.dentroDoApp) this.lerJogoAgora();
  };

  // Demonstration only: re-reads the simulated game at once.
  async lerJogoAgora() {
    try {
      const j = await this.servicos.jogoAberto();
      if (this.vivo) this.seguirJogo(j?.nome ?? null);
    } catch {
      // the loop reads it again
    }
  }

  simularJogo = async () => {
    await this.servicos.simularJogo(this.jogo ? null : 'FiveM');
    await this.lerJogoAgora();
  };
}
