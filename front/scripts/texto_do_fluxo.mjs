// The whole text a stream gives, decoded as UTF-8 across its chunks. A pipe read while the other side
// is still writing a long line ends anywhere, a character's bytes included: decoded chunk by chunk, that
// character would come out as two U+FFFD.
export function textoDoFluxo(fluxo) {
  return new Promise((resolver, rejeitar) => {
    let texto = '';
    fluxo.setEncoding('utf8');
    fluxo.on('data', (d) => (texto += d));
    fluxo.on('end', () => resolver(texto));
    fluxo.on('error', rejeitar);
  });
}
