// Texts of the last match: its rows, the causes with their remedies, the score and the PC's limits.
// Texts with bold parts are lists of pieces {texto, forte} so the page writes each as a text node.
import { dataCurta, dataEHora } from '../../lib/datas.js';
import { conhecido, numeroBr, numeroBrAte, plural } from '../../lib/numeros.js';
import { JANELA_S } from '../../casca/falas.js';

export const SEM_PARTIDA =
  'Ainda não há partida medida. Jogue alguns minutos com o QUELMO aberto: ele mede sozinho, sem nada por cima do jogo.';
export const SEM_DIAGNOSTICO = 'Sem partida medida ainda: o diagnóstico aparece depois da primeira.';

const int = (v) => numeroBr(v, 0);

export const GARGALOS = {
  Cpu: 'o processador',
  Gpu: 'a placa de vídeo',
  Espera: 'limite de FPS ou V-Sync',
  NaoDeuParaSaber: 'nenhum ficou claro',
};

function cobertura(c, janelas) {
  return conhecido(c) && conhecido(janelas) && c < janelas ? ` (em ${int(c)} de ${int(janelas)} janelas)` : '';
}

// The labelled rows of "Sua última partida".
export function linhasDaPartida(r) {
  const linhas = [];
  // The time measured is the windows', not the span between the first and the last.
  const medidos = (r.janelas ?? 0) * JANELA_S;
  let quando = dataEHora(r.inicio);
  if (medidos >= 120) quando += `, ${int(Math.round(medidos / 60))} min medidos`;
  else if (medidos > 0) quando += `, ${int(medidos)} s medidos`;
  quando += ` · ${plural(r.janelas ?? 0, 'janela', 'janelas')} de ${int(JANELA_S)} s`;
  linhas.push(['Quando', quando]);

  let fps;
  if (!conhecido(r.fps_medio)) fps = 'Todas as janelas tinham gerador de quadros: ficaram fora da conta.';
  else {
    fps = `${int(r.fps_medio)} de média`;
    if (conhecido(r.pior_low_1pct)) fps += `; o 1% pior chegou a ${int(r.pior_low_1pct)}`;
    const fora = (r.janelas ?? 0) - (r.janelas_comparaveis ?? r.janelas ?? 0);
    if (fora === 1) fps += ' (1 janela com gerador ficou fora)';
    else if (fora > 1) fps += ` (${int(fora)} janelas com gerador ficaram fora)`;
  }
  linhas.push(['FPS', fps]);

  if (r.gargalo) linhas.push(['Limite', GARGALOS[r.gargalo] ?? String(r.gargalo)]);

  let trancos;
  if (r.trancos === null || r.trancos === undefined) trancos = 'Sem o instante de cada tranco nesta partida.';
  else {
    trancos = `${int(r.trancos)} nas janelas medidas`;
    if (r.trancos_com_disco > 0) trancos += `, ${int(r.trancos_com_disco)} com o disco ocupado na hora`;
    trancos += cobertura(r.janelas_com_trancos, r.janelas);
  }
  linhas.push(['Trancos', trancos]);

  let placa;
  if (r.freios === null || r.freios === undefined) placa = 'Freio não lido (só placas NVIDIA informam).';
  else {
    if (r.ja_freava) placa = 'Já estava freando por calor ou energia quando a medição começou.';
    else if (r.freios === 0) placa = 'Não freou por calor ou energia nas janelas medidas.';
    else placa = `Começou a frear ${plural(r.freios, 'vez', 'vezes')} nas janelas medidas.`;
    placa += cobertura(r.janelas_com_freio_lido, r.janelas);
  }
  linhas.push(['Placa', placa]);
  return linhas;
}

export function notaDasAnteriores(a) {
  if (!a) return 'Com mais partidas medidas, aparece aqui a faixa das anteriores para comparar.';
  const partidas = plural(a.partidas, 'partida anterior', 'partidas anteriores');
  return `Nas suas ${partidas} deste jogo, o FPS médio ficou entre ${int(a.menor_fps)} e ${int(a.maior_fps)} (mediana ${int(a.mediana_fps)}). Lugares diferentes do mapa dão números diferentes: isto é referência, não prova. Queda provada aparece no Histórico.`;
}

export function notaDoJogo(n) {
  if (n?.estado !== 'Calculada') return null;
  return {
    titulo: `Nota ${int(n.nota)} de 100`,
    texto: `na última medição confiável: ${int(n.pontos_do_um_por_cento)} pontos do 1% pior (${int(n.low_1pct)} FPS) e ${int(n.pontos_da_media)} da média (${int(n.fps_medio)} FPS). O 1% pior pesa mais porque é ele que você sente. Serve para comparar este PC antes e depois, não com o PC de outra pessoa.`,
  };
}

