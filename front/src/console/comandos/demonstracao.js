// Demonstration mode: the page opened outside the application answers from samples of the same
// shape as the real answers, so every screen can be shown without a machine behind it. Nothing is
// sent anywhere; the samples only carry what the screens read.

import { criarAmostrasDaProva } from './demonstracao_prova.js';
import { criarAmostrasDaEnergia } from './demonstracao_energia.js';
import { criarAmostrasDosAjustes } from './demonstracao_ajustes.js';
import { criarAmostrasDoSistema } from './demonstracao_sistema.js';
import { amostraDeSessaoDoFrameBoost, amostraDoPainelDoFrameBoost, criarAmostrasDoDriver, criarAmostrasDaPlaca, criarAmostrasDoTurbo, amostraDasConfiguracoes, amostraDoJogoLiso, amostraDaMemoria } from './demonstracao_turbo.js';

const esperar = (ms) => new Promise((r) => setTimeout(r, ms));
const copia = (v) => (v === undefined ? v : JSON.parse(JSON.stringify(v)));

const JOGO_DE_AMOSTRA = 'FiveM';
const EXECUTAVEL_DE_AMOSTRA = 'FiveM_GTAProcess.exe';

function consulta(nome) {
  try {
    return new URLSearchParams(globalThis.location?.search ?? '').has(nome);
  } catch {
    return false;
  }
}

