// The product's back end as an HTTPS stand-in for the page tests, with the routes the console's
// community and cloud commands reach and a memory of their own (the native tests' stand-in in node):
// results per identity, a package per key, recipes per (cpu, gpu, jogo). The simulated PC's HTTPS
// client reaches it through `quelmo-pc servidor-local`, trusting only the stand-in authority.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { join } from 'node:path';

// The checked-in stand-in certificates; the page tests run from front/ (front/testar.sh).
export const CERTIFICADOS = join(process.cwd(), '..', 'tests', 'comum', 'certificados');
const HOST = 'servidor.quelmo.test';

const json = (status, corpo) => ({ status, corpo: corpo === undefined ? '' : JSON.stringify(corpo) });

export async function ligarBackEnd(quelmo) {
  const receitas = new Map();
  const guardados = new Map();
  const envios = new Map();
  const falhas = new Map();
  const seguros = new Map();
  const pedidos = [];
  const chave = (...partes) => JSON.stringify(partes);

  const rotas = {
    'POST /v1/comunidade/envio': (c) => {
      const k = chave(c.chave, c.maquina);
      envios.set(k, [...(envios.get(k) ?? []), c]);
      return json(201, {});
    },
    'GET /v1/comunidade/receitas': (_, q) =>
      receitas.has(chave(q.get('cpu'), q.get('gpu'), q.get('jogo')))
        ? { status: 200, corpo: receitas.get(chave(q.get('cpu'), q.get('gpu'), q.get('jogo'))) }
        : json(200, { receitas: [], minimo: 3 }),
    'POST /v1/comunidade/esquecer': (c) => {
      envios.delete(chave(c.chave, c.maquina));
      return json(204);
    },
    'POST /v1/nuvem/guardar': (c) => {
      if (typeof c.dados !== 'string') return json(400, { erro: 'corpo' });
      guardados.set(c.chave, c.dados);
      return json(200, { ok: true });
    },
    'POST /v1/nuvem/ler': (c) => (guardados.has(c.chave) ? json(200, { dados: guardados.get(c.chave) }) : json(404, { erro: 'sem_backup' })),
  };

  const servidor = createServer(
    { key: readFileSync(join(CERTIFICADOS, 'servidor.key')), cert: readFileSync(join(CERTIFICADOS, 'servidor.pem')) },
    (req, res) => {
      let bruto = '';
      req.setEncoding('utf8');
      req.on('data', (d) => (bruto += d));
      req.on('end', async () => {
        const url = new URL(req.url, 'https://' + HOST);
        const rota = `${req.method} ${url.pathname}`;
        let corpo = null;
        try {
          corpo = bruto ? JSON.parse(bruto) : null;
        } catch {
          corpo = null;
        }
        pedidos.push({ rota, consulta: Object.fromEntries(url.searchParams), corpo });
        await seguros.get(rota);
        const r = falhas.get(rota) ?? (rotas[rota] ? rotas[rota](corpo ?? {}, url.searchParams) : json(404, { erro: 'rota' }));
        res.statusCode = r.status;
        if (r.corpo) res.setHeader('Content-Type', 'application/json');
        res.end(r.corpo);
      });
    },
  );
  await new Promise((r) => servidor.listen(0, '127.0.0.1', r));
  quelmo.ferramenta('servidor-local', HOST, String(servidor.address().port), '--ca', join(CERTIFICADOS, 'ca.pem'));

  return {
    pedidos,
    // The body as given (text), so a test can hand over a shape the program must refuse.
    receitasDe: (cpu, gpu, jogo, corpo) => receitas.set(chave(cpu, gpu, jogo), typeof corpo === 'string' ? corpo : JSON.stringify(corpo)),
    guardados: () => new Map(guardados),
    envios: () => new Map(envios),
    // Every request to that route gets this answer until `normal`.
    falhar: (rota, status, corpo) => falhas.set(rota, json(status, corpo)),
    normal: (rota) => falhas.delete(rota),
    // The route's answers wait until the function given back is called.
    segurar(rota) {
      let soltar;
      seguros.set(rota, new Promise((r) => (soltar = r)));
      return () => {
        seguros.delete(rota);
        soltar();
      };
    },
    fechar() {
      servidor.closeAllConnections();
      return new Promise((r) => servidor.close(r));
    },
  };
}
