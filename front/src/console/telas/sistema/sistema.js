// The system screen's frame and its own five tabs: what each shows, worked out from the answers.
import { numeroBr, plural } from '../../lib/numeros.js';

export const ABAS = Object.freeze([
  { id: 'agora', rotulo: 'Agora' },
  { id: 'ajustes', rotulo: 'Ajustes' },
  { id: 'inicializacao', rotulo: 'Inicialização' },
  { id: 'limpeza', rotulo: 'Limpeza' },
  { id: 'aplicativos', rotulo: 'Aplicativos' },
  { id: 'restauracao', rotulo: 'Restauração' },
  { id: 'bios', rotulo: 'BIOS' },
  { id: 'avancado', rotulo: 'Avançado' },
]);

export function abaValida(id) {
  return ABAS.some((a) => a.id === id) ? id : 'ajustes';
}

// The list a tab reads when it opens; the embedded tabs read on their own.
const LISTA_DA_ABA = { ajustes: 'catalogo', inicializacao: 'inicializacao', limpeza: 'limpeza', restauracao: 'restauracao' };

export function listaDaAba(aba) {
  return LISTA_DA_ABA[aba] ?? null;
}

export const CATEGORIAS = Object.freeze([
  ['Gaming', 'Jogos'],
  ['System', 'Sistema'],
  ['Network', 'Rede'],
  ['Startup', 'Inicialização'],
  ['Privacy', 'Privacidade'],
]);

const ESTADOS = {
  Applied: ['Aplicado', 'ok'],
  AlreadyOptimal: ['Já está assim', 'neutro'],
  Available: ['Disponível', 'atencao'],
  Unavailable: ['Não se aplica aqui', 'neutro'],
  Unknown: ['Não deu para verificar', 'neutro'],
};

export function estadoDoItem(state) {
  const e = Object.hasOwn(ESTADOS, state) ? ESTADOS[state] : [String(state ?? ''), 'neutro'];
  return { texto: e[0], tom: e[1] };
}

const GANHOS = {
  Measurable: 'ganho medível',
  Situational: 'depende do PC',
  Responsiveness: 'resposta mais rápida',
  NoGain: 'não muda FPS',
};

export function rotuloDoGanho(g) {
  return Object.hasOwn(GANHOS, g) ? GANHOS[g] : String(g ?? '');
}

export const FILTROS_INICIAIS = Object.freeze({ soRecomendados: true, mostrarAvancados: false });

// An applied item always shows, so it can be undone whatever the filters say.
export function itemVisivel(item, filtros) {
  if (item?.state === 'Applied') return true;
  if (item?.retirado) return false;
  if (item?.expert && !filtros.mostrarAvancados) return false;
  return !!item?.recommended || !filtros.soRecomendados;
}

export function gruposDoCatalogo(catalogo, filtros) {
  const itens = Array.isArray(catalogo) ? catalogo : [];
  return CATEGORIAS.map(([categoria, titulo]) => ({
    categoria,
    titulo,
    itens: itens.filter((i) => i?.category === categoria && itemVisivel(i, filtros)),
  })).filter((g) => g.itens.length > 0);
}

// With "Só os recomendados" on, a PC that fits none of the profiles the list recommends for (little
// memory, few processors, Windows on a hard disk) would see an empty tab: it says why, and how many
// the other filter lets through.
export function vazioDoCatalogo(catalogo, filtros) {
  if (!Array.isArray(catalogo) || catalogo.length === 0) return null;
  if (gruposDoCatalogo(catalogo, filtros).length > 0) return null;
  const semFiltro = gruposDoCatalogo(catalogo, { ...filtros, soRecomendados: false }).reduce((n, g) => n + g.itens.length, 0);
  if (!filtros.soRecomendados || semFiltro === 0) return { texto: 'Nenhum ajuste com esses filtros.', todos: 0 };
  return {
    texto:
      'Nenhum ajuste é recomendado para este PC: a lista recomenda o que pesa em PC com até 8 GB de memória, até 4 ' +
      'processadores lógicos ou o Windows num HD mecânico, e este não é assim.',
    todos: semFiltro,
  };
}

// Counted over the whole catalogue, hidden items included.
export function contagemDoCatalogo(catalogo) {
  const itens = Array.isArray(catalogo) ? catalogo : [];
  const aplicados = itens.filter((i) => i?.state === 'Applied').length;
  return { aplicados, resto: (aplicados === 1 ? ' aplicado de ' : ' aplicados de ') + itens.length };
}

export function etiquetasDoItem(item) {
  let t = ' · ' + rotuloDoGanho(item?.expected_gain);
  if (item?.requires_admin) t += ' · administrador';
  if (item?.requires_restart) t += ' · reiniciar';
  return t;
}

