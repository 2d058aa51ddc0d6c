// Notices and the context line of each area's header, from what the shell has read.
import { numeroBr } from '../lib/numeros.js';

export function telaPrincipal(hardware) {
  const telas = Array.isArray(hardware?.telas) ? hardware.telas : [];
  return telas.find((t) => t?.principal) ?? telas[0] ?? null;
}

// The profile with each monitor's mode as the display reading (`tela_diagnostico`) has it now: the
// profile's is as old as the profile. A monitor the reading has no mode for keeps the one it had.
export function comOsModosLidos(hardware, lista) {
  const telas = Array.isArray(hardware?.telas) ? hardware.telas : null;
  if (!telas || !Array.isArray(lista)) return hardware;
  const chave = (d) => String(d ?? '').toLowerCase();
  const lidos = new Map(lista.filter((m) => m?.atual && Number.isFinite(m.atual.hz)).map((m) => [chave(m.dispositivo), m.atual]));
  let mudou = false;
  const novas = telas.map((t) => {
    const a = lidos.get(chave(t?.dispositivo));
    if (!a || (t.hz_atual === a.hz && t.largura === a.largura && t.altura === a.altura)) return t;
    mudou = true;
    return { ...t, hz_atual: a.hz, largura: a.largura, altura: a.altura };
  });
  return mudou ? { ...hardware, telas: novas } : hardware;
}

export function pctDaMemoria(carga) {
  const total = carga?.ram?.total_gb;
  const usada = carga?.ram?.used_gb;
  if (typeof total !== 'number' || typeof usada !== 'number' || !(total > 0)) return null;
  return (usada / total) * 100;
}

function primeiroParagrafo(t) {
  return String(t ?? '').split(/\n\s*\n/)[0];
}

export function calcularAvisos({ conta, hardware, carga, jogo }) {
  const avisos = [];
  if (conta?.conta?.estado === 'Diferente') {
    avisos.push({
      id: 'conta',
      titulo: 'O QUELMO está aberto por outra conta do Windows',
      detalhe: primeiroParagrafo(conta.explicacao),
      gravidade: 'serio',
    });
  }
  for (const t of Array.isArray(hardware?.telas) ? hardware.telas : []) {
    const atual = t?.hz_atual;
    const maximo = t?.hz_maximo;
    if (maximo > 0 && atual > 0 && maximo >= 1.2 * atual) {
      avisos.push({
        id: 'hz-' + t.dispositivo,
        titulo: 'Seu monitor está em ' + atual + ' Hz e aguenta ' + maximo,
        detalhe: t.nome + ': o Windows está mostrando menos quadros do que a tela consegue.',
        gravidade: 'serio',
      });
    }
  }
  const total = carga?.ram?.total_gb;
  const usada = carga?.ram?.used_gb;
  if (!jogo && total > 0 && typeof usada === 'number' && usada / total >= 0.85) {
    avisos.push({
      id: 'memoria',
      titulo: 'Só ' + numeroBr(Math.max(0, total - usada), 1) + ' GB de memória livre',
      detalhe: 'O jogo vai abrir disputando memória com o que já está aberto.',
      gravidade: 'atencao',
    });
  }
  return avisos;
}

// The Wi-Fi signal, when the connection reading has one.
export function sinalDoWifi(conexao) {
  const leitura = conexao?.ligacao?.leitura;
  if (!leitura || !['lida', 'lista_vazia'].includes(leitura.estado)) return null;
  const q = leitura.conexao?.qualidade;
  return typeof q === 'number' ? q : null;
}

export function contextoDaArea(area, s) {
  switch (area) {
    case 'tela': {
      const t = telaPrincipal(s.hardware);
      if (!t) return null;
      return t.hz_atual < t.hz_maximo
        ? { texto: 'Monitor em ' + t.hz_atual + ' Hz, aceita ' + t.hz_maximo, tom: 'atencao' }
        : { texto: 'Monitor no máximo dele: ' + t.hz_atual + ' Hz', tom: 'ok' };
    }
    case 'rede': {
      const tipo = s.conexao?.ligacao?.tipo;
      if (tipo === 'cabo') return { texto: 'Você está no cabo', tom: 'ok' };
      if (tipo !== 'wi_fi') return null;
      const sinal = sinalDoWifi(s.conexao);
      if (sinal === null) return { texto: 'Você está no Wi-Fi', tom: 'neutro' };
      return { texto: 'Wi-Fi com sinal de ' + Math.round(sinal) + '%', tom: sinal < 40 ? 'atencao' : 'neutro' };
    }
    case 'historico': {
      const n = s.mudancasAtivas;
      if (typeof n !== 'number') return null;
      if (n === 0) return { texto: 'Nada mudado neste PC ainda', tom: 'neutro' };
      return { texto: n + (n === 1 ? ' mudança' : ' mudanças') + ' no histórico, cada uma com desfazer', tom: 'neutro' };
    }
    case 'turbo':
      return s.jogo
        ? { texto: s.jogo.nome + ' aberto: o Turbo mede ele agora', tom: 'ok' }
        : { texto: 'Abra o jogo: o Turbo mede o jogo aberto', tom: 'neutro' };
    case 'jogos': {
      const n = Array.isArray(s.medidos) ? s.medidos.length : 0;
      if (n < 1) return null;
      return { texto: n + (n === 1 ? ' jogo' : ' jogos') + ' com partida medida', tom: 'neutro' };
    }
    case 'sistema': {
      const p = pctDaMemoria(s.carga);
      if (p === null) return null;
      return p >= 85
        ? { texto: 'Memória em ' + Math.round(p) + '%: veja quem está pesando', tom: 'atencao' }
        : { texto: 'Memória em ' + Math.round(p) + '%', tom: 'neutro' };
    }
    default:
      return null;
  }
}
