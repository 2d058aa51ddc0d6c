// PNG in and out for the page tests that compare pixels: 8-bit RGB or RGBA, no interlace (what the
// browser's screenshots and the program's tools write).
import { crc32, deflateSync, inflateSync } from 'node:zlib';

export function lerPng(buffer) {
  let largura = 0;
  let altura = 0;
  let tipo = 0;
  const dados = [];
  for (let p = 8; p < buffer.length; ) {
    const n = buffer.readUInt32BE(p);
    const nome = buffer.toString('latin1', p + 4, p + 8);
    const corpo = buffer.subarray(p + 8, p + 8 + n);
    if (nome === 'IHDR') {
      largura = corpo.readUInt32BE(0);
      altura = corpo.readUInt32BE(4);
      if (corpo[8] !== 8 || corpo[12] !== 0) throw new Error('PNG de 8 bits sem entrelaçamento apenas');
      tipo = corpo[9];
    } else if (nome === 'IDAT') dados.push(corpo);
    p += 12 + n;
  }
  const bpp = { 2: 3, 6: 4 }[tipo];
  if (!bpp) throw new Error(`PNG de cor ${tipo} não lido aqui`);
  const cru = inflateSync(Buffer.concat(dados));
  const linha = largura * bpp;
  const saida = new Uint8Array(largura * altura * 4);
  let anterior = new Uint8Array(linha);
  for (let y = 0; y < altura; y++) {
    const filtro = cru[y * (linha + 1)];
    const atual = new Uint8Array(cru.subarray(y * (linha + 1) + 1, (y + 1) * (linha + 1)));
    for (let i = 0; i < linha; i++) {
      const a = i >= bpp ? atual[i - bpp] : 0;
      const b = anterior[i];
      const c = i >= bpp ? anterior[i - bpp] : 0;
      let somar = 0;
      if (filtro === 1) somar = a;
      else if (filtro === 2) somar = b;
      else if (filtro === 3) somar = (a + b) >> 1;
      else if (filtro === 4) {
        const p0 = a + b - c;
        const pa = Math.abs(p0 - a);
        const pb = Math.abs(p0 - b);
        const pc = Math.abs(p0 - c);
        somar = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      atual[i] = (atual[i] + somar) & 0xff;
    }
    for (let x = 0; x < largura; x++) {
      for (let k = 0; k < 4; k++) saida[(y * largura + x) * 4 + k] = k < bpp ? atual[x * bpp + k] : 255;
    }
    anterior = atual;
  }
  return { largura, altura, rgba: saida };
}

function bloco(nome, corpo) {
  const cabeca = Buffer.alloc(4);
  cabeca.writeUInt32BE(corpo.length);
  const tipoECorpo = Buffer.concat([Buffer.from(nome, 'latin1'), corpo]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(tipoECorpo) >>> 0);
  return Buffer.concat([cabeca, tipoECorpo, crc]);
}

export function escreverPng({ largura, altura, rgba }) {
  const linhas = Buffer.alloc((largura * 4 + 1) * altura);
  for (let y = 0; y < altura; y++) Buffer.from(rgba.buffer, rgba.byteOffset + y * largura * 4, largura * 4).copy(linhas, y * (largura * 4 + 1) + 1);
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(largura, 0);
  ihdr.writeUInt32BE(altura, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), bloco('IHDR', ihdr), bloco('IDAT', deflateSync(linhas)), bloco('IEND', Buffer.alloc(0))]);
}
