#!/usr/bin/env python3
"""Writes the C++ header of the page commands' list (src/comandos/lista_de_comandos.json).

uso: lista_de_comandos.py <lista.json> <cabeçalho de saída>

The build runs it; a list it cannot read as the table's rows stops the build with one line per fault.
"""
import json
import os
import sys

FORMAS = {
    "SV": "Forma::SincronoValor",
    "SVE": "Forma::SincronoValorOuErro",
    "AV": "Forma::AssincronoValor",
    "AVE": "Forma::AssincronoValorOuErro",
}
# "A" leaves it to the program which of the two asynchronous forms it answers in.
FORMAS_DE_A = ("AV", "AVE")


def texto_cpp(s):
    return json.dumps(s, ensure_ascii=False)


def ler(caminho):
    """Returns ([(nome, subsistema, forma C++, entradas)], [faults])."""
    with open(caminho, encoding="utf-8") as f:
        dados = json.load(f)
    linhas, erros, vistos = [], [], set()
    for n, l in enumerate(dados.get("comandos", []), 1):
        nome = l.get("nome")
        onde = f"{caminho}: comando {n} ({nome})"
        if not isinstance(nome, str) or not nome:
            erros.append(f"{onde}: sem nome")
            continue
        if nome in vistos:
            erros.append(f"{onde}: nome repetido")
        vistos.add(nome)
        sub = l.get("subsistema")
        if not isinstance(sub, int) or isinstance(sub, bool):
            erros.append(f"{onde}: subsistema não é um número")
        forma = l.get("forma")
        if forma == "A":
            forma = l.get("forma_no_programa")
            if forma not in FORMAS_DE_A:
                erros.append(f"{onde}: forma A pede forma_no_programa AV ou AVE")
        elif "forma_no_programa" in l:
            erros.append(f"{onde}: forma_no_programa só cabe na forma A")
        if forma not in FORMAS:
            erros.append(f"{onde}: forma {l.get('forma')!r} desconhecida")
        entradas = l.get("entradas")
        if not isinstance(entradas, list) or not all(isinstance(e, str) for e in entradas):
            erros.append(f"{onde}: entradas não é uma lista de textos")
        if not erros:
            linhas.append((nome, sub, FORMAS[forma], entradas))
    if not linhas and not erros:
        erros.append(f"{caminho}: nenhum comando")
    return linhas, erros


def cabecalho(linhas, origem):
    saida = [
        f"// Gerado por scripts/lista_de_comandos.py de {origem}: mude a lista, não este arquivo.",
        "#pragma once",
        "#include <cstddef>",
        "#include <string_view>",
        "",
        '#include "comandos/comando_da_lista.hpp"',
        "",
        "namespace quelmo::app {",
        "",
        "namespace entradas_da_lista {",
    ]
    for i, (_, _, _, entradas) in enumerate(linhas):
        if entradas:
            saida.append(f"inline constexpr std::string_view E{i}[] = {{{', '.join(map(texto_cpp, entradas))}}};")
    saida += ["}  // namespace entradas_da_lista", "", "inline constexpr ComandoDaLista LISTA_DE_COMANDOS[] = {"]
    for i, (nome, sub, forma, entradas) in enumerate(linhas):
        e = f"entradas_da_lista::E{i}" if entradas else "{}"
        saida.append(f"    {{{texto_cpp(nome)}, {sub}, {forma}, {e}}},")
    tamanhos = [len(nome.encode("utf-8")) for nome, *_ in linhas]
    saida += [
        "};",
        "",
        f"inline constexpr std::size_t MENOR_NOME_DE_COMANDO = {min(tamanhos)};",
        f"inline constexpr std::size_t MAIOR_NOME_DE_COMANDO = {max(tamanhos)};",
        "",
        "}  // namespace quelmo::app",
        "",
    ]
    return "\n".join(saida)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    entrada, saida = argv[1], argv[2]
    try:
        linhas, erros = ler(entrada)
    except (OSError, ValueError) as e:
        linhas, erros = [], [f"{entrada}: {e}"]
    for e in erros:
        print(e, file=sys.stderr)
    if erros:
        return 1
    texto = cabecalho(linhas, "src/comandos/" + os.path.basename(entrada))
    # Rewritten only when it changed, so an edit of the list's prose rebuilds nothing.
    try:
        with open(saida, encoding="utf-8") as f:
            if f.read() == texto:
                return 0
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(saida)), exist_ok=True)
    with open(saida, "w", encoding="utf-8") as f:
        f.write(texto)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
