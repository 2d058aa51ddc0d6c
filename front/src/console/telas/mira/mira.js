// The crosshair screen's rules kept apart from the page: the push debounce, the stored record, texts.
import { ler, gravar } from '../../lib/armazenamento.js';
import { numeroBr, numeroBrAte } from '../../lib/numeros.js';
import { cmPorVolta, sensibilidadeValorant } from '../../../mira/mira.js';

export const ESPERA_DO_ENVIO_MS = 120;
export const CHAVE_DO_RECORDE = 'quelmo-recorde-tracking';

export const CONTROLES = [
  { id: 'tamanho', rotulo: 'Tamanho', min: 2, max: 30, passo: 1 },
  { id: 'espessura', rotulo: 'Espessura', min: 1, max: 6, passo: 1 },
  { id: 'abertura', rotulo: 'Abertura do centro', min: 0, max: 14, passo: 1 },
  { id: 'opacidade', rotulo: 'Opacidade', min: 0.2, max: 1, passo: 0.05 },
];

export function valorDoControle(id, v) {
  return id === 'opacidade' ? `${Math.round(Number(v) * 100)}%` : String(v);
}

// One push per pause: each change restarts the wait. `enviarJa` sends a pending push at once (leaving
// the screen), so the window never keeps an older crosshair than the one saved.
export function criarEnvio(enviar, espera = ESPERA_DO_ENVIO_MS) {
  let timer = null;
  let pendente = null;
  const disparar = () => {
    timer = null;
    const m = pendente;
    pendente = null;
    if (m) enviar(m);
  };
  return {
    agendar(mira) {
      pendente = mira;
      clearTimeout(timer);
      timer = setTimeout(disparar, espera);
    },
    enviarJa() {
      clearTimeout(timer);
      if (pendente) disparar();
    },
  };
}

// A record that is not a finite number counts as 0.
export function lerRecorde() {
  const v = Number.parseFloat(ler(CHAVE_DO_RECORDE) ?? '');
  return Number.isFinite(v) && v > 0 ? v : 0;
}

export function guardarRecorde(v) {
  gravar(CHAVE_DO_RECORDE, String(v));
}

export function textoDosCm(sensibilidade, dpi) {
  const cm = cmPorVolta(Number(sensibilidade), Number(dpi));
  return cm === null ? '—' : numeroBr(cm, 1);
}

// The sensitivity field reads as a Brazilian writes it ("1,2") and takes a comma or a dot; a text that
// is not a sensitivity of at least 0,05 leaves the last one in place (null).
export const SENSIBILIDADE_MINIMA = 0.05;
export const textoDaSensibilidade = (v) => numeroBrAte(v, 3);
export function lerSensibilidade(texto) {
  const t = String(texto ?? '').trim().replace(',', '.');
  if (!/^(\d+(\.\d*)?|\.\d+)$/.test(t)) return null;
  const v = Number(t);
  return v >= SENSIBILIDADE_MINIMA ? v : null;
}

export function textoDoValorant(sensibilidade) {
  return numeroBr(sensibilidadeValorant(Number(sensibilidade)), 3);
}

export const PREFIXO_DE_CONFIRMAR = 'CONFIRMAR:';

export function recadoDoLigar(erro) {
  const t = String(erro);
  if (t.startsWith(PREFIXO_DE_CONFIRMAR)) return { texto: t.slice(PREFIXO_DE_CONFIRMAR.length), tom: 'atencao', confirmar: true };
  return { texto: t, tom: 'atencao', confirmar: false };
}

export function linhaDoFov(f) {
  if (!f) return '';
  if (f.pendente) return 'Grava ' + (f.pedido === null || f.pedido === undefined ? 'a volta do de antes' : `a posição ${f.pedido}`) + ' quando o FiveM fechar.';
  if (f.atual === null || f.atual === undefined) return 'O FiveM ainda não gravou essa opção neste PC: abra o jogo uma vez.';
  return `No arquivo do FiveM agora: posição ${f.atual} de ${f.maximo}. A mesma opção do menu do jogo; servidor que fixa o FOV vence.`;
}

// What a press on "Gravar no FiveM" or "Devolver o de antes" did: the line under the slider changes by one
// digit only, too little to see that the press took.
export function recadoDoFov(acao, f) {
  if (!f) return null;
  if (f.pendente) return 'Guardado: o FiveM está aberto e regravaria o arquivo, então o QUELMO grava quando ele fechar.';
  if (acao === 'devolver') return 'Devolvido: o arquivo do FiveM voltou ao que era antes do QUELMO. Vale na próxima vez que o jogo abrir.';
  return `Gravado: posição ${f.atual} de ${f.maximo} no arquivo do FiveM. Vale na próxima vez que o jogo abrir.`;
}

export function posicaoDoFov(f, atual = 5) {
  if (typeof f?.pedido === 'number') return f.pedido;
  if (typeof f?.atual === 'number') return f.atual;
  return atual;
}
