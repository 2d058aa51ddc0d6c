// Texts of the three per-game cards: Turbo, similar PCs and what changed.
import { dataCurta, dataEHora } from '../../lib/datas.js';
import { limparNome } from '../../lib/nomes.js';
import { conhecido, numeroBr, numeroBrAte, plural, TRACO } from '../../lib/numeros.js';

const int = (v) => numeroBr(v, 0);

const LIMITES = { Placa: 'a placa de vídeo', Processador: 'o processador', Memoria: 'a memória' };
const SELOS = {
  Ganhou: ['Provado: ganhou', 'ok'],
  Piorou: ['Reprovado: não liga mais', 'perigo'],
  Indistinguivel: ['Prova sem diferença', 'atencao'],
  SemComparacaoJusta: ['Prova sem comparação justa', 'atencao'],
};

export const SEM_RECEITA = 'Ainda sem receita: com o jogo aberto, o Turbo mede 10 s, descobre quem segura o FPS e guarda aqui.';
export const RECEITA_DA_OUTRA_ESCOLHA = 'A receita era da outra escolha: o próximo Turbo mede este jogo de novo.';
export const NOTA_DA_RECEITA =
  'No próximo "Jogar", o Turbo liga esta receita sozinho. Para medir de novo, abra o jogo e use o Turbo.';

export const seloDaReceita = (receita) => seloDaProva(receita?.perfil?.prova);

export function seloDaProva(prova) {
  const [texto, tom] = SELOS[prova] ?? ['ainda sem prova', null];
  return { texto, tom, estimado: !SELOS[prova] };
}

export function textoDoAtraso(menor, competitivo) {
  if (!menor) return 'Pode ligar a geração de quadros quando o jogo estiver abaixo do monitor.';
  return competitivo ? 'Sem geração de quadros: jogo competitivo, cada milissegundo conta.' : 'Sem geração de quadros.';
}

// The answer keeps what was measured and proved beside the recipe, inside `perfil`.
export function resumoDaReceita(receita) {
  const perfil = receita?.perfil ?? {};
  const r = perfil.receita ?? {};
  let resto = '';
  if (conhecido(perfil.fps_antes)) resto += ` · ${int(perfil.fps_antes)} FPS antes`;
  if (conhecido(perfil.medido_em)) resto += ` · medido em ${dataCurta(perfil.medido_em)}`;
  const pilulas = [];
  if (conhecido(r.escala)) pilulas.push(`Escala ${numeroBrAte(r.escala, 2)}`);
  if (r.multiplicador === 0) pilulas.push('Frame Boost Auto');
  else if (conhecido(r.multiplicador) && r.multiplicador !== 1) pilulas.push(`Frame Boost ${numeroBrAte(r.multiplicador, 1)}×`);
  if (r.energia) pilulas.push('Energia de jogo');
  if (r.memoria) pilulas.push('Memória livre para o jogo');
  return { limite: LIMITES[r.gargalo] ?? 'o jogo', resto, pilulas, explicacao: r.explicacao ? String(r.explicacao) : null };
}

export function rotuloDaReceitaDaComunidade(texto) {
  const s = String(texto ?? '');
  const i = s.indexOf(':');
  if (i < 0) return s;
  const tipo = s.slice(0, i);
  const resto = s.slice(i + 1);
  if (tipo === 'energia') return `Plano de energia "${resto}"`;
  if (tipo === 'turbo') return `Receita do Turbo "${resto}"`;
  return s;
}

export function ganhoDaComunidade(v) {
  if (!conhecido(v)) return TRACO;
  return (v > 0 ? '+' : '') + numeroBr(v, 1) + '%';
}

export function cartaoParecidos(r) {
  const receitas = Array.isArray(r?.receitas) ? r.receitas : [];
  if (!receitas.length)
    return { vazio: `Ainda poucos PCs com ${limparNome(r?.processador) ?? ''} e ${r?.placa ?? ''} mediram este jogo (precisa de ${int(r?.minimo)}).` };
  return {
    pcs: `${limparNome(r.processador) ?? ''} · ${r.placa ?? ''}`,
    receitas: receitas.slice(0, 3).map((x) => ({
      rotulo: rotuloDaReceitaDaComunidade(x?.receita),
      ganho: ganhoDaComunidade(x?.ganho_low_pct),
      resto: `no 1% pior · ${int(x?.pcs)} PCs`,
    })),
  };
}

