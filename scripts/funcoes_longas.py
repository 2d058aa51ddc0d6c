#!/usr/bin/env python3
"""Lists the functions longer than a limit (200 lines by default), as universal-ctags reads them.

Usage: scripts/funcoes_longas.py [--limite N] [folders or files...]   (default: src tools)
Prints "lines  file:start-end  name", longest first, and exits 1 when any is found. A function whose
body is a single statement around an initializer list (rows of a data table) is listed apart and
does not count.
"""
import argparse
import os
import re
import subprocess
import sys

EXTENSOES = ('.cpp', '.hpp', '.h', '.cc')


def fontes(caminhos):
    for c in caminhos:
        if os.path.isfile(c):
            yield c
            continue
        for raiz, _, nomes in os.walk(c):
            for n in sorted(nomes):
                if n.endswith(EXTENSOES):
                    yield os.path.join(raiz, n)


def funcoes(arquivos):
    if not arquivos:
        return
    saida = subprocess.run(
        ['ctags', '--fields=+ne', '-o', '-', '--c++-kinds=f', '--language-force=C++', '-L', '-'],
        input='\n'.join(arquivos), capture_output=True, text=True, check=True).stdout
    for linha in saida.splitlines():
        if linha.startswith('!_'):
            continue
        partes = linha.split('\t')
        nome, arquivo = partes[0], partes[1]
        campos = dict(p.split(':', 1) for p in partes[3:] if ':' in p)
        if 'line' not in campos or 'end' not in campos:
            continue
        escopo = next((v for k, v in campos.items() if k in ('class', 'struct', 'namespace')), '')
        # Anonymous namespaces get a made-up name from ctags; it says nothing to a reader.
        escopo = '::'.join(p for p in escopo.split('::') if p and not p.startswith('__anon'))
        inicio, fim = int(campos['line']), int(campos['end'])
        yield fim - inicio + 1, arquivo, inicio, fim, f'{escopo}::{nome}' if escopo else nome


# Comments, strings (raw ones too) and character literals, so their semicolons do not count.
SEM_TEXTO = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def tabela_de_dados(arquivo, inicio, fim):
    with open(arquivo, encoding='utf-8') as f:
        texto = ''.join(f.readlines()[inicio - 1:fim])
    corpo = SEM_TEXTO.sub('""', texto)
    corpo = corpo[corpo.find('{') + 1:corpo.rfind('}')]
    return corpo.count(';') <= 1 and '{' in corpo


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument('--limite', type=int, default=200)
    p.add_argument('caminhos', nargs='*', default=['src', 'tools'])
    a = p.parse_args()
    longas = sorted((f for f in funcoes(list(fontes(a.caminhos))) if f[0] > a.limite), reverse=True)
    tabelas = [f for f in longas if tabela_de_dados(f[1], f[2], f[3])]
    codigo = [f for f in longas if f not in tabelas]
    for linhas, arquivo, inicio, fim, nome in codigo:
        print(f'{linhas:5d}  {arquivo}:{inicio}-{fim}  {nome}')
    for linhas, arquivo, inicio, fim, nome in tabelas:
        print(f'{linhas:5d}  {arquivo}:{inicio}-{fim}  {nome}  (tabela de dados)')
    return 1 if codigo else 0


if __name__ == '__main__':
    sys.exit(main())
