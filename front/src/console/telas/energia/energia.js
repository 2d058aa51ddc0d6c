// Texts and figures of the power screen: the product plan, the calibration, game power, hidden limits
// and the diagnosis. Everything returned here is plain text for the page to set as text.
import { limparNome } from '../../lib/nomes.js';
import { conhecido, numeroBr, pctComSinal, plural, TRACO } from '../../lib/numeros.js';

// ---- product plan ----
const STATUS = {
  Aplicado: ['aplicado', 'ok'],
  JaEstavaBom: ['já estava bom', 'neutro'],
  NaoSuportado: ['não existe neste PC', 'neutro'],
  FalhouAoAplicar: ['falhou', 'perigo'],
  FalhouNaVerificacao: ['o Windows não guardou', 'perigo'],
  Mudaria: ['vai mudar', 'atencao'],
  Pulado: ['não se aplica aqui', 'neutro'],
};

export function palavraDoStatus(status) {
  const s = STATUS[status];
  return s ? { texto: s[0], tom: s[1] } : { texto: String(status ?? ''), tom: 'neutro' };
}

export const NAO_EXISTE =
  'Um plano à parte, só para jogo. O seu plano continua guardado e volta com um toque.';

// A null check means it is still being read.
export function linhaDoPlano(vistoria) {
  if (vistoria === null || vistoria === undefined) return 'Conferindo…';
  switch (vistoria.estado) {
    case 'Integro':
      return 'Ativo e do jeito que o QUELMO deixou.';
    case 'NaoExiste':
      return NAO_EXISTE;
    case 'DesativadoPorFora':
      return 'Outro programa (driver, utilitário do fabricante) trocou o plano ativo sem avisar.';
    case 'Desviado': {
      const nomes = Array.isArray(vistoria.ajustes) ? vistoria.ajustes.map(String) : [];
      return `Alguém mexeu em ${plural(nomes.length, 'ajuste', 'ajustes')} do plano: ${nomes.join(', ')}.`;
    }
    default:
      return 'Não consegui conferir o plano agora.';
  }
}

// Which buttons the plan offers: "desfazer", "reparar" or "aplicar" (also while reading).
export function botoesDoPlano(vistoria) {
  const e = vistoria?.estado;
  if (e === 'Integro') return 'desfazer';
  if (e === 'DesativadoPorFora' || e === 'Desviado') return 'reparar';
  return 'aplicar';
}

export const PLANO_DESFEITO = 'Pronto: o seu plano de energia voltou a ser o ativo.';

// A simulation sets no success line.
export function sucessoDoRelatorio(r) {
  if (!r || r.simulacao) return null;
  if (r.desfecho === 'Sucesso')
    return `Plano QUELMO ativo: ${plural(r.aplicados ?? 0, 'ajuste aplicado', 'ajustes aplicados')}, ${plural(r.ja_estavam_bons ?? 0, 'já estava bom', 'já estavam bons')}.`;
  if (r.desfecho === 'EmParte')
    return `Plano ativo, mas ${plural(r.falhas ?? 0, 'ajuste não foi aceito', 'ajustes não foram aceitos')} pelo Windows. Veja a lista.`;
  return 'O Windows não aceitou o plano. Veja a lista e o diagnóstico abaixo.';
}

const ajustesDe = (r) => (Array.isArray(r?.ajustes) ? r.ajustes : []);

export function contasDoRelatorio(r) {
  if (r?.simulacao) return [{ texto: plural(ajustesDe(r).filter((a) => a?.status === 'Mudaria').length, 'vai mudar', 'vão mudar'), perigo: false }];
  const contas = [
    { texto: plural(r?.aplicados ?? 0, 'aplicado', 'aplicados'), perigo: false },
    { texto: plural(r?.ja_estavam_bons ?? 0, 'já estava bom', 'já estavam bons'), perigo: false },
    { texto: plural(r?.nao_suportados ?? 0, 'não existe neste PC', 'não existem neste PC'), perigo: false },
  ];
  if ((r?.falhas ?? 0) > 0) contas.push({ texto: plural(r.falhas, 'falhou', 'falharam'), perigo: true });
  return contas;
}