export function criarDemonstracao() {
  // ---- page-level sample states ----
  const estado = {
    jogo: null,
    inicioDoJogo: null,
    peloJogar: false,
    leituras: 0,
    tokens: 0,
    hardware: {
      processador: 'AMD Ryzen 7 5800X3D 8-Core Processor',
      nucleos_logicos: 16,
      memoria_gb: 32,
      placa: { nome: 'NVIDIA GeForce RTX 3070', fabricante: 'Nvidia', driver: '560.94' },
      telas: [
        {
          nome: 'AOC 24G2',
          dispositivo: '\\\\.\\DISPLAY1',
          principal: true,
          largura: 1920,
          altura: 1080,
          hz_atual: 60,
          hz_maximo: 144,
        },
      ],
    },
    mudancas: [
      { id: 'plano_quelmo', nome: 'Plano de energia QUELMO', quando: 1765800000, o_que_mudou: ['Plano ativo: Equilibrado → QUELMO'], precisa_de_admin: true, precisa_reiniciar: false, desfazivel: true },
      { id: 'game_dvr_off', nome: 'Gravação em segundo plano desligada', quando: 1765700000, o_que_mudou: ['HKCU\\System\\GameConfigStore GameDVR_Enabled: 1 → 0'], precisa_de_admin: false, precisa_reiniciar: false, desfazivel: true },
      { id: 'limpeza_temporarios', nome: 'Arquivos temporários apagados', quando: 1765600000, o_que_mudou: [], precisa_de_admin: false, precisa_reiniciar: false, desfazivel: false },
    ],
    ajustes: [
      { id: 'game_dvr_off', nome: 'Desligar a gravação em segundo plano', status: 'Applied' },
      { id: 'mouse_precisao_off', nome: 'Tirar a aceleração do mouse', status: 'Available' },
      { id: 'hags_on', nome: 'Agendamento de GPU por hardware', status: 'Available' },
    ],
    prioridadeNaRede: false,
    varredura: { ligado: false, agindo_em: null, observacao: null },
    banda: {
      ligado: false,
      agindo_em: null,
      politicas: [],
      update_limitado: false,
      impedimento: null,
      o_que_faz: 'Segura nuvem, torrent, lojas e Windows Update enquanto o jogo roda.',
    },
    preferencias: {
      iniciar_com_o_windows: true,
      minimizar_na_bandeja: true,
      medir_quadros_sozinho: true,
      discord_presenca: false,
      auto_game_mode: false,
      restore_point_before_batch: true,
      show_unavailable: false,
      comunidade: false,
      metrics_interval_seconds: 2,
    },
    sobreposicao: { config: { modo: 'Minimo', canto: 'SuperiorEsquerdo', confirmados: [], com_frame_boost: false, versao: 1 }, ligado: false, jogo: null },
    cs2: { ligado: false, instalado: true },
    mira: { ligada: false, mira: null },
    fovFivem: { atual: 5, pedido: null, pendente: false, alterado: false, maximo: 10, original: 5 },
    fivemCache: {
      installed: true,
      running: false,
      game_running: false,
      cleanable_bytes: 2147483648,
      protected_bytes: 524288000,
      note: 'Limpar o cache faz o próximo servidor baixar de novo o que usa.',
      folders: [
        { id: 'data/server-cache', name: 'Cache dos servidores', path: 'FiveM.app\data\server-cache', bytes: 2147483648, formatted: '2,0 GB', cleanable: true, explanation: 'Arquivos baixados dos servidores.', tradeoff: 'A próxima entrada demora mais.' },
        { id: 'data/nui-storage', name: 'Dados da interface', path: 'FiveM.app\data\nui-storage', bytes: 524288000, formatted: '500 MB', cleanable: false, explanation: 'Login e preferências dos servidores.', tradeoff: null },
      ],
    },
    contadorFivem: { ligado: false, pendente: false },
    cores: {
      caminho: 'Nvidia',
      suporta: { saturacao: true, brilho: true, contraste: true, gama: true, matiz: true },
      aplicado: false,
      perfis: { por_jogo: {}, so_com_jogo: false },
      saturacao_atual: 50,
      nota: 'Pelo driver NVIDIA: vibração digital, brilho, contraste, gama e matiz (demonstração).',
    },
    flags: { escala_permitida: false },
  };
  const aoPreparar = new Set();
  const aoTerminar = new Set();
  const aoMudarHistorico = new Set();
  const historicoMudou = () => {
    for (const f of aoMudarHistorico) f({ ativas: estado.mudancas.length });
  };

  function soltarDe(lista, f) {
    lista.add(f);
    return async () => {
      lista.delete(f);
    };
  }

  // Delivers one sample, 2 s after subscribing, only when the address asks for it.
  function amostraPedida(parametro, amostra) {
    return async (f) => {
      let vivo = true;
      if (consulta(parametro))
        setTimeout(() => {
          if (vivo) f(amostra());
        }, 2000);
      return async () => {
        vivo = false;
      };
    };
  }

  const tela = () => estado.hardware.telas[0];

  const servicos = {
    ...criarAmostrasDaProva(() => servicos.jogoAberto()),
    ...criarAmostrasDaEnergia(),
    ...criarAmostrasDosAjustes(),
    ...criarAmostrasDoDriver(EXECUTAVEL_DE_AMOSTRA),
    ...criarAmostrasDaPlaca(),
    ...criarAmostrasDoSistema(),
    versao: async () => ({ interna: '4.0.1', exibida: '4.0.1', oficial: true }),
    hardwareUltimo: async () => copia(estado.hardware),
    hardware: async () => copia(estado.hardware),
    jogar: async (nome) => {
      servicos.simularJogo(nome);
      estado.peloJogar = true;
      setTimeout(() => {
        const p = { jogo: nome, passos: ['Plano de energia QUELMO', 'Prioridade alta no jogo'], sem_receita: false, recusa: null };
        for (const f of [...aoPreparar]) f(copia(p));
      }, 2500);
      return { jogo: nome, caminho: 'Executavel' };
    },
    jogoLisoDepoisDaPartida: async (_executavel, _caminho, fps) => {
      await esperar(600);
      return { teto: Math.max(30, Math.floor((fps ?? 120) * 0.9)), motivo: 'Teto um pouco abaixo da média para segurar os trancos.' };
    },
    biblioteca: async () => [
      {
        id: 'fivem',
        nome: 'FiveM',
        partidas: 12,
        ultima: { quando: 1765810000, fps_nativo: 118.4, fps_na_tela: 118.4, low_1pct: 71.9, frametime_ms: 8.4, clique_ms: 21 },
        ganho_fps: { estado: 'Medido', pct: 9.2, folga_pct: 3.1 },
        ganho_low: { estado: 'Medido', pct: 14.6, folga_pct: 4.2 },
        melhor_fps: 131.2,
      },
      {
        id: 'cs2',
        nome: 'Counter-Strike 2',
        partidas: 3,
        ultima: { quando: 1765500000, fps_nativo: 243.1, fps_na_tela: 243.1, low_1pct: 141.7, frametime_ms: 4.1, clique_ms: 14 },
        ganho_fps: { estado: 'Medindo', antes: 3, depois: 0 },
        ganho_low: { estado: 'Medindo', antes: 3, depois: 0 },
        melhor_fps: 251.8,
      },
    ],
    instalados: async () => [
      { nome: 'FiveM', loja: 'Instalado', appid: null, ultima_vez: 1765810000, gb: 14.2 },
      { nome: 'Counter-Strike 2', loja: 'Steam', appid: 730, ultima_vez: 1765500000, gb: 34 },
      { nome: 'Fortnite', loja: 'Epic Games', appid: null, ultima_vez: 1765100000, gb: 28.5 },
      { nome: 'Valorant', loja: 'Instalado', appid: null, ultima_vez: 1764900000, gb: 31.1 },
      { nome: 'Grand Theft Auto V', loja: 'Steam', appid: 271590, ultima_vez: 1764000000, gb: 95 },
    ],
    capa: async () => null,
    ondeOsJogosMoram: async () => ({
      jogos: [
        { jogo: 'Grand Theft Auto V', caminho: 'E:\\SteamLibrary\\steamapps\\common\\Grand Theft Auto V', unidade: 'E', midia: 'Mecanico', modelo: 'ST2000DM008-2FR102' },
        { jogo: 'Counter-Strike 2', caminho: 'D:\\SteamLibrary\\steamapps\\common\\Counter-Strike Global Offensive', unidade: 'D', midia: 'Ssd', modelo: 'Samsung SSD 980 1TB' },
      ],
    }),
    fivem: async () => copia(estado.fivemCache),
    crashesDoFivem: async () => ({
      crashes: [
        { quando: 1765790000, erro: 'ERR_GFX_D3D_INIT', hash: 'oregon-nineteen-blue', memoria_pct: 93, veiculo: null, minutos_de_jogo: 42, mudancas_antes: 0 },
        { quando: 1765400000, erro: null, hash: null, memoria_pct: null, veiculo: 'sultan', minutos_de_jogo: null, mudancas_antes: 0 },
      ],
      leituras: [{ pista: 'MemoriaNoLimite', frase: 'Os dois últimos crashes vieram com a memória acima de 90%.' }],
      antes_do_quelmo: 2,
      depois_do_quelmo: 0,
      sem_fivem: false,
    }),
    citizenfx: async () => ({ existe: true, note: 'CitizenFX.ini sem ajuste de pool: o padrão serve para a maioria dos servidores.' }),
    limparFivem: async () => ({ message: 'Demonstração: nada foi apagado.', freed_mb: 0 }),
    graficosDoGta: async () => ({
      arquivo: 'settings.xml',
      jogo: 'GTA V',
      caros: [{ chave: 'MSAA', valor: '4x', onde: 'Gráficos → MSAA → Desligado', ganho: '30% a 50%', nome: 'Suavização de serrilhado (MSAA)' }],
      findings: [
        {
          id: 'config_do_jogo_pesada',
          title: 'O jogo está pedindo mais da placa do que ela tem',
          measured: 'Com 4 GB de memória de vídeo, o jogo está com suavização de serrilhado (MSAA) em 4x.',
          advice: 'Se preferir fazer à mão, no menu do próprio jogo: Gráficos → MSAA → Desligado.',
        },
      ],
    }),
    preverPerfilDoGta: async (perfil) => {
      const vsync = ['Sincronização vertical (V-Sync)', 'ligado', 'desligado', 'tira o teto do monitor'];
      return perfil === 'sem_teto' ? [vsync] : [['Suavização de serrilhado (MSAA)', '4x', 'desligado', 'custa caro e quase não se vê'], vsync];
    },
    aplicarPerfilDoGta: async () => {
      throw 'Demonstração: nada é gravado.';
    },
    niveis: async () => [
      { id: 'Seguro', nome: 'Seguro', promessa: 'O que não tem contra nenhum.', exigencia: 'Nada. Aplique e siga.', itens: Array(14).fill(0), acrescenta: [], aplica_de_uma_vez: true },
      { id: 'Competitivo', nome: 'Competitivo', promessa: 'Tudo o que dá FPS e latência.', exigencia: 'Algumas mudanças pedem reiniciar o PC.', itens: Array(26).fill(0), acrescenta: [], aplica_de_uma_vez: true },
      { id: 'Experimental', nome: 'Experimental', promessa: 'Ajustes que pedem um teste seu.', exigencia: 'Teste um por um.', itens: Array(9).fill(0), acrescenta: [], aplica_de_uma_vez: false },
    ],
    vazezevrAgora: async (_nivel, aoPasso) => {
      const passos = ['Ponto de restauração', 'Plano de energia QUELMO', 'Atrasos de rede (Nagle)', 'Precisão do ponteiro', 'Notificações durante o jogo'];
      const resultados = [];
      for (const [i, name] of passos.entries()) {
        aoPasso?.({ total: passos.length, stage: 'started', name, success: true });
        await esperar(300);
        aoPasso?.({ total: passos.length, stage: 'finished', name, success: true });
        resultados.push({ success: true, applied: i > 0, requires_restart: i === 2 });
      }
      return resultados;
    },
    historico: async () => ({ leitura: { estado: 'Ok', motivo: null, guardado_em: null }, mudancas: copia(estado.mudancas) }),
    desfazer: async (id) => {
      const i = estado.mudancas.findIndex((m) => m.id === id);
      if (i < 0) throw 'Essa mudança não está mais no histórico.';
      estado.mudancas.splice(i, 1);
      const ajuste = estado.ajustes.find((a) => a.id === id);
      if (ajuste) ajuste.status = 'Available';
      historicoMudou();
      return { success: true, message: 'Desfeito (demonstração: nada neste PC foi tocado).', mensagem: 'Desfeito (demonstração: nada neste PC foi tocado).', requires_restart: false, requires_logoff: false };
    },
    desfazerTudo: async () => {
      const itens = estado.mudancas.filter((m) => m.desfazivel).map((m) => ({ id: m.id, name: m.nome, success: true, message: 'Desfeito (demonstração).', requires_restart: false }));
      estado.mudancas = estado.mudancas.filter((m) => !m.desfazivel);
      for (const a of estado.ajustes) a.status = 'Available';
      historicoMudou();
      return { mensagem: 'Desfeito (demonstração: nada neste PC foi tocado).', partes: [{ parte: 'Historico', desfecho: { estado: 'Voltou', motivo: null }, feito: true }], itens, tudo_voltou: true };
    },
    cs2Painel: async () => copia(estado.cs2),
    cs2Ligar: async () => {
      estado.cs2.ligado = true;
      return copia(estado.cs2);
    },
    cs2Desligar: async () => {
      estado.cs2.ligado = false;
      return copia(estado.cs2);
    },
    discordDisponivel: async () => true,
    // Like the real command, the switch lives in the preferences (the screen reads them again).
    comunidadeParticipar: async (ligado) => {
      estado.preferencias = { ...estado.preferencias, comunidade: !!ligado };
      return !!ligado;
    },
    nuvemGuardar: async () => 'Demonstração: nada foi enviado para a nuvem.',
    nuvemRestaurar: async () => 'Demonstração: nada foi trazido da nuvem.',
    telas: async () => {
      const t = tela();
      const umClique = t.hz_atual < t.hz_maximo;
      return [
        {
          dispositivo: t.dispositivo,
          nome: t.nome,
          principal: t.principal,
          atual: { largura: t.largura, altura: t.altura, bits: 32, hz: t.hz_atual, flags: 0, orientacao: 0, x: 0, y: 0 },
          hz_maximo_aqui: t.hz_maximo,
          nativa: { largura: t.largura, altura: t.altura },
          hz_maximo_na_nativa: t.hz_maximo,
          cabo: null,
          faixa_max_hz: t.hz_maximo,
          veredito: umClique ? { estado: 'UmClique', hz_atual: t.hz_atual, hz_alvo: t.hz_maximo } : { estado: 'NoMaximo', hz_atual: t.hz_atual },
          texto: umClique
            ? `O monitor está em ${t.hz_atual} Hz e aceita ${t.hz_maximo} Hz nesta resolução: um clique resolve.`
            : 'O monitor já está na taxa mais alta que aceita nesta resolução.',
        },
      ];
    },
    trocaDeTelaPendente: async () => false,
    trocarHz: async (dispositivo, hz) => {
      const hz_anterior = tela().hz_atual;
      tela().hz_atual = hz;
      estado.tokens += 1;
      return { token: String(estado.tokens), dispositivo, hz_anterior, hz_novo: hz, prazo_ms: 15000 };
    },
    confirmarTroca: async () => ({ estado: 'Mantida', id: 'tela_hz', hz: tela().hz_atual }),
    voltarTroca: async () => {
      tela().hz_atual = 60;
      return { estado: 'Voltou', hz: 60 };
    },
    vrrDosMonitores: async () => [{ nome: tela().nome, min_hz: 48, max_hz: 144, vrr: 'Anunciado' }],
    rota: async (destino) => {
      await esperar(1200);
      return {
        destino,
        chegou: true,
        saltos: [
          { numero: 1, endereco: '192.168.0.1', enviados: 10, respondidos: 10, perda_pct: 0, melhor_ms: 1, mediana_ms: 1, pior_ms: 3, jitter_ms: 0.4, trecho: 'casa', asn: null, operadora: null },
          { numero: 2, endereco: '100.64.0.1', enviados: 10, respondidos: 10, perda_pct: 0, melhor_ms: 7, mediana_ms: 9, pior_ms: 14, jitter_ms: 1.8, trecho: 'operadora', asn: 28573, operadora: 'Operadora de exemplo' },
          { numero: 3, endereco: '203.0.113.10', enviados: 10, respondidos: 10, perda_pct: 0, melhor_ms: 18, mediana_ms: 19, pior_ms: 22, jitter_ms: 1.1, trecho: 'servidor', asn: null, operadora: null },
        ],
        veredito: { tipo: 'limpa' },
        frase: 'A rota está limpa até o servidor.',
        observacao: null,
        atribuicao: 'Dados de exemplo',
      };
    },
    historicoDaRede: async () => ({
      recentes: [],
      resumo: { medidas: 0, periodos: [], frase: null, na_operadora: false },
      relatorio: null,
      das_partidas: [],
    }),
    fila: async () => {
      await esperar(2500);
      const l = (ping, a, mbps, classe) => ({ ping_ms: ping, perda_pct: 0, mbps, a_mais_ms: a, classe });
      return { parado: l(14, 0, null, null), baixando: l(38, 24, 212, 'Atencao'), enviando: l(22, 8, 48, 'Boa'), frase: 'Baixando, o ping sobe 24 ms.' };
    },
    prioridadeNaRede: async () => estado.prioridadeNaRede,
    quemUsaARede: async () => {
      await esperar(1500);
      return { segundos: 5, programas: [{ programa: 'Steam', envio_mbps: 0.2, recebe_mbps: 18.4 }], frase: 'A Steam está baixando.' };
    },
    provarPlaca: async () => {
      await esperar(2500);
      return { placa: 'Ethernet de exemplo', tentativas: [], frase: 'Nada a mudar na placa de rede.' };
    },
    servidoresFivem: async (entradas) => {
      await esperar(1200);
      const linhas = (Array.isArray(entradas) ? entradas : String(entradas ?? '').split('\n')).map((l) => String(l).trim()).filter(Boolean);
      if (!linhas.length) throw 'Cole pelo menos um servidor.';
      return linhas.map((entrada, i) => ({ entrada, nome: 'Servidor ' + (i + 1), endereco: entrada, ping_ms: 18 + i * 7, falhas_pct: 0, por_proxy: false, erro: null }));
    },
    rotaDoJogo: async () => {
      throw 'Não descobri o servidor do jogo: abra o jogo e entre numa partida antes de medir a rota.';
    },
    wifi: async () => ({
      ligacao: { tipo: 'cabo', placa: 'Ethernet de exemplo', velocidade_mbps: 1000, leitura: null },
      achados: [{ gravidade: 'Bom', frase: 'Cabo: a ligação mais firme para jogar.' }],
    }),
    varredura: async () => copia(estado.varredura),
    capturarDpc: async (segundos) => {
      await esperar(2000);
      const d = (arquivo, nome_amigavel, categoria, maximo_us, p99_ate_us) => ({
        arquivo, nome_amigavel, categoria, atribuicao: 'Exata', maximo_us, p99_ate_us, acima_1ms: 0, nivel: 'Saudavel', acao: null,
      });
      return {
        estado: 'Medido',
        relatorio: {
          duracao_s: Number(segundos) || 10,
          eventos: 48211,
          pct_total_de_um_nucleo: 0.31,
          drivers: [d('ndis.sys', 'Rede do Windows', 'Rede', 412, 96), d('nvlddmkm.sys', 'Placa de vídeo', 'Video', 388, 120), d('storport.sys', 'Disco', 'Disco', 140, 40)],
          veredito: { tipo: 'NenhumPico', texto: 'Nenhum driver segurando o processador.', observacao: null },
          avisos: [],
        },
      };
    },
    cancelarDpc: async () => null,
    medirMouse: async (segundos) => {
      await esperar((Number(segundos) || 0) * 1000);
      return { taxa_hz: 998.6, nominal: 1000, relatos: 3990, estavel_pct: 97.2, frase: 'O mouse relata a 1000 Hz, como promete.' };
    },
    banda: async () => copia(estado.banda),
    ...criarAmostrasDoTurbo(async () => estado.jogo, esperar),
    turboReceitas: async () => [{ jogo: JOGO_DE_AMOSTRA, passos: ['Plano de energia QUELMO', 'Núcleos rápidos'] }],
    preferencias: async () => copia(estado.preferencias),
    gravarPreferencias: async (p) => {
      estado.preferencias = copia(p) ?? estado.preferencias;
      return copia(estado.preferencias);
    },
    versaoMaisNova: async () => ({ comparacao: 'NaoHaNova', versao_publicada: '4.0.1', versao_publicada_exibida: '4.0.1', pagina: null }),
    relatorioDeSuporte: async () => 'Relatório de suporte (demonstração).',
    sobreposicao: async () => copia(estado.sobreposicao),
    gravarSobreposicao: async (modo, canto, comFrameBoost) => {
      Object.assign(estado.sobreposicao.config, { modo, canto, com_frame_boost: !!comFrameBoost });
      return copia(estado.sobreposicao);
    },
    mostrarSobreposicao: async () => {
      throw 'Abra o jogo primeiro: o FPS fica no canto da janela dele.';
    },

    // ---- adapted ----
    jogoAberto: async () => (estado.jogo ? { nome: estado.jogo } : null),
    processoDoJogo: async () => (estado.jogo ? EXECUTAVEL_DE_AMOSTRA : null),
    executavelParaOPerfil: async () => EXECUTAVEL_DE_AMOSTRA,
    iniciarMonitor: async () => {},
    metricas: async () => {
      const t = estado.leituras++;
      return {
        cpu: { overall: 12 + 7 * Math.sin(t / 3) },
        ram: { total_gb: 7.9, used_gb: 5.1 + 0.35 * Math.sin(t / 5) },
      };
    },
    bandejaHumor: async () => null,
    definirPrioridadeNaRede: async (ligar) => (estado.prioridadeNaRede = !!ligar),
    definirVarredura: async (ligar) => {
      estado.varredura.ligado = !!ligar;
      return copia(estado.varredura);
    },
    definirBanda: async (ligar) => {
      estado.banda.ligado = !!ligar;
      return { tipo: ligar ? 'Aplicado' : 'Desligado', politicas: [], update_limitado: false, update_confirmado: 'NaoSeAplica', ressalva: null, avisos: [] };
    },
    perguntarAoZeb: async (pergunta) => {
      await esperar(1200);
      return {
        resposta: 'Na demonstração eu só finjo que penso. Você perguntou: ' + String(pergunta),
        humor: 'feliz',
        acoes: [{ rotulo: 'Ver a rede', area: 'rede' }],
        restantes: 9,
      };
    },
    aoPrepararPartida: async (f) => soltarDe(aoPreparar, f),
    aoMedirReceita: async () => async () => {},
    aoAvisoDeEstabilidade: amostraPedida('estabilidade', () => ({
      frase: 'O Windows reiniciou sozinho logo depois de um ajuste.',
      desfeitos: ['Agendamento de GPU por hardware'],
      falhas: [],
    })),
    aoTerminarPartida: async (f) => soltarDe(aoTerminar, f),
    aoMudarHistorico: async (f) => soltarDe(aoMudarHistorico, f),
    // Demonstration game power changes only through its own switch.
    aoMudarEnergiaDeJogo: async () => async () => {},
    aoAvisoTermico: amostraPedida('calor', () => ({
      frase: 'A placa de vídeo está esquentando e baixando o clock para se proteger.',
    })),
    simularJogo: async (nome) => {
      if (nome) {
        if (!estado.jogo) estado.inicioDoJogo = Date.now();
        estado.jogo = nome;
        return;
      }
      if (!estado.jogo) return;
      const jogo = estado.jogo;
      const segundos = Math.max(240, Math.round((Date.now() - (estado.inicioDoJogo ?? Date.now())) / 1000));
      const peloJogar = estado.peloJogar;
      estado.jogo = null;
      estado.inicioDoJogo = null;
      estado.peloJogar = false;
      setTimeout(() => {
        const p = { jogo, executavel: EXECUTAVEL_DE_AMOSTRA, caminho: null, segundos, pelo_jogar: peloJogar };
        for (const f of [...aoTerminar]) f(copia(p));
      }, 300);
    },
  };

  const frameBoost = { ativo: null };
  const memoria = amostraDaMemoria();
  const painelDoFrameBoost = () => ({ ...amostraDoPainelDoFrameBoost(JOGO_DE_AMOSTRA), ativo: copia(frameBoost.ativo) });

  const servicosDeJogo = {
    frameBoost: async () => painelDoFrameBoost(),
    frameBoostDesligar: async () => {
      frameBoost.ativo = null;
      return painelDoFrameBoost();
    },
    frameBoostDestravarBase: async () => painelDoFrameBoost(),
    frameBoostTravarBase: async () => painelDoFrameBoost(),
    frameBoostMedir: async () => painelDoFrameBoost(),
    configDosJogos: async () => amostraDasConfiguracoes(),
    configAplicar: async () => null,
    jogoLisoMedir: async () => {
      await esperar(900);
      return amostraDoJogoLiso();
    },
    jogoLisoAplicar: async () => {
      throw 'Demonstração: nada é gravado.';
    },
    memoriaParaOJogo: async () => copia(memoria),
    memoriaFechar: async (nome) => {
      memoria.pesados = memoria.pesados.filter((p) => p.nome !== nome);
      return copia(memoria);
    },
    miraEstado: async () => copia(estado.mira),
    miraLigar: async (mira) => {
      estado.mira = { ligada: true, mira: copia(mira) ?? estado.mira.mira };
      return copia(estado.mira);
    },
    miraCs2: async () => 'cl_crosshairstyle 4; cl_crosshairsize 2.5; cl_crosshairthickness 0.5; cl_crosshairgap -1; cl_crosshair_drawoutline 1; cl_crosshairdot 1',
    fovFivem: async () => copia(estado.fovFivem),
    fovFivemDefinir: async (posicao) => {
      Object.assign(estado.fovFivem, { atual: posicao, alterado: posicao !== estado.fovFivem.original });
      return copia(estado.fovFivem);
    },
    fovFivemDevolver: async () => {
      Object.assign(estado.fovFivem, { atual: estado.fovFivem.original, alterado: false });
      return copia(estado.fovFivem);
    },
    contadorFivem: async () => copia(estado.contadorFivem),
    coresEstado: async () => copia(estado.cores),
    coresAplicar: async () => {
      estado.cores.aplicado = true;
      return estado.cores.caminho;
    },
    coresSalvarPerfil: async (jogo, ajuste, soComJogo) => {
      if (ajuste) estado.cores.perfis.por_jogo[jogo] = copia(ajuste);
      else delete estado.cores.perfis.por_jogo[jogo];
      estado.cores.perfis.so_com_jogo = !!soComJogo;
      return null;
    },

    contadorFivemDefinir: async (ligar) => {
      estado.contadorFivem.ligado = !!ligar;
      return copia(estado.contadorFivem);
    },
    frameBoostLigar: async (multiplicador, escala) => {
      frameBoost.ativo = amostraDeSessaoDoFrameBoost(multiplicador, escala);
      return painelDoFrameBoost();
    },
    escalaPermitida: async () => estado.flags.escala_permitida,
    definirEscalaPermitida: async (permitida) => (estado.flags.escala_permitida = !!permitida),
    escalaNitidez: async (stops) => stops,
    jogoAberto: async () => ({ id: 'fivem', nome: JOGO_DE_AMOSTRA }),
    miraAtualizar: async (mira) => {
      estado.mira.mira = copia(mira) ?? estado.mira.mira;
    },
    miraDesligar: async () => {
      estado.mira.ligada = false;
    },
    coresRestaurar: async () => {
      estado.cores.aplicado = false;
    },
  };

  return { servicos, servicosDeJogo };
}
