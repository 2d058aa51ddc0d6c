// A plain static server over the built pages: no host script, so the console runs in demonstration
// mode, as it does when opened outside the application.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const TIPOS = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
};

export function servirEstatico(pasta) {
  const servidor = createServer(async (req, res) => {
    const caminho = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const relativo = normalize(caminho === '/' ? '/index.html' : caminho);
    if (relativo.includes('..')) {
      res.writeHead(400).end();
      return;
    }
    try {
      const corpo = await readFile(join(pasta, relativo));
      res.writeHead(200, { 'Content-Type': TIPOS[extname(relativo)] ?? 'application/octet-stream' }).end(corpo);
    } catch {
      res.writeHead(404).end('não encontrado');
    }
  });
  return new Promise((resolve) => {
    servidor.listen(0, '127.0.0.1', () => {
      const { port } = servidor.address();
      resolve({ endereco: `http://127.0.0.1:${port}`, fechar: () =>
          new Promise((r) => {
            servidor.close(r);
            // A kept-alive connection would hold close() until the browser lets go of it.
            servidor.closeAllConnections();
          }),
      });
    });
  });
}
