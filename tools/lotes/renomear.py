#!/usr/bin/env python3
"""Renames identifiers in C++ sources, leaving string literals and comments alone.

  renomear.py [--textos] arquivo velho=novo [velho=novo ...]

With --textos it does the opposite: only inside string literals and comments (to undo a rename that
went too far)."""
import re
import sys


def pedacos(s):
    """Yields (is_code, text) pieces of a C++ source."""
    i, n, inicio = 0, len(s), 0
    while i < n:
        c = s[i]
        if c == '/' and s.startswith('//', i):
            j = s.find('\n', i)
            j = n if j < 0 else j
        elif c == '/' and s.startswith('/*', i):
            j = s.find('*/', i + 2)
            j = n if j < 0 else j + 2
        elif c == 'R' and s.startswith('R"', i) and (i == 0 or not (s[i - 1].isalnum() or s[i - 1] == '_')):
            k = s.find('(', i + 2)
            fim = ')' + s[i + 2:k] + '"'
            j = s.find(fim, k)
            j = n if j < 0 else j + len(fim)
        elif c in '"\'':
            if c == "'" and i > 0 and s[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and s[j] != c:
                j += 2 if s[j] == '\\' else 1
            j += 1
        else:
            i += 1
            continue
        yield True, s[inicio:i]
        yield False, s[i:j]
        i = inicio = j
    yield True, s[inicio:]


def renomear(s, mapa, nos_textos=False):
    padrao = re.compile(r'(?<![\w.])(?<!::)(?<!->)\b(' + '|'.join(map(re.escape, mapa)) + r')\b')
    saida = []
    for codigo, texto in pedacos(s):
        if codigo != nos_textos:
            texto = padrao.sub(lambda m: mapa[m.group(1)], texto)
        saida.append(texto)
    return ''.join(saida)


if __name__ == '__main__':
    args = sys.argv[1:]
    nos_textos = args[:1] == ['--textos']
    if nos_textos:
        args = args[1:]
    caminho, pares = args[0], args[1:]
    mapa = dict(p.split('=', 1) for p in pares)
    with open(caminho, encoding='utf-8') as f:
        s = f.read()
    with open(caminho, 'w', encoding='utf-8') as f:
        f.write(renomear(s, mapa, nos_textos))
