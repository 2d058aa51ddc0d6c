// The six festive seasons the console dresses itself for, and the calendar that picks today's.
export const EPOCAS = [
  { id: 'ano-novo', nome: 'Ano Novo', saudacao: 'Feliz Ano Novo!', acessorio: 'cartola', efeito: 'fogos' },
  { id: 'carnaval', nome: 'Carnaval', saudacao: 'Bom Carnaval!', acessorio: 'mascara', efeito: 'confete' },
  { id: 'pascoa', nome: 'Páscoa', saudacao: 'Feliz Páscoa!', acessorio: 'orelhas', efeito: 'ovinhos' },
  { id: 'festa-junina', nome: 'Festa Junina', saudacao: 'Arraiá do QUELMO!', acessorio: 'chapeu-de-palha', efeito: 'bandeirinhas' },
  { id: 'dia-das-criancas', nome: 'Dia das Crianças', saudacao: 'Feliz Dia das Crianças!', acessorio: 'bone', efeito: 'baloes' },
  { id: 'halloween', nome: 'Halloween', saudacao: 'Feliz Halloween!', acessorio: 'chapeu-de-bruxa', efeito: 'morcegos' },
];

const POR_ID = new Map(EPOCAS.map((e) => [e.id, e]));

export function epocaPorId(id) {
  return (typeof id === 'string' && POR_ID.get(id)) || null;
}

// Easter Sunday (anonymous Gregorian algorithm), as a local date.
export function dataDaPascoa(ano) {
  const a = ano % 19;
  const b = Math.floor(ano / 100);
  const c = ano % 100;
  const d = Math.floor(b / 4);
  const e = b % 4;
  const f = Math.floor((b + 8) / 25);
  const g = Math.floor((b - f + 1) / 3);
  const h = (19 * a + b - d - g + 15) % 30;
  const i = Math.floor(c / 4);
  const k = c % 4;
  const l = (32 + 2 * e + 2 * i - h - k) % 7;
  const m = Math.floor((a + 11 * h + 22 * l) / 451);
  const n = h + l - 7 * m + 114;
  return new Date(ano, Math.floor(n / 31) - 1, (n % 31) + 1);
}

// Whole local days since a fixed origin, so ranges around Easter compare days, not instants.
function diaCorrido(data) {
  return Math.round(Date.UTC(data.getFullYear(), data.getMonth(), data.getDate()) / 86_400_000);
}

function noIntervaloFixo(md, inicio, fim) {
  return inicio <= fim ? md >= inicio && md <= fim : md >= inicio || md <= fim;
}

const FIXAS = { 'ano-novo': [1227, 102], 'festa-junina': [601, 715], 'dia-das-criancas': [1005, 1012], halloween: [1020, 1031] };

export function epocaDoDia(data) {
  if (!(data instanceof Date) || Number.isNaN(data.getTime())) return null;
  const md = (data.getMonth() + 1) * 100 + data.getDate();
  const dia = diaCorrido(data);
  const pascoa = diaCorrido(dataDaPascoa(data.getFullYear()));
  const terca = pascoa - 47;
  const regras = [
    ['ano-novo', () => noIntervaloFixo(md, ...FIXAS['ano-novo'])],
    ['carnaval', () => dia >= terca - 3 && dia <= terca + 1],
    ['pascoa', () => dia >= pascoa - 7 && dia <= pascoa + 1],
    ['festa-junina', () => noIntervaloFixo(md, ...FIXAS['festa-junina'])],
    ['dia-das-criancas', () => noIntervaloFixo(md, ...FIXAS['dia-das-criancas'])],
    ['halloween', () => noIntervaloFixo(md, ...FIXAS.halloween)],
  ];
  const achada = regras.find(([, casa]) => casa());
  return achada ? POR_ID.get(achada[0]) : null;
}