// The answer carries each setting's raw Windows index; the table says what it means, by the setting.
const porcento = (v) => `${v}%`;
const tempo = (s) => (s === 0 ? 'nunca' : s % 60 === 0 ? `${numeroBr(s / 60, 0)} min` : `${numeroBr(s, 0)} s`);
const nomes = (lista) => (v) => lista[v] ?? String(v);
const SIGNIFICADOS = {
  'Estado mínimo do processador': porcento,
  'Preferência entre energia e desempenho (EPP)': (v) => (v === 0 ? '0% (desempenho total)' : `${v}%`),
  'Estado máximo do processador': porcento,
  'Estacionamento de núcleos': porcento,
  'Modo de aumento de desempenho (boost)': nomes([
    'desligado', 'ligado', 'agressivo', 'eficiente', 'eficiente e agressivo', 'agressivo garantido', 'eficiente e agressivo garantido',
  ]),
  'Economia de energia do PCI Express (ASPM)': nomes(['desligada', 'moderada', 'máxima']),
  'Desligar o disco rígido por inatividade': tempo,
  'Suspensão seletiva do USB': nomes(['desligada', 'ligada']),
  'Preferência de placa de vídeo do Windows': nomes(['o aplicativo escolhe', 'placa mais econômica']),
  'Economia de energia do adaptador sem fio': nomes(['desempenho máximo', 'economia baixa', 'economia média', 'economia máxima']),
  'Não ociosar durante multimídia': nomes(['deixa dormir', 'não deixa dormir', 'modo ausente']),
  'Suspender o computador por inatividade': tempo,
};

export function valorDoAjusteDoPlano(nome, v) {
  if (v === null || v === undefined || v === '') return TRACO;
  const ler = SIGNIFICADOS[nome];
  return ler && conhecido(v) ? ler(v) : String(v);
}

// The rows worth showing, in the answer's order, with the plugged-in values.
export function linhasDoRelatorio(r) {
  return ajustesDe(r)
    .filter((a) => a?.status !== 'JaEstavaBom' && a?.status !== 'Pulado')
    .map((a) => ({
      nome: String(a.nome ?? ''),
      porque: a.porque ? String(a.porque) : null,
      antes: valorDoAjusteDoPlano(a.nome, a.ac_antes),
      depois: valorDoAjusteDoPlano(a.nome, r.simulacao ? a.ac_alvo : (a.ac_depois ?? a.ac_alvo)),
      status: palavraDoStatus(a.status),
    }));
}

// ---- game power ----
// Without a sentence the program found nothing the game would change in the active plan.
export function textoDaEnergiaDeJogo(estado) {
  if (!estado) return 'Lendo…';
  return estado.o_que_muda ? String(estado.o_que_muda) : 'Nada a mudar no plano ativo durante o jogo.';
}

// ---- hidden limits ----
export const SEM_TETOS =
  'Nenhum limite de FPS escondido no driver, no RivaTuner ou na configuração dos jogos que eu sei ler.';

export function textoDoTeto(t) {
  const fps = t?.fps ?? '';
  const jogo = t?.jogo ?? '';
  switch (t?.tipo) {
    case 'LimiteGlobalNvidia':
      return `O painel da NVIDIA limita todos os jogos a ${fps} FPS.`;
    case 'VsyncForcadoNvidia':
      return 'O painel da NVIDIA força a sincronia vertical: o FPS fica preso aos Hz do monitor.';
    case 'Rtss':
      return 'O RivaTuner (RTSS) está aberto e pode estar limitando o FPS.';
    case 'LimiteNoJogo':
      return `${jogo} está limitado a ${fps} FPS na configuração dele.`;
    case 'VsyncNoJogo':
      return `${jogo} está com sincronia vertical ligada na configuração dele.`;
    case 'RobloxLimitado':
      return `O Roblox está preso em ${t?.fps ?? 60} FPS (o padrão de fábrica), abaixo do seu monitor.`;
    default:
      return String(t?.tipo ?? '');
  }
}

// A list after its lead, closed by one full stop even when the last item brings its own.
function listaComPonto(inicio, itens) {
  const l = Array.isArray(itens) ? itens.map(String) : [];
  return l.length ? inicio + l.join('; ').replace(/\.$/, '') + '.' : null;
}

export function linhaDasLacunas(lacunas) {
  return listaComPonto('Não consegui ler: ', lacunas);
}

// ---- calibration ----
export const LEAD_DA_CALIBRACAO =
  'O QUELMO testa de 4 a 8 combinações de energia no seu processador, mede cada uma e fica com a que der mais FPS e melhor 1% pior, sem esquentar à toa. Leva de 2 a 5 minutos. Com um jogo aberto, mede com ele (fique na mesma cena); sem jogo, deixe o PC parado. No fim, o seu plano volta: o vencedor só entra se você aplicar.';
