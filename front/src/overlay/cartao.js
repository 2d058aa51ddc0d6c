// The FPS card's logic: the 1% low drop alert and the lines of the card, kept apart from the page
// so the rules are tested without a window.
import { numeroBr } from '../console/lib/numeros.js';

const HISTORICO = 60;
const MINIMO_PARA_JULGAR = 20;
const FATOR_LIGA = 0.75;
const FATOR_DESLIGA = 0.85;
const SEGUIDAS_PARA_ACENDER = 2;
const MINIMO_ACESO_MS = 3000;

export function novoAlerta() {
  return { historico: [], abaixo: 0, aceso: false, acesoEm: 0 };
}

// The upper middle value for an even count.
export function mediana(valores) {
  const ordem = [...valores].sort((a, b) => a - b);
  return ordem[Math.floor(ordem.length / 2)];
}

export function atualizarAlerta(a, v, t) {
  if (typeof v !== 'number' || !Number.isFinite(v) || !(v > 0)) return a.aceso;
  if (a.historico.length >= MINIMO_PARA_JULGAR) {
    const m = mediana(a.historico);
    if (v < FATOR_LIGA * m) {
      a.abaixo += 1;
      if (a.abaixo >= SEGUIDAS_PARA_ACENDER && !a.aceso) {
        a.aceso = true;
        a.acesoEm = t;
      }
    } else {
      a.abaixo = 0;
      if (a.aceso && v >= FATOR_DESLIGA * m && t - a.acesoEm >= MINIMO_ACESO_MS) a.aceso = false;
    }
  }
  // A drop never pulls its own baseline down.
  if (!a.aceso) {
    a.historico.push(v);
    if (a.historico.length > HISTORICO) a.historico.shift();
  }
  return a.aceso;
}

const presente = (v) => v !== undefined && v !== null;
const texto = (v) => (typeof v === 'string' ? v : presente(v) ? String(v) : null);

// What the card shows for one reading: plain texts only, which the page sets as text.
// Lines: {tipo: 'nota', texto} or {tipo: 'mini', rotulo, forte, depois}.
export function linhasDoCartao(leitura, aceso) {
  const l = leitura && typeof leitura === 'object' ? leitura : {};
  const detalhado = l.modo === 'Detalhado';
  const fps = numeroBr(l.fps, 0);
  if (!detalhado) return { compacto: true, fps, unidade: 'fps', boost: null, linhas: [] };
  const unidade = l.rotulo === 'FPS' ? 'FPS' : 'FPS NA TELA';
  // A multiplier of 0 is Frame Boost off: no tag and the plain figures.
  const comBoost = presente(l.boost) && l.boost !== 0;
  const boost = comBoost ? `${numeroBr(l.boost, 0)}×` : null;
  const nota = texto(l.nota);
  const escala = texto(l.escala);
  let linhas;
  if (nota !== null && !presente(l.fps)) linhas = [{ tipo: 'nota', texto: nota }];
  else if (comBoost || escala !== null) {
    linhas = [];
    if (presente(l.na_tela) && l.na_tela !== 0) linhas.push({ tipo: 'mini', rotulo: 'tela', forte: numeroBr(l.na_tela, 0), depois: '' });
    linhas.push(escala !== null ? { tipo: 'mini', rotulo: 'escala', forte: escala, depois: '' } : { tipo: 'mini', rotulo: 'Frame Boost do QUELMO', forte: null, depois: '' });
  } else
    linhas = [
      { tipo: 'mini', rotulo: '1% pior', forte: numeroBr(l.low_1pct, 0), depois: aceso ? ' · caiu' : '' },
      { tipo: 'mini', rotulo: 'quadro', forte: numeroBr(l.quadro_ms, 1), depois: ' ms' },
    ];
  return { compacto: false, fps, unidade, boost, linhas };
}
