// Which of the program's commands the console's pages ask for: a command is asked when its name or its
// wrapper's (lowerCamelCase) appears as a word in the pages' code. Demonstration mode keeps answers only
// for these: an answer no page can ask for is bytes every player downloads for nothing.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const FONTES = resolve(dirname(fileURLToPath(import.meta.url)), '..', 'src');
// The list itself names every command, and the recording every answer.
const FORA = new Set([join(FONTES, 'console/comandos/lista.js'), join(FONTES, 'console/comandos/demonstracao.json')]);

function arquivos(pasta) {
  return readdirSync(pasta, { withFileTypes: true }).flatMap((e) => {
    const c = join(pasta, e.name);
    if (e.isDirectory()) return arquivos(c);
    return /\.(js|svelte)$/.test(e.name) && !FORA.has(c) ? [c] : [];
  });
}

const involucro = (nome) => nome.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());

export function pedidosPelasPaginas(nomes, textos = arquivos(FONTES).map((c) => readFileSync(c, 'utf8'))) {
  const palavras = new Set(textos.flatMap((t) => t.match(/[A-Za-z_$][\w$]*/g) ?? []));
  return new Set(nomes.filter((n) => palavras.has(n) || palavras.has(involucro(n))));
}