export const CALIBRAR_PRECISA_DE_ADMIN =
  'A calibração troca o plano de energia: precisa do QUELMO aberto como administrador.';
export const PROGRESSO_INICIAL = 3;

export { progressoDoPasso as progressoDaCalibracao } from '../../lib/progresso.js';

export function vereditoDaCalibracao(r) {
  const tom = r?.pode_aplicar ? 'ok' : 'neutro';
  let texto;
  if (r?.fica_o_atual) texto = 'O plano que você já usa é o melhor neste PC. Nada a trocar.';
  else if (r?.vencedor && r.pode_aplicar)
    texto = `Ganhou: ${r.vencedor} (confiança de ${Math.round(conhecido(r.confianca_pct) ? r.confianca_pct : 0)}%).`;
  else if (r?.vencedor) texto = `Ganhou: ${r.vencedor}.`;
  else texto = 'Nenhuma combinação ganhou do padrão do Windows com folga. Fica o padrão.';
  return { texto, tom };
}

export const MEDIU_SEM_JOGO = 'Medido sem jogo. Para a palavra final, calibre com o jogo aberto.';

// A change of a figure; for P99 lower is better.
export function figuraDeGanho(v, menorEMelhor = false) {
  if (!conhecido(v)) return { texto: TRACO, tom: 'neutro' };
  const melhorou = menorEMelhor ? v < 0 : v > 0;
  return { texto: pctComSinal(v), tom: Math.abs(v) < 0.5 ? 'neutro' : melhorou ? 'ok' : 'atencao' };
}

export function ganhosDaCalibracao(r) {
  if (!r?.vencedor || r.fica_o_atual) return null;
  return {
    figuras: [
      { rotulo: 'FPS', ...figuraDeGanho(r.fps_pct) },
      { rotulo: '1% pior', ...figuraDeGanho(r.low_1_pct) },
      { rotulo: 'pior quadro (P99)', ...figuraDeGanho(r.p99_pct, true) },
    ],
    temperatura: textoDaTemperatura(r.temperatura_delta_c),
  };
}

export function textoDaTemperatura(v) {
  if (!conhecido(v)) return null;
  return (v > 0 ? '+' : '') + numeroBr(v, 1) + ' °C';
}

// A missing score draws a full bar and reads 0.
export function barraDoCandidato(c) {
  const nota = conhecido(c?.nota) ? c.nota : null;
  const largura = nota === null ? 100 : Math.round(Math.max(4, Math.min(100, (nota - 80) * 2.5)));
  return { rotulo: String(c?.rotulo ?? ''), largura, nota: numeroBr(nota ?? 0, 1), vencedor: !!c?.vencedor };
}

// ---- diagnosis ----
export function linhasDoDiagnostico(d) {
  const sim = (v, tomNao) => (v ? { valor: 'sim', tom: 'ok' } : { valor: 'não', tom: tomNao });
  const suportados = d?.ajustes_suportados ?? 0;
  const totais = d?.ajustes_totais ?? 0;
  return [
    { nome: 'QUELMO como administrador', ...sim(!!d?.elevado, 'atencao') },
    { nome: 'O Windows responde sobre energia', ...sim(!!d?.powercfg_responde, 'perigo') },
    { nome: 'Ajustes que este PC tem', valor: `${suportados} de ${totais}`, tom: suportados === totais ? 'ok' : 'neutro' },
    { nome: 'Processador', valor: (limparNome(d?.maquina?.cpu) ?? '') + (d?.maquina?.notebook ? ' · notebook' : ''), tom: 'neutro' },
  ];
}

export function linhaDosAusentes(ausentes) {
  return listaComPonto('Não existem aqui: ', ausentes);
}

// ---- reads ----
// One read in flight: a read asked meanwhile runs once after it, and an answer that started before
// the last action began or ended is dropped, so an old state never lands after a switch.
export function criarLeitor(ler, aplicar) {
  let voando = false;
  let deNovo = false;
  let acoes = 0;
  async function pedir() {
    if (voando) {
      deNovo = true;
      return;
    }
    voando = true;
    try {
      do {
        deNovo = false;
        const marca = acoes;
        const r = await ler();
        if (marca === acoes && !deNovo) aplicar(r);
      } while (deNovo);
    } finally {
      voando = false;
    }
  }
  return { pedir, acao: () => acoes++ };
}
