// Texts of the disk check: the verdict, the four readings and the trailing lines.
import { numeroBrAte, TRACO, conhecido } from '../../lib/numeros.js';

export const DESCRICAO_DO_DISCO =
  'Usa a medição de quadros da última partida para ver se os trancos caem no instante em que o disco está ocupado. Vale mais numa partida andando pelo mapa: é andando que o jogo pede o que ainda não está na memória. Nada é alterado.';

const VEREDITOS = {
  SemMedicao: ['Falta medir', null],
  SemEngasgos: ['Partida lisa', 'ok'],
  NaoEODisco: ['Não é o disco', 'ok'],
  TrocaDeMemoria: ['É a memória', 'atencao'],
  AssetsDeMidiaLenta: ['É o disco', 'atencao'],
  OutraCoisaNoDisco: ['Outra coisa no disco', null],
};

export function vereditoDoDisco(v) {
  const [texto, tom] = VEREDITOS[v] ?? [String(v ?? ''), null];
  return { texto, tom };
}

const leitura = (v, unidade) => (conhecido(v) ? numeroBrAte(v, 1) + unidade : TRACO);

export function leiturasDoDisco(a) {
  return [
    ['Trancos por minuto', leitura(a?.engasgos_por_minuto, '')],
    ['Com o disco ocupado', leitura(a?.coincidencia_pct, '%')],
    ['Resposta do disco', leitura(a?.latencia_ms, ' ms')],
    ['Memória do sistema', leitura(a?.memoria_pct, '%')],
  ];
}

const lista = (v) => (Array.isArray(v) ? v.map(String) : v ? [String(v)] : []);

export function linhasFinaisDoDisco(r) {
  const linhas = [];
  if (r?.analise?.proximo_passo) linhas.push(String(r.analise.proximo_passo));
  if (r?.jogo) linhas.push(`O jogo que entrou na conta: ${r.jogo.jogo ?? ''}, em ${r.jogo.caminho ?? ''}.`);
  const falta = lista(r?.analise?.falta);
  if (falta.length) linhas.push(`Não entrou na conta, por falta de medida: ${falta.join('; ')}.`);
  const lacunas = lista(r?.lacunas);
  if (lacunas.length) linhas.push(`A leitura dos discos não conseguiu: ${lacunas.join('; ')}.`);
  return linhas;
}

export function textoDoBotaoDoDisco(lendo, temResposta) {
  return lendo ? 'Lendo os discos…' : temResposta ? 'Ler de novo' : 'Conferir';
}