export const TITULOS_DAS_CAUSAS = {
  Processador: 'O processador segura o FPS',
  PlacaDeVideo: 'A placa de vídeo segura o FPS',
  PresoNaTaxaDoMonitor: 'O FPS já está no máximo que o monitor mostra',
  LimiteDeFps: 'Um limite de FPS segura o jogo',
  CalorOuEnergia: 'A placa freou por calor ou energia',
  DiscoNosTrancos: 'Os trancos vêm do disco',
  QuadroCopiado: 'O Windows copia cada quadro',
};

export const REMEDIOS = {
  PerfilGraficoMaisLeve: 'gráfico mais leve no jogo',
  MenosCargaNoProcessador: 'menos distância de visão e população no jogo',
  PlanoDeEnergiaQuelmo: 'plano de energia QUELMO',
  FecharProgramasPesados: 'fechar programas pesados',
  TirarLimiteDeFps: 'tirar o limite de FPS',
  ConferirRefrigeracao: 'conferir a ventilação e a limpeza do PC',
  JogoNoSsd: 'jogo instalado num SSD',
  TelaCheiaOuSemBordaComFlip: 'tela cheia exclusiva (no Windows 10, janela sem borda nem sempre resolve)',
  MaisResolucaoOuQualidade: 'subir a qualidade',
  BaixarResolucao: 'baixar a resolução',
};

const SELOS = { Alta: ['evidência forte', 'atencao'], Media: ['provável', null], Hipotese: ['hipótese', null] };
const PERFIS = { SemTeto: 'Sem teto', Equilibrado: 'Equilibrado', Competitivo: 'Máximo de FPS' };
const COMO_PROVAR = {
  ProvaNoJogo: 'a prova no jogo, no Turbo, confirma',
  ProximasPartidas: 'as próximas partidas confirmam sozinhas, e o QUELMO desfaz se piorar',
  PeloCliente: 'é você quem faz; as próximas partidas medidas mostram o efeito',
};

const remedio = (id) => REMEDIOS[id] ?? String(id);

function ondeAplicar(e) {
  if (e.tipo === 'PlanoQuelmo') return 'na área Energia';
  if (e.tipo === 'ModoJogo') return 'nos Ajustes, modo jogo automático';
  if (e.tipo === 'PerfilGrafico') return `em Jogos, configuração do jogo, perfil "${PERFIS[e.perfil] ?? e.perfil ?? ''}"`;
  return '';
}

// One remedy offer as pieces; `riscado` when it is no longer offered.
export function passoDoRemedio(o) {
  const nome = remedio(o?.ajuste);
  const oferta = o?.oferta ?? {};
  if (oferta.estado === 'NaoOferecer') {
    const contexto = oferta.contexto === 'Igual' ? 'com o mesmo driver e Windows de agora' : 'e não deu para conferir se o driver ou o Windows mudou desde então';
    return { riscado: true, pedacos: [{ texto: `${nome}: já deixou este jogo pior neste PC em ${dataCurta(oferta.quando)}, ${contexto}. Não é oferecido de novo.` }] };
  }
  let resto = '';
  if (o?.estrategia && o.aplicado) resto += ' (já aplicado)';
  else if (o?.estrategia) resto += ' ' + ondeAplicar(o.estrategia);
  resto += `: ${COMO_PROVAR[o?.como_provar] ?? ''}. `;
  if (oferta.estado === 'ProvarDeNovo') resto += `Piorou em ${dataCurta(oferta.quando)}, mas o driver ou o Windows mudou desde então: vale provar de novo.`;
  else if (oferta.estado === 'JaProvado')
    resto += oferta.resultado === 'Ganhou' ? `Já provou ganho aqui em ${dataCurta(oferta.quando)}.` : `Em ${dataCurta(oferta.quando)} não fez diferença medida aqui.`;
  return { riscado: false, pedacos: [{ texto: nome, forte: true }, { texto: resto.trimEnd() }] };
}

// One cause: title, seal, evidence, remedies (steps or a sentence) and what does not help.
export function blocoDaCausa(causa, porCausa) {
  const [selo, tom] = SELOS[causa?.confianca] ?? [String(causa?.confianca ?? ''), null];
  const titulo = (causa?.confianca === 'Hipotese' ? 'Talvez: ' : '') + (TITULOS_DAS_CAUSAS[causa?.tipo] ?? String(causa?.tipo ?? ''));
  const ajuda = Array.isArray(causa?.ajuda) ? causa.ajuda : [];
  const naoAjuda = Array.isArray(causa?.nao_ajuda) ? causa.nao_ajuda : [];
  let remedios = null;
  let passos = null;
  if (!ajuda.length) remedios = 'Não há o que fazer pelo FPS aqui.';
  else {
    const entrada = (porCausa ?? []).find((par) => Array.isArray(par) && par[0]?.tipo === causa.tipo);
    if (entrada) passos = (entrada[1] ?? []).map(passoDoRemedio);
    else remedios = `Ajuda: ${ajuda.map(remedio).join(', ')}.`;
  }
  return {
    titulo,
    selo,
    tom,
    evidencia: String(causa?.evidencia ?? ''),
    remedios,
    passos,
    naoAjuda: naoAjuda.length ? `Não ajuda: ${naoAjuda.map(remedio).join(', ')}.` : null,
  };
}

