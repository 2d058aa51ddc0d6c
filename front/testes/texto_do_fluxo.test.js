// @vitest-environment node
import { Readable } from 'node:stream';
import { describe, expect, it } from 'vitest';
import { textoDoFluxo } from '../scripts/texto_do_fluxo.mjs';

describe('o texto que o programa escreve, lido aos pedaços', () => {
  const linha = Buffer.from('ok list_optimizations {"cuidado":"driver de vídeo antigo"}\n', 'utf8');
  const meio = linha.indexOf(Buffer.from('í', 'utf8')) + 1;  // between the character's two bytes
  it.each([
    ['inteiro', [linha]],
    ['partido dentro de um caractere', [linha.subarray(0, meio), linha.subarray(meio)]],
    ['um byte por pedaço', [...linha].map((b) => Buffer.from([b]))],
  ])('%s', async (_, pedacos) => {
    expect(await textoDoFluxo(Readable.from(pedacos, { objectMode: false }))).toBe(linha.toString('utf8'));
  });
});
