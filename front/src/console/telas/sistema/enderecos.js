// Every address the system screen opens: fixed here, opened only through the host's opener. Nothing
// from a native answer ever becomes an address.
export const DOWNLOADS = Object.freeze([
  { nome: 'Google Chrome', descricao: 'Navegador', botao: 'Baixar', endereco: 'https://www.google.com/chrome/' },
  { nome: 'Mozilla Firefox', descricao: 'Navegador', botao: 'Baixar', endereco: 'https://download.mozilla.org/?product=firefox-latest-ssl&os=win64&lang=pt-BR' },
  { nome: 'Discord', descricao: 'Voz e chat', botao: 'Baixar', endereco: 'https://discord.com/api/downloads/distributions/app/installers/latest?channel=stable&platform=win&arch=x64' },
  { nome: 'Steam', descricao: 'Biblioteca de jogos', botao: 'Baixar', endereco: 'https://cdn.akamai.steamstatic.com/client/installer/SteamSetup.exe' },
  { nome: 'Epic Games Launcher', descricao: 'Biblioteca de jogos', botao: 'Baixar', endereco: 'https://store.epicgames.com/pt-BR/download' },
  { nome: 'Riot Games', descricao: 'Escolha um jogo para baixar o instalador do Riot Client.', botao: 'Escolher jogo', endereco: 'https://www.riotgames.com/pt-br' },
]);

export const LIMPEZA_AUTOMATICA = 'ms-settings:storagepolicies';

export const PAGINAS_DE_DRIVER = Object.freeze({
  nvidia: 'https://www.nvidia.com/pt-br/drivers/',
  amd: 'https://www.amd.com/pt/support/download/drivers.html',
  intel: 'https://www.intel.com.br/content/www/br/pt/download-center/home.html',
});

export function paginaDoDriver(marca) {
  const m = typeof marca === 'string' ? marca.toLowerCase() : '';
  return Object.hasOwn(PAGINAS_DE_DRIVER, m) ? PAGINAS_DE_DRIVER[m] : null;
}
