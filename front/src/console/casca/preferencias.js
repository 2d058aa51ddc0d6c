// What the page keeps between starts and the root element's states it gives. Read twice: by the
// script that dresses the page's built markup before its first frame (primeiro_quadro.js), and by the
// shell's state when it takes over; one reading, so the two frames agree.
import { ler } from '../lib/armazenamento.js';
import { epocaDoDia, epocaPorId } from '../lib/epocas.js';
import { fundoPorId, imagemGuardadaValida, lerAjuste, lerFundo } from './fundos.js';
import { saudacaoDaHora } from './inicio.js';

export const CHAVE_DO_TEMA = 'quelmo.tema';
export const CHAVE_DAS_BOAS_VINDAS = 'quelmo.boas-vindas';
export const CHAVE_DAS_EPOCAS = 'quelmo.epoca';
export const CHAVE_DA_IA = 'quelmo.ia';
export const CHAVE_DO_FUNDO = 'quelmo.fundo';
export const CHAVE_DA_IMAGEM = 'quelmo.fundo.imagem';
export const CHAVE_DO_AJUSTE = 'quelmo.fundo.ajuste';

function parametrosDaPagina() {
  try {
    return new URLSearchParams(globalThis.location?.search ?? '');
  } catch {
    return new URLSearchParams();
  }
}

// A first start, or the page asked for it with "?boasvindas".
export function abreComApresentacao() {
  return ler(CHAVE_DAS_BOAS_VINDAS) !== 'vista' || parametrosDaPagina().has('boasvindas');
}

export function preferenciasGuardadas() {
  const imagem = ler(CHAVE_DA_IMAGEM);
  const fundoImagem = imagemGuardadaValida(imagem) ? imagem : null;
  return {
    tema: ler(CHAVE_DO_TEMA) === 'claro' ? 'claro' : 'escuro',
    epocasLigadas: ler(CHAVE_DAS_EPOCAS) !== 'desligada',
    fundoImagem,
    fundo: lerFundo(ler(CHAVE_DO_FUNDO), fundoImagem),
    fundoAjuste: lerAjuste(ler(CHAVE_DO_AJUSTE)),
  };
}

// A known id in "?temporada" forces that season whatever the date.
export function epocaDaPagina(ligadas, data) {
  if (!ligadas) return null;
  return epocaPorId(parametrosDaPagina().get('temporada') ?? '') ?? epocaDoDia(data);
}

export const saudacaoDaBarra = (epoca) => epoca?.saudacao ?? 'Bem-vindo de volta';
export const saudacaoDoInicio = (epoca, data) => epoca?.saudacao ?? saudacaoDaHora(data);

// The page-wide states the global sheet styles, on the root element. `velada`: the tour covers the
// console; `moldura`: the window has a frame of its own, whose title bar holds the window's buttons.
export function marcarRaiz(r, { modoJogo = false, tema, fundo, epoca, velada = false, moldura = false }) {
  r.classList.toggle('jogo-aberto', modoJogo);
  r.dataset.tema = tema === 'claro' ? 'dia' : 'noite';
  r.classList.toggle('janela-transparente', fundo === 'area');
  r.classList.toggle('fundo-limpo', fundo === 'limpo');
  r.classList.toggle('fundo-papel', ['cena', 'foto'].includes(fundoPorId(fundo).tipo));
  r.classList.toggle('console-velado', velada);
  r.classList.toggle('moldura-propria', moldura);
  if (epoca) r.dataset.epoca = epoca.id;
  else delete r.dataset.epoca;
}
