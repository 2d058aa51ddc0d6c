// Page logic of the FiveM, graphics-profile and Counter-Strike 2 cards.
import { dataEHora } from '../../lib/datas.js';
import { plural } from '../../lib/numeros.js';

export const PERFIS = [
  { id: 'competitivo', titulo: 'Competitivo', resumo: 'O máximo de FPS: corta o que custa caro e quase não se vê.' },
  { id: 'equilibrado', titulo: 'Equilibrado', resumo: 'Tira o que pesa muito e mantém a cara do jogo.' },
  { id: 'sem_teto', titulo: 'Sem teto', resumo: 'Só tira os limites (FPS travado, sincronia vertical), sem mexer na imagem.' },
];

export const AVISO_FIVEM_ABERTO = 'Feche o FiveM para limpar: com ele aberto os arquivos estão em uso.';

// What sits at the right of a cache folder's row.
export function acaoDaPasta(pasta) {
  if (!pasta?.cleanable) return 'protegido';
  return (pasta.bytes ?? 0) > 0 ? 'limpar' : null;
}

export function perguntaDeApagar(pasta) {
  return `Apagar ${pasta?.name ?? ''} (${pasta?.formatted ?? ''})? ${pasta?.tradeoff ?? ''}`;
}

export function linhaDosCrashes(resposta) {
  const n = Array.isArray(resposta?.crashes) ? resposta.crashes.length : 0;
  if (!n) return 'Nenhum relatório de crash do FiveM neste PC.';
  return `${plural(n, 'relatório', 'relatórios')}: ${resposta.antes_do_quelmo ?? 0} antes do QUELMO e ${resposta.depois_do_quelmo ?? 0} depois.`;
}

const conhecido = (v) => v !== null && v !== undefined && v !== '';

// The two lines of one crash report.
export function linhasDoCrash(c) {
  const titulo = dataEHora(c?.quando ?? 0) + (conhecido(c?.minutos_de_jogo) ? ` · ${c.minutos_de_jogo} min de jogo` : '');
  let detalhe = conhecido(c?.erro) ? String(c.erro) : 'erro não registrado';
  if (conhecido(c?.hash)) detalhe += ` · ${c.hash}`;
  if (conhecido(c?.memoria_pct)) detalhe += ` · memória a ${c.memoria_pct}%`;
  if (conhecido(c?.veiculo)) detalhe += ` · veículo ${c.veiculo}`;
  return { titulo, detalhe };
}

export function textoDoAplicado(textos) {
  const t = Array.isArray(textos) ? textos : [];
  if (!t.length) return 'Nada a mudar: o arquivo já estava assim.';
  return `Aplicado: ${t.join('; ')}. Vale ao abrir o jogo de novo; desfaz pelo Histórico.`;
}

// One heavy setting of the graphics file: the bold part names it as the player reads it (the file's
// key only when the answer has no name), then where the game's menu lowers it and what it costs.
export function linhaDoCaro(c) {
  const nome = typeof c?.nome === 'string' && c.nome.trim() ? c.nome : String(c?.chave ?? '');
  return { destaque: `${nome}: ${c?.valor ?? ''}`, resto: ` (${c?.onde ?? ''}): ${c?.ganho ?? ''}` };
}

export function linhaDaPrevia(linha) {
  const [ajuste, atual, novo, motivo] = Array.isArray(linha) ? linha : [];
  return `${ajuste ?? ''}: ${atual ?? ''} → ${novo ?? ''}` + (motivo ? ` · ${motivo}` : '');
}

const MOMENTOS = {
  menu: 'No menu',
  pausa: 'Aquecimento, intervalo ou começo de rodada',
  jogando: 'Rodada valendo, você vivo',
  assistindo: 'Morto ou assistindo',
};

// The Counter-Strike 2 status line, or null when the integration is off.
export function linhaDoCs2(painel, ligouAqui) {
  if (!painel?.ligado) return null;
  const e = painel.estado;
  if (!e) {
    return {
      tom: 'neutro',
      texto: ligouAqui ? 'Ligada. Feche e abra o CS2 para valer.' : 'Ligada. Esperando o CS2 abrir.',
    };
  }
  let texto = MOMENTOS[e.momento] ?? String(e.momento ?? '');
  // The map as the game's menus name it; its file name only from an answer without one.
  const mapa = e.mapa_nome || e.mapa;
  if (mapa) texto += ` · ${mapa}`;
  if (typeof e.rodada === 'number' && e.rodada > 0) texto += ` · rodada ${e.rodada}`;
  return { tom: e.momento === 'jogando' ? 'ok' : 'neutro', texto };
}
