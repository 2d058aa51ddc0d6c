#!/usr/bin/env python3
"""Lists the process-wide mutable cells of the program's rooms: writable data (nm's b/B/d/D) of every
q_<room> library but the simulated PC and the posix back end, less constant tables (UPPER_CASE and kName
names, json field descriptions) and the compiler's own data and the exceptions in permitidas.txt. Exits 1 when any is left.

usage: conferir.py <build dir> [--todas]"""
import pathlib
import re
import subprocess
import sys

FORA = {"libq_simulado.a", "libq_so_posix.a"}
CONSTANTE = re.compile(r"(::|^)([A-Z][A-Z0-9_]*|k[A-Z]\w*)$")


def celulas(build: pathlib.Path):
    for lib in sorted(build.glob("libq_*.a")):
        if lib.name in FORA:
            continue
        saida = subprocess.run(["nm", "-C", "--defined-only", str(lib)], capture_output=True, text=True,
                               check=True).stdout
        for linha in saida.splitlines():
            partes = linha.split(" ", 2)
            if len(partes) < 3 or partes[1] not in "bBdD":
                continue
            nome = partes[2]
            # The compiler's own: guards, type data, the standard library's dispatch tables.
            if nome.startswith(("guard variable", "typeinfo", "vtable", "reference temporary", "std::__",
                                "_ZNSt8__detail", "_ZGR", "__tls_guard")):
                continue
            yield lib.name[len("libq_"):-len(".a")], nome


def constante(nome: str) -> bool:
    base = re.sub(r"\[abi:cxx11\]", "", nome)
    base = re.sub(r"\(.*\)", "()", base)
    if CONSTANTE.search(base):
        return True
    return "json::Descricao<" in base and base.endswith("::campos")


def main() -> int:
    build = pathlib.Path(sys.argv[1])
    permitidas = set()
    arquivo = pathlib.Path(__file__).with_name("permitidas.txt")
    for linha in arquivo.read_text(encoding="utf-8").splitlines():
        linha = linha.split("#", 1)[0].strip()
        if linha:
            permitidas.add(linha)
    restantes = sorted({(sala, nome) for sala, nome in celulas(build)
                        if not constante(nome) and nome not in permitidas})
    for sala, nome in restantes:
        print(f"{sala}: {nome}")
    return 1 if restantes else 0


if __name__ == "__main__":
    sys.exit(main())