export function semCausas(diagnostico) {
  const n = diagnostico?.janelas_lidas ?? 0;
  if (n > 0) return `Nas ${plural(n, 'janela medida', 'janelas medidas')}, nenhuma causa apareceu com clareza.`;
  return SEM_DIAGNOSTICO;
}

export function linhaDeLacunas(diagnostico, memoriaIlegivel) {
  const partes = [...(Array.isArray(diagnostico?.lacunas) ? diagnostico.lacunas.map(String) : [])];
  if (memoriaIlegivel)
    partes.push(`Não consegui ler o registro do que já foi provado neste PC (${memoriaIlegivel}): não dá para dizer o que já piorou.`);
  return partes.length ? partes.join(' ') : null;
}

const LIMITES = {
  MonitorAbaixoDoMaximo: (l) => [
    `Monitor em ${int(l.atual)} Hz, mas ele aceita ${int(l.maximo)} Hz.`,
    `A tela mostra no máximo ${int(l.atual)} quadros por segundo. Subir a taxa deixa o jogo visivelmente mais fluido (o contador de FPS não muda), e o QUELMO faz isso na área Tela.`,
  ],
  MonitorLimitaATela: (l) => [
    `Monitor de ${int(l.hz)} Hz.`,
    `A tela mostra no máximo ${int(l.hz)} quadros por segundo: FPS acima disso ainda reduz um pouco o atraso, mas não aparece como quadro a mais. Aqui o que mais se ganha é estabilidade, não número.`,
  ],
  PoucaMemoria: (l) => [
    `${int(l.gb)} GB de memória.`,
    'Com menos de 12 GB, FiveM e jogos atuais costumam fazer o Windows trocar memória com o disco no meio da partida, e isso vira tranco. Fechar o navegador antes de jogar ajuda; mais memória costuma resolver.',
  ],
  PoucosNucleos: (l) => [
    `${int(l.nucleos)} núcleos no processador.`,
    'Jogos com muita gente na tela (FiveM, battle royale) seguram o FPS no processador; programas abertos em segundo plano pesam mais aqui.',
  ],
  PoucaMemoriaDeVideo: (l) => [
    `${numeroBrAte(l.gb, 1)} GB de memória de vídeo.`,
    'Texturas no alto podem não caber: textura média costuma evitar tranco de carregamento, e custa qualidade, não FPS.',
  ],
  VideoIntegrado: () => [
    'Vídeo integrado.',
    'Não há placa de vídeo dedicada: o vídeo usa a memória do sistema. Gráfico no baixo e resolução menor são o que mais pesa aqui.',
  ],
  SistemaEmHd: () => [
    'Windows num HD, não SSD.',
    'Carregamento e trancos ao entrar em áreas novas vêm do disco: nenhum ajuste de Windows compensa, só um SSD.',
  ],
  Notebook: () => [
    'Notebook.',
    'Energia e calor limitam: jogue na tomada e com a ventilação livre. Na bateria o Windows costuma cortar desempenho.',
  ],
};

export function secaoDeLimites(perfil) {
  const limites = (Array.isArray(perfil?.limitacoes) ? perfil.limitacoes : [])
    .filter((l) => LIMITES[l?.tipo])
    .map((l) => {
      const [lider, frase] = LIMITES[l.tipo](l);
      return { lider, frase };
    });
  const naoLido = Array.isArray(perfil?.nao_lido) ? perfil.nao_lido.map(String) : [];
  let texto;
  if (limites.length) texto = 'O que este hardware permite. O QUELMO não troca peça nenhuma; o que ele fizer vai ser medido nas suas partidas.';
  else if (naoLido.length)
    texto = 'No que deu para ler, nada segura o jogo por si só; parte não foi lida (veja abaixo). O que o QUELMO fizer vai ser medido nas suas partidas.';
  else texto = 'Nada neste PC segura o jogo por si só. O que o QUELMO fizer vai ser medido nas suas partidas: ganho que não aparecer na medição não é contado.';
  return { texto, limites, naoLido: naoLido.length ? `Não deu para ler: ${naoLido.join(', ')}.` : null };
}
