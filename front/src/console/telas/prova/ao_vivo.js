// Texts of the 40-second live diagnosis: the medians, the card's sensors, the findings, frames and stutters.
import { conhecido, numeroBr, plural } from '../../lib/numeros.js';

export const SEGUNDOS_AO_VIVO = 40;
export const CONTAGEM_NO_JOGO = 8;

export function mediana(valores) {
  const v = (valores ?? []).filter(conhecido).sort((a, b) => a - b);
  if (!v.length) return null;
  const m = v.length >> 1;
  return v.length % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

export function medido(v, casas = 0, unidade = '', curta = false) {
  if (!conhecido(v)) return curta ? 'amostra curta' : 'não medido';
  return numeroBr(v, casas) + unidade;
}

export function progresso(decorridoMs) {
  return Math.min(100, (decorridoMs / 1000 / SEGUNDOS_AO_VIVO) * 100);
}

// The samples' fields the card takes medians of; demonstration mode records only these.
export const CHAVES_DAS_AMOSTRAS = [
  'cpu_total_pct', 'cpu_nucleo_max_pct', 'clock_efetivo_mhz', 'ram_disponivel_mb', 'disco_latencia_ms', 'gpu_pct', 'vram_usada_mb',
];

export function leiturasAoVivo(r) {
  const a = Array.isArray(r?.amostras) ? r.amostras : [];
  const [cpu, nucleo, clock, ram, disco, gpu, vram] = CHAVES_DAS_AMOSTRAS.map((chave) => mediana(a.map((x) => x?.[chave])));
  const vramTotal = r?.placa?.vram_total_mb;
  return [
    {
      nome: 'Processador',
      valor: medido(cpu, 0, '%'),
      sob: `núcleo mais ocupado ${medido(nucleo, 0, '%')} · ${medido(clock, 0, ' MHz')}`,
    },
    { nome: 'Memória livre', valor: medido(ram, 0, ' MB'), sob: null },
    { nome: 'Disco', valor: medido(disco, 1, ' ms'), sob: 'latência média' },
    { nome: 'Placa de vídeo', valor: medido(gpu, 0, '%'), sob: r?.placa?.nome ? String(r.placa.nome) : 'placa não identificada' },
    { nome: 'Memória de vídeo', valor: medido(vram, 0, ' MB'), sob: conhecido(vramTotal) ? `de ${numeroBr(vramTotal, 0)} MB` : 'total não lido' },
  ];
}

// The graphics card's sensor line, or null without samples.
export function linhaDosSensores(s) {
  if (!s || !(s.amostras > 0)) return null;
  const fatos = [];
  if (conhecido(s.temperatura_max_c)) fatos.push(`máx. ${numeroBr(s.temperatura_max_c, 0)} °C`);
  if (conhecido(s.clock_medio_mhz)) fatos.push(`${numeroBr(s.clock_medio_mhz, 0)} MHz`);
  if (conhecido(s.potencia_media_w))
    fatos.push(`${numeroBr(s.potencia_media_w, 0)} W` + (conhecido(s.limite_w) ? ` de ${numeroBr(s.limite_w, 0)} W` : ''));
  const f = fatos.join(' · ');
  const pct = (v) => numeroBr(v, 0);
  if (!s.motivos_lidos) return { atencao: false, texto: `Placa: ${f}. O driver não informou se estava segurando o clock.` };
  if (s.pct_termico >= 5)
    return {
      atencao: true,
      texto: `A placa foi limitada por temperatura em ${pct(s.pct_termico)}% deste teste (${f}). É físico: poeira, ventoinhas e fluxo de ar do gabinete. Nenhum ajuste de Windows resolve.`,
    };
  if (s.pct_freio_de_hardware >= 5)
    return {
      atencao: true,
      texto: `A placa acionou o freio de hardware em ${pct(s.pct_freio_de_hardware)}% deste teste (${f}). Costuma ser a fonte, o conector de energia ou a proteção térmica dela.`,
    };
  if (s.pct_teto_de_energia >= 60)
    return { atencao: false, texto: `Placa: ${f}. Passou ${pct(s.pct_teto_de_energia)}% do tempo no teto de energia, o normal de uma placa em carga máxima.` };
  return { atencao: false, texto: `Placa: ${f}. Nada segurou o clock além do normal.` };
}

export const CLASSES = {
  CpuUmNucleo: ['O jogo está preso em um núcleo do processador', 'Um núcleo está no limite enquanto os outros sobram. O uso total parece baixo, mas o jogo não consegue dividir esse trabalho.', 'Placa de vídeo nova não resolve. Ajuda baixar distância de visão e densidade de população no jogo, fechar programas pesados e ligar o XMP da memória.'],
  CpuTodosNucleos: ['O processador inteiro está no limite', 'Todos os núcleos ocupados: a placa recebe quadros mais devagar do que consegue desenhar.', 'Feche o que roda em segundo plano e reduza o que pesa no processador: população, física, distância.'],
  Gpu: ['A placa de vídeo é o limite', 'A placa está no máximo. É o caso em que ajuste gráfico rende mais FPS.', 'Baixe primeiro sombras, pós-processamento, anti-serrilhado pesado e resolução de renderização. Escala e Frame Boost também entram aqui.'],
  MemoriaRam: ['A memória está apertada', 'Com a memória no limite o Windows passa a buscar no disco, e cada busca é uma travada em potencial.', 'Feche navegador e programas pesados antes de jogar. Se acontece sempre, o limite é a quantidade de memória.'],
  MemoriaVideo: ['A memória da placa de vídeo está apertada', 'Quando ela enche, textura vai para a memória comum, muito mais lenta: aparece como travada, não como FPS menor.', 'Baixe a qualidade de textura um degrau e feche programas que usam a placa.'],
  Disco: ['O disco está no limite', 'O disco ficou ocupado a maior parte do tempo; o jogo espera quando precisa ler algo.', 'Veja na área Jogos se o jogo está num HD e se algo está baixando ou atualizando.'],
  LimiteTermico: ['O processador está sendo segurado por temperatura', 'O próprio Windows reporta que o firmware reduziu a velocidade por calor.', 'Nenhum ajuste de programa resolve: limpeza, pasta térmica e circulação de ar.'],
  LimiteEletrico: ['O processador está sendo segurado por energia', 'O firmware limitou a potência: notebook na bateria, fonte ou limite da placa-mãe.', 'No notebook, jogue na tomada. No desktop, confira os limites de potência na BIOS.'],
  TetoDeQuadros: ['O FPS está preso na taxa do monitor', 'O jogo entrega exatamente o que o monitor mostra: V-Sync ou limitador.', 'Se é a taxa do monitor, é o esperado. Limites escondidos abaixo dela aparecem na área Energia.'],
  Engasgo: ['Travadas frequentes durante a partida', 'Muitos quadros bem acima do normal. O detetive de travadas, logo abaixo, mostra o que coincidiu com elas.', 'Veja as pistas do detetive.'],
  ForaDoHardware: ['O limite não está no hardware', 'Processador e placa sobrando ao mesmo tempo, durante a partida. O limite é o motor do jogo, o servidor ou um teto de quadros.', 'Ajuste de Windows não muda isto. Confira os limites de FPS escondidos e, no FiveM, o servidor.'],
  StreamingDeAssets: ['O jogo está esperando o disco', 'As travadas caem justamente quando o disco está ocupado: o jogo carregando conteúdo.', 'Instale o jogo num SSD e evite downloads durante a partida.'],
  Rede: ['A conexão está instável ou perdendo pacote', 'Rede que engasga parece FPS baixo: teleporte, tiro que não registra.', 'Perda de pacote vem do Wi-Fi, do provedor ou do servidor. Cabo em vez de Wi-Fi resolve a maioria.'],
};

export function achados(r) {
  const g = r?.gargalo;
  const lista = (Array.isArray(g?.achados) ? g.achados : []).map((a) => {
    const [titulo, explicacao, fazer] = CLASSES[a?.classe] ?? [String(a?.classe ?? ''), '', ''];
    return {
      titulo,
      selo: a?.forca === 'Causa' ? 'medido agora' : 'hipótese',
      medido: a?.forca === 'Causa',
      explicacao,
      fazer: `O que fazer: ${fazer}`,
      evidencia: String(a?.evidencia ?? ''),
    };
  });
  let semAchado = null;
  if (!lista.length) {
    if (g?.conclusao === 'SemCarga')
      semAchado = 'A máquina estava parada durante a medição: sem carga não há gargalo para achar. Meça com o jogo rodando.';
    else if (g?.conclusao === 'SemEvidencia') semAchado = 'Não houve medição suficiente para classificar.';
    else if (r?.jogo)
      semAchado =
        'Nada encostou no limite. Com o jogo aberto, isso costuma dizer que o limite é o próprio jogo (o motor, o servidor) ou que a máquina está folgada para essa cena.';
    else semAchado = 'Nada encostou no limite. Sem jogo aberto é o esperado: meça com o jogo rodando.';
  }
  const faltam = (Array.isArray(g?.nao_verificado) ? g.nao_verificado : []).map((n) => String(n?.classe ?? ''));
  // Out of the types the line speaks of: those evaluated and those it names as without data.
  const avaliadas = g?.classes_avaliadas ?? 0;
  const cobertura = `${numeroBr(avaliadas, 0)} de ${numeroBr(avaliadas + faltam.length, 0)} tipos de gargalo avaliados${faltam.length ? `; sem dado para: ${faltam.join(', ')}` : ''}.`;
  return { lista, semAchado, cobertura };
}

export const NOTA_DOS_QUADROS =
  'O 0,1% pior só aparece com 10.000 quadros, e o 1% pior e o P99 com 2.000: abaixo disso seriam poucos quadros para dizer alguma coisa. O índice de fluidez sai desses números e nunca aparece sem eles.';

export function quadrosAoVivo(r) {
  const s = r?.saude;
  if (!s) {
    if (r?.jogo && r?.quadros_erro)
      return { erro: `O ${r.jogo} estava aberto, mas os quadros não puderam ser medidos: ${r.quadros_erro}` };
    return null;
  }
  const e = s.engasgos ?? {};
  return {
    cabeca: `Os quadros de ${r.jogo ?? 'jogo'}`,
    duracao: `${numeroBr(s.duracao_s, 0)} s, ${numeroBr(s.quadros, 0)} quadros`,
    figuras: [
      ['FPS médio', medido(s.fps_medio, 0)],
      ['1% pior', medido(s.low_1pct_fps, 0, '', true)],
      ['0,1% pior', medido(s.low_01pct_fps, 0, '', true)],
      ['P99 do tempo de quadro', medido(s.p99_ms, 1, ' ms', true)],
      ['Índice de fluidez', medido(s.indice_de_fluidez, 0, '', true)],
    ],
    travadas: `Travadas: ${plural(e.micro ?? 0, 'leve', 'leves')}, ${plural(e.perceptivel ?? 0, 'perceptível', 'perceptíveis')}, ${plural(e.severo ?? 0, 'grave', 'graves')} e ${plural(e.extremo ?? 0, 'congelamento', 'congelamentos')} de 100 ms ou mais.`,
  };
}

const PISTAS = {
  Disco: ['o disco demorou para responder', 'Veja se o jogo está num HD e se algo está baixando ou atualizando.'],
  Paginacao: ['o Windows foi buscar memória no disco', 'Feche o navegador e programas pesados antes de jogar.'],
  Vram: ['a memória da placa de vídeo encheu', 'Baixe a qualidade de textura um degrau.'],
  ThreadPrincipal: ['o núcleo principal do processador bateu no teto', 'Baixe distância de visão e densidade de população no jogo.'],
  SegundoPlano: [null, 'Feche esse programa antes de jogar.'],
};

export const NOTA_DAS_TRAVADAS =
  'A telemetria é lida a cada meio segundo: isto é coincidência no tempo, não causa provada. Forte quer dizer que aconteceu em pelo menos metade das travadas.';

export function travadasAoVivo(r) {
  const t = r?.travadas;
  if (!t) return null;
  const total = Array.isArray(t.travadas) ? t.travadas.length : 0;
  if (!total) return { nenhuma: 'Nenhuma travada perceptível nesta medição.' };
  const pistas = (Array.isArray(t.pistas) ? t.pistas : []).map((p) => {
    const tipo = p?.suspeito?.tipo;
    const [texto, fazer] = PISTAS[tipo] ?? [String(tipo ?? ''), ''];
    const oQue = tipo === 'SegundoPlano' ? `o ${p.suspeito.processo ?? ''} disparou o uso de processador` : texto;
    return {
      texto: `Em ${numeroBr(p?.travadas ?? 0, 0)} de ${numeroBr(total, 0)}, ${oQue}`,
      forca: p?.forca === 'Alta' ? 'coincidência forte' : 'coincidência média',
      fazer: `O que fazer: ${fazer}`,
    };
  });
  const n = t.sem_causa_visivel ?? 0;
  const semCausa =
    n > 0
      ? `${plural(n, 'travada', 'travadas')} sem salto de disco, memória, placa ou programa na mesma hora. Costuma ser compilação de shader ou o próprio jogo, e nenhum ajuste de Windows resolve.`
      : null;
  return { pistas, semCausa };
}