// The lines under an item, each only when its field is there.
export function avisosDoItem(item) {
  const l = [];
  if (item?.cuidado) l.push('Pode dar errado: ' + item.cuidado);
  const r = item?.risco_de_fps;
  if (r && r.risco === 'PodeCustar') l.push('Pode custar FPS: ' + (r.rotulo ?? '') + (r.quando ? ' (' + r.quando + ')' : ''));
  if (item?.security_tradeoff) l.push('Troca segurança por desempenho.');
  if (item?.detail) l.push(String(item.detail));
  return l;
}

// The item's button, or null: undo for an applied reversible item, apply for an available one.
export function botaoDoItem(item, ocupado) {
  const meu = ocupado === item?.id;
  if (item?.state === 'Applied' && item?.reversible) return { rotulo: meu ? 'Desfazendo…' : 'Desfazer', primario: false, desfazer: true };
  if (item?.state === 'Available') return { rotulo: meu ? 'Aplicando…' : 'Aplicar', primario: true, desfazer: false };
  return null;
}

export function notaDoAjuste(nome, r) {
  if (!r?.success) return { tom: 'perigo', texto: nome + ': ' + String(r?.message ?? '') };
  const texto = nome + (r.applied ? ': aplicado.' : ': desfeito.') + (r.requires_restart ? ' Vale depois de reiniciar.' : '');
  return { tom: r.requires_restart ? 'atencao' : 'ok', texto };
}

export function notaDeErro(nome, e) {
  return { tom: 'perigo', texto: nome + ': ' + String(e) };
}

const CLASSES = { Essencial: 'essencial (som, mouse, drivers)', Util: 'útil', Opcional: 'pode desligar', Desconhecido: 'desconhecido' };

export function rotuloDaClasse(c) {
  return Object.hasOwn(CLASSES, c) ? CLASSES[c] : String(c ?? '');
}

// Under the entry's name: what it is, then its file only when the file says more than the name does
// ("Discord" and discord.exe are one thing).
export function linhaDaEntrada(e) {
  // "pode desligar" is advice, and once the entry is off it has been taken.
  const classe = e?.classe === 'Opcional' && e?.enabled === false ? 'desligado' : rotuloDaClasse(e?.classe);
  const arquivo = String(e?.executable ?? '');
  const radical = arquivo.replace(/\.exe$/i, '').toLowerCase();
  const nome = String(e?.name ?? '').toLowerCase().replace(/\s+/g, '');
  return !arquivo || radical === nome ? classe : `${classe} · ${arquivo}`;
}

export function chaveDaEntrada(e) {
  return String(e?.hive ?? '') + '\\' + String(e?.name ?? '');
}

export function notaDaInicializacao(nome, r) {
  return r?.success ? null : { tom: 'perigo', texto: nome + ': ' + String(r?.message ?? '') };
}

// Decimal units, as a disk's maker counts.
export function tamanhoDecimal(bytes) {
  const b = Number(bytes) || 0;
  if (b >= 1e9) return numeroBr(b / 1e9, 1) + ' GB';
  if (b >= 1e6) return Math.round(b / 1e6) + ' MB';
  return Math.round(b / 1000) + ' KB';
}

export const MINIMO_PARA_LIMPAR = 1_000_000;

export function podeLimpar(alvo, ocupado) {
  return ocupado === null && (Number(alvo?.bytes) || 0) >= MINIMO_PARA_LIMPAR;
}

export function notaDaLimpeza(nome, r) {
  const ficaram = Number(r?.ficaram) || 0;
  let texto = nome + ': ' + tamanhoDecimal(r?.bytes_liberados) + ' liberados (' + plural(Number(r?.apagados) || 0, 'arquivo', 'arquivos') + ').';
  if (ficaram) texto += ' ' + plural(ficaram, 'estava em uso e ficou.', 'estavam em uso e ficaram.');
  const fechadas = pastasSemAcesso(r);
  if (!fechadas) return { tom: 'ok', texto };
  return { tom: 'atencao', texto: texto + ' ' + fechadas + ': nada foi apagado lá.' };
}

// A folder that could not be opened is never shown as clean: it was not looked into at all.
export function pastasSemAcesso(m) {
  const pastas = Array.isArray(m?.sem_acesso) ? m.sem_acesso.map(String) : [];
  if (!pastas.length) return null;
  return (pastas.length === 1 ? 'Não consegui abrir a pasta ' : 'Não consegui abrir as pastas ') + pastas.join(', ');
}

// The last six points, newest first (the list comes oldest first).
export function pontosRecentes(status) {
  const p = Array.isArray(status?.points) ? status.points : [];
  return p.slice(-6).reverse();
}

export function erroDoAbridor(e) {
  return 'Não foi possível abrir o destino. ' + String(e);
}
