// The display screen's texts and rules: the meter, the verdict's tone, the countdown, the notices, VRR.

export const TOM_DO_RECADO = { ok: 'ok', erro: 'perigo', atencao: 'atencao' };

export const AVISO_DE_TROCA_PENDENTE =
  'Uma troca de taxa estava esperando confirmação. Se você não confirmar, ela volta sozinha em segundos.';

const temNumero = (v) => typeof v === 'number' && Number.isFinite(v);

export function tituloDoMonitor(m) {
  return m?.nome ? String(m.nome) : String(m?.dispositivo ?? '');
}

export function linhaDoModo(m) {
  const a = m?.atual;
  const modo = a ? `${a.largura}×${a.altura}` : 'resolução não lida';
  return modo + (m?.principal ? ' · principal' : '');
}

export function hzAgora(m) {
  return m?.atual && temNumero(m.atual.hz) ? String(m.atual.hz) : '—';
}

// Null when there is nothing to measure against.
export function medidor(m) {
  const hz = m?.atual?.hz;
  const maximo = m?.hz_maximo_aqui;
  if (!m?.atual || !temNumero(hz) || !temNumero(maximo) || maximo <= 0) return null;
  const fracao = Math.min(1, hz / maximo);
  return {
    largura: Math.max(3, fracao * 100),
    tom: fracao >= 0.99 ? 'ok' : 'atencao',
    dica: `${hz} de ${maximo} Hz`,
    marcas: ['0', `${hz} Hz em uso`, `${maximo} Hz`],
  };
}

export function tomDoVeredito(estado) {
  if (estado === 'NoMaximo') return 'ok';
  if (estado === 'ModosIlegiveis') return 'neutro';
  return 'atencao';
}

export function segundosDoPrazo(prazoMs) {
  return Math.max(0, Math.ceil((Number(prazoMs) || 0) / 1000));
}

// The seconds left counted from the deadline, never from ticks: a throttled timer cannot show more time
// than the native side gives.
export function segundosRestantes(prazoEm, agora) {
  return Math.max(0, Math.ceil((prazoEm - agora) / 1000));
}

export function textosDaConfirmacao(troca, segundos) {
  return {
    pergunta: `A imagem está boa em ${troca.hz_novo} Hz?`,
    linha: `Sem resposta, volta para ${troca.hz_anterior} Hz em ${segundos} s.`,
  };
}

export function recadoSemConfirmacao(troca) {
  return { tipo: 'atencao', texto: `Sem confirmação: a tela voltou para ${troca.hz_anterior} Hz.` };
}

export function recadoDoManter(r) {
  if (r?.estado === 'Mantida') return { tipo: 'ok', texto: `Pronto: ${r.hz} Hz. Para voltar, use o Histórico.` };
  return { tipo: 'atencao', texto: `A tela voltou para ${r?.hz} Hz.` };
}

export function recadoDoVoltar(r) {
  return { tipo: 'ok', texto: `Voltou para ${r?.hz} Hz.` };
}

const FRASES_DO_VRR = {
  Anunciado: 'faz taxa variável (FreeSync/G-Sync Compatible anunciado)',
  Provavel: 'provavelmente faz taxa variável (faixa larga no monitor)',
  NaoAnunciado: 'taxa fixa',
};

// Name and rest apart: the name goes in bold.
export function linhasDoVrr(lista) {
  return (Array.isArray(lista) ? lista : []).map((m, i) => {
    const faixa = temNumero(m?.min_hz) && temNumero(m?.max_hz) ? ` · ${m.min_hz}–${m.max_hz} Hz` : '';
    return {
      nome: m?.nome ? String(m.nome) : `Monitor ${i + 1}`,
      resto: `${faixa}: ${FRASES_DO_VRR[m?.vrr] ?? String(m?.vrr ?? '')}.`,
    };
  });
}

export function vrrTemAjuda(lista) {
  return (Array.isArray(lista) ? lista : []).some((m) => m?.vrr !== 'NaoAnunciado');
}