// The history names a game by its process ("cs2.exe") and the games screen by its title: the
// catalogue's executables for that title count as the same game; an executable ending in "_" names every
// build of the game ("fivem_" is FiveM_GTAProcess.exe and FiveM_b2944_GTAProcess.exe).
export function entradaDoJogo(lista, jogo, catalogo = []) {
  const minusculo = (t) => String(t ?? '').toLocaleLowerCase('pt-BR');
  const alvos = [minusculo(jogo)];
  for (const c of Array.isArray(catalogo) ? catalogo : [])
    if (minusculo(c?.nome) === minusculo(jogo)) for (const e of Array.isArray(c?.executaveis) ? c.executaveis : []) alvos.push(minusculo(e));
  const casa = (nome) => alvos.some((a) => (a.endsWith('_') ? nome.startsWith(a) : nome === a));
  return (Array.isArray(lista) ? lista : []).find((e) => casa(minusculo(e?.jogo))) ?? null;
}

const RESUMOS = { Caiu: '· caiu', NaoCaiu: '· não caiu', PoucasPartidas: '· poucas partidas' };

export function vereditoDaLinhaDoTempo(j) {
  if (j?.estado === 'Caiu') {
    const q = j.queda ?? {};
    const m = q.mudou ?? {};
    const quando =
      m.tipo === 'Driver'
        ? `antes e depois da troca de driver de vídeo (${m.de ?? ''} → ${m.para ?? ''})`
        : m.tipo === 'Windows'
          ? `antes e depois da troca de Windows (${m.de ?? ''} → ${m.para ?? ''})`
          : 'nas últimas partidas contra as anteriores';
    return {
      caiu: true,
      texto: `O FPS médio caiu ${int(q.queda_pct)}%, de ${int(q.fps_antes)} para ${int(q.fps_depois)}, ${quando}: ${int(q.partidas_antes)} partidas antes, ${int(q.partidas_depois)} depois.`,
    };
  }
  if (j?.estado === 'NaoCaiu')
    return { caiu: false, texto: 'O FPS médio das últimas partidas não caiu além da margem de erro. O 1% pior não entra nesta conta.' };
  const n = j?.comparaveis ?? 0;
  return {
    caiu: false,
    texto: `${plural(n, 'partida comparável', 'partidas comparáveis')} de ${int(j?.precisa)} necessárias: ainda não dá para dizer se caiu. Partidas com gerador de quadros não contam.`,
  };
}

const CAMPOS = { Driver: 'Driver de vídeo', Windows: 'Windows', Placa: 'Placa de vídeo', Bios: 'BIOS', QUELMO: 'Versão do QUELMO' };

// One milestone: its date and pieces {texto, forte}.
export function marcoDaLinhaDoTempo(m) {
  const quando = dataEHora(m?.quando);
  if (m?.tipo === 'Partida') {
    let s = `Partida: ${int(m.fps)} FPS, 1% pior ${int(m.low_1pct)}`;
    if (m.fonte !== 'PresentMon') s += ' · canal antigo';
    if (m.comparavel === false) s += ' · com gerador de quadros, fora da comparação';
    return { quando, pedacos: [{ texto: s }] };
  }
  if (m?.tipo === 'Troca') {
    const t = m.troca ?? {};
    return { quando, pedacos: [{ texto: `${CAMPOS[t.campo] ?? t.campo ?? ''}:`, forte: true }, { texto: ` ${t.de ?? ''} → ${t.para ?? ''}` }] };
  }
  return { quando, pedacos: [{ texto: 'QUELMO aplicou:', forte: true }, { texto: ` ${m?.nome ?? ''}` }] };
}

export const NOTA_DA_LINHA_DO_TEMPO = 'Das mudanças do QUELMO, só aparecem as que continuam aplicadas.';

export function linhaDoTempo(e) {
  const marcos = Array.isArray(e?.marcos) ? e.marcos : [];
  const mais = marcos.length - 15;
  const antes = e?.quelmo_antes_da_primeira ?? 0;
  return {
    resumo: `O que mudou neste jogo ${RESUMOS[e?.julgamento?.estado] ?? ''}`.trimEnd(),
    veredito: vereditoDaLinhaDoTempo(e?.julgamento),
    marcos: marcos.slice(0, 15).map(marcoDaLinhaDoTempo),
    mais: mais > 0 ? `E mais ${plural(mais, 'registro mais antigo', 'registros mais antigos')}.` : null,
    antes:
      antes > 0
        ? `${plural(antes, 'mudança do QUELMO já estava aplicada', 'mudanças do QUELMO já estavam aplicadas')} desde a primeira partida.`
        : null,
  };
}

// One read of the timeline per page load, shared by the cards mounting together; a failure is forgotten
// so the next card asks again.
export function criarLeituraCompartilhada(ler) {
  let pendente = null;
  return () => {
    if (!pendente) {
      pendente = Promise.resolve().then(ler);
      pendente.catch(() => (pendente = null));
    }
    return pendente;
  };
}
