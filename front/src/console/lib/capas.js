// Game names and covers: the key that tells two spellings of one game apart, the cover table, the
// covers shipped with the pages, and the initials drawn when no cover loads.

// The hosts the pages' image policy admits.
export const HOST_DA_LOJA = 'https://cdn.cloudflare.steamstatic.com';
const HOST_DO_UNREAL = 'https://cdn2.unrealengine.com';
const HOST_DO_ROBLOX = 'https://tr.rbxcdn.com';

const APELIDOS = {
  robloxplayer: 'roblox',
  robloxplayerbeta: 'roblox',
  fivemclient: 'fivem',
  citizenfxfivem: 'fivem',
};

export function chaveDoJogo(nome) {
  let t = String(nome ?? '');
  // Decomposing costs most of the work: plain ASCII names skip it.
  if (/[^\x00-\x7f]/.test(t)) t = t.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  const k = t.toLowerCase().replace(/[^a-z0-9]/g, '');
  return Object.hasOwn(APELIDOS, k) ? APELIDOS[k] : k;
}

const TABELA_DE_CAPAS = {
  fivem: '/capas/fivem.svg',
  grandtheftautov: 271590,
  grandtheftautovlegacy: 271590,
  grandtheftautovenhanced: 3240220,
  redm: 1174180,
  reddeadredemption2: 1174180,
  counterstrike2: 730,
  counterstrikeglobaloffensive: 730,
  dota2: 570,
  apexlegends: 1172470,
  pubgbattlegrounds: 578080,
  rust: 252490,
  rocketleague: 252950,
  callofduty: 1938090,
  callofdutywarzone: 1938090,
  eafc25: 2669320,
  deltaforce: 2507950,
  marvelrivals: 2767030,
  thefinals: 2073850,
  rainbowsixsiege: 359550,
  tomclancysrainbowsixsiege: 359550,
  overwatch2: 2357570,
  destiny2: 1085660,
  warframe: 230410,
  eldenring: 1245620,
  cyberpunk2077: 1091500,
  fortnite: HOST_DO_UNREAL + '/fortnite/capa-retrato-600x900.jpg',
  roblox: HOST_DO_ROBLOX + '/capa-retrato-600x900.png',
};

const CAPAS_LOCAIS = {
  fivem: '/capas/fivem.svg',
  counterstrike2: '/capas/counterstrike2.svg',
  counterstrikeglobaloffensive: '/capas/counterstrike2.svg',
  fortnite: '/capas/fortnite.svg',
  roblox: '/capas/roblox.svg',
  valorant: '/capas/valorant.svg',
};

// Only a whole positive application number becomes an address: anything else has no cover.
export function imagemDaSteam(appid) {
  if (typeof appid !== 'number' || !Number.isSafeInteger(appid) || appid <= 0) return null;
  return `${HOST_DA_LOJA}/steam/apps/${appid}/library_600x900_2x.jpg`;
}

export function capaPreferida(nome, appid) {
  return capaPelaChave(chaveDoJogo(nome), appid);
}

// For callers that already hold the name key.
export function capaPelaChave(k, appid) {
  if (Object.hasOwn(TABELA_DE_CAPAS, k)) {
    const c = TABELA_DE_CAPAS[k];
    return typeof c === 'number' ? imagemDaSteam(c) : c;
  }
  return imagemDaSteam(appid);
}

export function capaLocal(nome, emUso) {
  const k = chaveDoJogo(nome);
  const local = Object.hasOwn(CAPAS_LOCAIS, k) ? CAPAS_LOCAIS[k] : null;
  return local && local !== emUso ? local : null;
}

// A cover from the local cache is used only as a JPEG data address.
export function capaDoCache(resposta) {
  return typeof resposta === 'string' && resposta.startsWith('data:image/jpeg;base64,') ? resposta : null;
}

// Cut by code point, so a letter outside the basic plane is never split in half.
export function iniciais(nome) {
  const palavras = String(nome ?? '')
    .replace(/[^\p{L}\p{N}\s]/gu, ' ')
    .split(/\s+/)
    .filter(Boolean);
  if (palavras.length >= 2) return (primeiro(palavras[0]) + primeiro(palavras[1])).toUpperCase();
  if (palavras.length === 1) return [...palavras[0]].slice(0, 2).join('').toUpperCase();
  return '?';
}

function primeiro(p) {
  return [...p][0];
}
