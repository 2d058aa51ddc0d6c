#!/usr/bin/env python3
"""Checks every #include "x/..." of src/ against the table of rooms in src/camadas.txt.

Exit 0 when every include reaches a room its own room may use; 1 otherwise, with one line per include.
"""
import os
import re
import sys

USO = "uso: camadas.py [raiz do repositório; por omissão, a pasta acima de scripts/]"
TABELA = os.path.join("src", "camadas.txt")
RAIZ = "."  # the files right under src/
EXTENSOES = (".cpp", ".hpp", ".h", ".cc", ".hh", ".inl", ".ipp", ".in")
INCLUDE = re.compile(rb'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.MULTILINE)


def ler_tabela(raiz):
    """Returns ({room: set it may use, closure included}, [errors])."""
    caminho = os.path.join(raiz, TABELA)
    usa, erros = {}, []
    pastas_vistas, ultima_pasta = set(), None
    try:
        with open(caminho, encoding="utf-8") as f:
            linhas = f.read().splitlines()
    except OSError as e:
        return {}, [f"{TABELA}: não foi possível ler a tabela de camadas ({e.strerror})"]
    for n, linha in enumerate(linhas, 1):
        linha = linha.split("#", 1)[0].strip()
        if not linha:
            continue
        nome, dois_pontos, resto = linha.partition(":")
        nome = nome.strip()
        if not dois_pontos or not nome or " " in nome:
            erros.append(f"{TABELA}:{n}: a linha não tem a forma \"camada: camadas que ela usa\"")
            continue
        if nome in usa:
            erros.append(f"{TABELA}:{n}: a camada {nome} já foi listada")
            continue
        # The rooms of one folder of src/ (the seam and its back ends) stand together, so the folders
        # themselves keep the table's order: no folder's rooms on both sides of another's.
        pasta = nome.split("/")[0]
        if usa and pasta != ultima_pasta and pasta in pastas_vistas:
            erros.append(f"{TABELA}:{n}: a camada {nome} não está junto das outras camadas de src/{pasta}")
        pastas_vistas.add(pasta)
        ultima_pasta = pasta
        alcance = set()
        for outra in resto.split():
            if outra not in usa:
                erros.append(f"{TABELA}:{n}: a camada {nome} usa {outra}, que não está listada antes dela")
                continue
            alcance.add(outra)
            alcance |= usa[outra]
        usa[nome] = alcance
    return usa, erros


def camada_da_pasta(pasta, camadas):
    """The deepest listed room holding a folder (relative to src/, "/"-separated), or None."""
    if pasta == "":
        return RAIZ if RAIZ in camadas else None
    partes = pasta.split("/")
    for i in range(len(partes), 0, -1):
        candidata = "/".join(partes[:i])
        if candidata in camadas:
            return candidata
    return None


def verificar(raiz):
    usa, erros = ler_tabela(raiz)
    if erros:
        return erros
    src = os.path.join(raiz, "src")
    # A first folder that src/ does not have belongs to an outside library ("nlohmann/json.hpp").
    pastas_de_src = {e.name for e in os.scandir(src) if e.is_dir()} | {c.split("/")[0] for c in usa}
    falhas = []
    for pasta, subpastas, arquivos in os.walk(src):
        subpastas.sort()
        relativa = os.path.relpath(pasta, src).replace(os.sep, "/")
        relativa = "" if relativa == "." else relativa
        propria = camada_da_pasta(relativa, usa)
        for nome in sorted(arquivos):
            if not nome.endswith(EXTENSOES):
                continue
            arquivo = os.path.join(pasta, nome)
            exibido = os.path.relpath(arquivo, raiz).replace(os.sep, "/")
            if propria is None:
                falhas.append(f"{exibido}: a pasta src/{relativa or '.'} não é camada de {TABELA}")
                continue
            with open(arquivo, "rb") as f:
                texto = f.read()
            for m in INCLUDE.finditer(texto):
                incluido = m.group(1).decode("utf-8", "replace")
                if "/" not in incluido:
                    continue
                linha = texto.count(b"\n", 0, m.start()) + 1
                # As the compiler does: beside the including file first, then from src/.
                ao_lado = os.path.normpath(os.path.join(pasta, incluido))
                if os.path.exists(ao_lado) and os.path.commonpath([ao_lado, src]) == src:
                    destino = os.path.relpath(ao_lado, src).replace(os.sep, "/")
                else:
                    destino = os.path.normpath(incluido).replace(os.sep, "/")
                    if destino.split("/")[0] not in pastas_de_src:
                        continue
                pasta_do_destino = destino.rpartition("/")[0]
                alvo = camada_da_pasta(pasta_do_destino, usa)
                if alvo is None:
                    falhas.append(f"{exibido}:{linha}: \"{incluido}\" é da pasta src/{pasta_do_destino}, "
                                  f"que não é camada de {TABELA}")
                elif alvo != propria and alvo not in usa[propria]:
                    falhas.append(f"{exibido}:{linha}: a camada {propria} inclui \"{incluido}\", da camada "
                                  f"{alvo}, que ela não pode usar")
    return falhas


def main(argv):
    if len(argv) > 2:
        print(USO, file=sys.stderr)
        return 2
    raiz = argv[1] if len(argv) == 2 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    falhas = verificar(raiz)
    for f in falhas:
        print(f)
    return 1 if falhas else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
