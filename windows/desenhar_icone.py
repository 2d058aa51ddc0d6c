#!/usr/bin/env python3
"""quelmo.exe's icon: the console's logo (front/public/quelmo-logo.svg: a ring and a handle) in white and
the console's accent on a tile of its ink (the light theme's --tinta and --marca in global.css), drawn
at each size Windows asks for. The shape and the colours are read from those two files, so the icon
follows them. Use: desenhar_icone.py <logo.svg> <global.css> <out.ico>"""
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

LADOS = (16, 24, 32, 48, 64, 256)
# The mark inside the tile, and the tile's corner, as shares of the side.
MARGEM = 0.12
CANTO = 0.22


def ler_logo(caminho):
    raiz = ET.parse(caminho).getroot()
    ns = {"s": "http://www.w3.org/2000/svg"}
    _, _, largura, _ = (float(v) for v in raiz.get("viewBox").split())
    anel = raiz.find("s:circle", ns)
    cabo = raiz.find("s:path", ns)
    if anel is None or cabo is None:
        sys.exit(f"{caminho}: o logo devia ter um círculo e um traço")
    pontos = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", cabo.get("d"))]
    if not re.fullmatch(r"\s*M[\d.\s-]+L[\d.\s-]+", cabo.get("d")) or len(pontos) != 4:
        sys.exit(f"{caminho}: o cabo do logo devia ser um traço só (M x y L x y)")
    return {
        "lado": largura,
        "anel": (float(anel.get("cx")), float(anel.get("cy")), float(anel.get("r")), float(anel.get("stroke-width"))),
        "cabo": (*pontos, float(cabo.get("stroke-width"))),
    }


def ler_cor(css, nome):
    # The first definition is the light theme's (:root).
    m = re.search(r"--" + nome + r":\s*#([0-9a-fA-F]{6})\s*;", css)
    if not m:
        sys.exit(f"global.css: sem --{nome}")
    return tuple(int(m.group(1)[i:i + 2], 16) for i in (0, 2, 4))


def distancia_ao_segmento(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def distancia_ao_quadrado_arredondado(px, py, lado, canto):
    meio = lado / 2
    qx, qy = abs(px - meio) - (meio - canto), abs(py - meio) - (meio - canto)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - canto


def cobertura(distancia):
    # A signed distance in pixels to coverage: a one-pixel ramp across the edge.
    return max(0.0, min(1.0, 0.5 - distancia))


def desenhar(lado, logo, tinta, marca):
    """Rows top to bottom, RGBA, unpremultiplied."""
    escala = lado * (1 - 2 * MARGEM) / logo["lado"]
    deslocamento = lado * MARGEM
    cx, cy, r, la = (v * escala for v in logo["anel"])
    ax, ay, bx, by, lc = (v * escala for v in logo["cabo"])
    cx, cy, ax, ay, bx, by = (v + deslocamento for v in (cx, cy, ax, ay, bx, by))
    branco = (255, 255, 255)
    linhas = []
    for y in range(lado):
        linha = bytearray()
        for x in range(lado):
            px, py = x + 0.5, y + 0.5
            fundo = cobertura(distancia_ao_quadrado_arredondado(px, py, lado, lado * CANTO))
            anel = cobertura(abs(math.hypot(px - cx, py - cy) - r) - la / 2)
            cabo = cobertura(distancia_ao_segmento(px, py, ax, ay, bx, by) - lc / 2)
            # The handle over the ring over the tile.
            cor = [c * (1 - anel) + w * anel for c, w in zip(tinta, branco)]
            cor = [c * (1 - cabo) + m * cabo for c, m in zip(cor, marca)]
            linha += bytes(round(c) for c in cor) + bytes([round(255 * fundo)])
        linhas.append(bytes(linha))
    return linhas


def png(lado, linhas):
    def pedaco(tipo, dados):
        return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))

    cru = b"".join(b"\0" + l for l in linhas)
    return (b"\x89PNG\r\n\x1a\n" + pedaco(b"IHDR", struct.pack(">IIBBBBB", lado, lado, 8, 6, 0, 0, 0)) +
            pedaco(b"IDAT", zlib.compress(cru, 9)) + pedaco(b"IEND", b""))


def dib(lado, linhas):
    # BITMAPINFOHEADER with the doubled height of an icon, BGRA bottom-up, then an AND mask of zeros
    # (the alpha channel decides).
    mascara = ((lado + 31) // 32) * 4 * lado
    cabecalho = struct.pack("<IiiHHIIiiII", 40, lado, 2 * lado, 1, 32, 0, lado * lado * 4 + mascara, 0, 0, 0, 0)
    pixels = b"".join(bytes(b for i in range(0, len(l), 4) for b in (l[i + 2], l[i + 1], l[i], l[i + 3]))
                      for l in reversed(linhas))
    return cabecalho + pixels + bytes(mascara)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.splitlines()[-1])
    logo = ler_logo(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        css = f.read()
    tinta, marca = ler_cor(css, "tinta"), ler_cor(css, "marca")
    imagens = []
    for lado in LADOS:
        linhas = desenhar(lado, logo, tinta, marca)
        # PNG for the large size, as Windows' own icons keep it; a DIB for the rest, which every loader reads.
        imagens.append((lado, png(lado, linhas) if lado >= 256 else dib(lado, linhas)))
    saida = struct.pack("<HHH", 0, 1, len(imagens))
    posicao = 6 + 16 * len(imagens)
    for lado, dados in imagens:
        saida += struct.pack("<BBBBHHII", lado % 256, lado % 256, 0, 0, 1, 32, len(dados), posicao)
        posicao += len(dados)
    saida += b"".join(d for _, d in imagens)
    with open(sys.argv[3], "wb") as f:
        f.write(saida)


if __name__ == "__main__":
    main()
