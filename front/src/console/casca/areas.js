// The console's areas and the rail's groups, in order.
export const AREAS = [
  { id: 'inicio', nome: 'Início', pergunta: 'Como está meu PC?', icone: null, cor: null },
  { id: 'turbo', nome: 'Turbo', pergunta: 'Me dá mais FPS', icone: 'raio', cor: '#ff9f0a' },
  { id: 'jogos', nome: 'Jogos', pergunta: 'E no meu jogo?', icone: 'controle', cor: '#ff3b30' },
  { id: 'rede', nome: 'Rede', pergunta: 'Por que meu ping pula?', icone: 'wifi', cor: '#0a84ff' },
  { id: 'latencia', nome: 'Latência', pergunta: 'Por que o jogo parece atrasado?', icone: 'cronometro', cor: '#bf5af2' },
  { id: 'energia', nome: 'Energia', pergunta: 'Meu processador está no máximo?', icone: 'energia', cor: '#30d158' },
  { id: 'tela', nome: 'Tela', pergunta: 'Meu monitor está certo?', icone: 'monitor', cor: '#32ade6' },
  { id: 'sistema', nome: 'Sistema', pergunta: 'O Windows está atrapalhando?', icone: 'chip', cor: '#8e8e93' },
  { id: 'prova', nome: 'Prova', pergunta: 'Funcionou mesmo?', icone: 'grafico', cor: '#5e5ce6' },
  { id: 'historico', nome: 'Histórico', pergunta: 'O que foi mudado?', icone: 'relogio', cor: '#636366' },
  { id: 'mira', nome: 'Mira', pergunta: 'Mira na tela, sensibilidade e FiveM', icone: 'mira', cor: '#ff375f' },
  { id: 'cores', nome: 'Cores', pergunta: 'Cores do monitor, por jogo', icone: 'gota', cor: '#af52de' },
  { id: 'ajustes', nome: 'Ajustes', pergunta: '', icone: 'ajustes', cor: '#8e8e93' },
];

export const GRUPOS = [
  { id: 'jogar', nome: 'Jogar', icone: 'controle', areas: ['inicio', 'jogos', 'turbo', 'mira', 'cores'] },
  { id: 'meu_pc', nome: 'Meu PC', icone: 'monitor', areas: ['tela', 'energia', 'rede', 'latencia', 'sistema'] },
  { id: 'prova', nome: 'Prova', icone: 'relogio', areas: ['prova', 'historico'] },
  { id: 'ajustes', nome: 'Ajustes', icone: 'ajustes', areas: ['ajustes'] },
];

const IDS = new Set(AREAS.map((a) => a.id));

export function ehArea(id) {
  return IDS.has(id);
}

// The current-area lookup falls back to the first row.
export function areaPorId(id) {
  return AREAS.find((a) => a.id === id) ?? AREAS[0];
}

export function iconeDaArea(id) {
  return AREAS.find((a) => a.id === id)?.icone ?? 'grade';
}

export function corDaArea(id) {
  return AREAS.find((a) => a.id === id)?.cor ?? '#8e8e93';
}

// The first group that lists the area; an area in none counts as Jogar's.
export function grupoDaArea(id) {
  return GRUPOS.find((g) => g.areas.includes(id)) ?? GRUPOS[0];
}

export function rotuloDaAba(id) {
  return id === 'inicio' ? 'Visão geral' : areaPorId(id).nome;
}

// Where a notice sends the player.
export function areaDoAviso(id) {
  if (typeof id === 'string' && id.startsWith('hz-')) return 'tela';
  if (id === 'memoria') return 'sistema';
  if (id === 'conta') return 'ajustes';
  return 'inicio';
}
