// The network tests' texts: who uses the line, the loaded-line grade and tiles, the adapter test, the
// FiveM servers.
import { conhecido, numeroBr, TRACO } from '../../lib/numeros.js';

export const CHAVE_DOS_SERVIDORES = 'quelmo-servidores-fivem';

export const TOM_DA_CLASSE = { Boa: 'ok', Atencao: 'atencao', Ruim: 'perigo' };
export const TOM_DO_DESFECHO = { Ficou: 'ok', Voltou: 'neutro', PlacaNaoVoltou: 'atencao', Recusado: 'neutro', VoltaFalhou: 'atencao' };

export function linhaDoPrograma(p) {
  const n = (v) => numeroBr(conhecido(v) ? v : 0, 1);
  return { programa: String(p?.programa ?? ''), uso: `enviando ${n(p?.envio_mbps)} · baixando ${n(p?.recebe_mbps)} Mb/s` };
}

const NOTAS = [[5, 'A+', 'ok'], [30, 'A', 'ok'], [60, 'B', 'ok'], [200, 'C', 'atencao'], [400, 'D', 'perigo']];

// Null when neither loaded phase added a known ping.
export function notaDaFila(fila) {
  const a = [fila?.baixando?.a_mais_ms, fila?.enviando?.a_mais_ms].filter(conhecido);
  if (!a.length) return null;
  const pior = Math.max(...a);
  const [, nota, tom] = NOTAS.find(([limite]) => pior < limite) ?? [0, 'F', 'perigo'];
  return { nota, tom };
}

export function ladrilhosDaFila(fila) {
  return [['parado', 'Parado'], ['baixando', 'Baixando'], ['enviando', 'Enviando']].map(([id, nome]) => {
    const f = fila?.[id] ?? {};
    let linha = id === 'parado' ? 'sem carga' : 'não encheu a linha';
    if (conhecido(f.a_mais_ms)) linha = `+${Math.round(f.a_mais_ms)} ms · ${conhecido(f.mbps) ? `${Math.round(f.mbps)} Mb/s` : TRACO}`;
    if (f.perda_pct >= 1) linha += ` · ${Math.round(f.perda_pct)}% perda`;
    return {
      id,
      nome,
      tom: f.classe ? (TOM_DA_CLASSE[f.classe] ?? null) : null,
      ping: conhecido(f.ping_ms) ? `${Math.round(f.ping_ms)} ms` : TRACO,
      linha,
    };
  });
}

// Blank lines are kept: the native side decides which lines name a server.
export function entradasDoTexto(texto) {
  return String(texto ?? '').split(/\r?\n/);
}

export function linhaDoServidor(s) {
  let detalhe = s?.erro ? String(s.erro) : String(s?.endereco ?? '');
  if (!s?.erro && s?.por_proxy) detalhe += ' (pelo proxy do FiveM: o ping medido é o do proxy)';
  if (s?.falhas_pct >= 1) detalhe += ` · ${Math.round(s.falhas_pct)}% sem resposta`;
  return {
    nome: String(s?.nome ?? s?.entrada ?? ''),
    detalhe,
    ping: conhecido(s?.ping_ms) ? `${Math.round(s.ping_ms)} ms` : TRACO,
  };
}
