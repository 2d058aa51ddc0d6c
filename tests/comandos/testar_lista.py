#!/usr/bin/env python3
"""The command list's two refusals at build time: its generator's, of a list it cannot read as rows,
and the compiler's, of a handler registered under a name the list lacks.

uso: testar_lista.py <compilador C++> <raiz do repositório> <pasta do cabeçalho gerado>
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

COMPILADOR, RAIZ, GERADO = (sys.argv[1:4] + [None] * 3)[:3]
GERADOR = os.path.join(RAIZ or ".", "scripts", "lista_de_comandos.py")


def gerar(pasta, comandos):
    lista = os.path.join(pasta, "lista_de_comandos.json")
    with open(lista, "w", encoding="utf-8") as f:
        json.dump({"comandos": comandos}, f)
    saida = os.path.join(pasta, "comandos", "lista_de_comandos.hpp")
    r = subprocess.run([sys.executable, GERADOR, lista, saida], capture_output=True, text=True)
    return r, saida


def linha(nome, forma="SVE", entradas=(), **mais):
    return {"nome": nome, "subsistema": 4, "forma": forma, "entradas": list(entradas), **mais}


class Gerador(unittest.TestCase):
    def test_recusa_a_lista_que_nao_e_tabela(self):
        casos = [
            ("nome repetido", [linha("flags_ler"), linha("flags_ler")], "flags_ler): nome repetido"),
            ("A sem a forma do programa", [linha("placa_de_video", "A")], "forma A pede forma_no_programa"),
            ("A com forma síncrona", [linha("placa_de_video", "A", forma_no_programa="SVE")],
             "forma A pede forma_no_programa"),
            ("forma do programa fora de A", [linha("flags_ler", forma_no_programa="AV")], "só cabe na forma A"),
            ("forma desconhecida", [linha("flags_ler", "S")], "forma 'S' desconhecida"),
            ("entradas que não são textos", [linha("flags_ler", entradas=[1])], "entradas não é uma lista"),
            ("subsistema em texto", [{**linha("flags_ler"), "subsistema": "4"}], "subsistema não é um número"),
            ("lista vazia", [], "nenhum comando"),
        ]
        for nome, comandos, erro in casos:
            with self.subTest(nome), tempfile.TemporaryDirectory() as pasta:
                r, saida = gerar(pasta, comandos)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(erro, r.stderr)
                self.assertFalse(os.path.exists(saida))

    def test_cada_linha_com_sua_forma_e_suas_entradas_em_ordem(self):
        with tempfile.TemporaryDirectory() as pasta:
            r, saida = gerar(pasta, [linha("abertura_pronta", "SV", ["paginaMs"]),
                                     linha("list_optimizations", "A", ["AppState"], forma_no_programa="AVE"),
                                     linha("placa_de_video", "A", forma_no_programa="AV"),
                                     linha("relaunch_as_admin", "SVE", ["application handle", "AppState", "id"])])
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(saida, encoding="utf-8") as f:
                texto = f.read()
        for esperado in ['E0[] = {"paginaMs"};', '{"abertura_pronta", 4, Forma::SincronoValor, entradas_da_lista::E0},',
                         '{"list_optimizations", 4, Forma::AssincronoValorOuErro, entradas_da_lista::E1},',
                         '{"placa_de_video", 4, Forma::AssincronoValor, {}},',
                         'E3[] = {"application handle", "AppState", "id"};',
                         "MENOR_NOME_DE_COMANDO = 14;", "MAIOR_NOME_DE_COMANDO = 18;"]:
            self.assertIn(esperado, texto)


@unittest.skipUnless(COMPILADOR and GERADO, "sem compilador e cabeçalho gerado")
class Compilador(unittest.TestCase):
    def compilar(self, corpo):
        with tempfile.TemporaryDirectory() as pasta:
            fonte = os.path.join(pasta, "registro.cpp")
            with open(fonte, "w", encoding="utf-8") as f:
                f.write('#include "comandos/comandos.hpp"\n'
                        f'void registrar(quelmo::app::TabelaDeComandos& t) {{ {corpo} }}\n')
            return subprocess.run([COMPILADOR, "-std=c++23", "-fsyntax-only", "-I", os.path.join(RAIZ, "src"),
                                   "-I", GERADO, fonte], capture_output=True, text=True)

    def conferir(self, corpo, compila):
        r = self.compilar(corpo)
        self.assertEqual(r.returncode == 0, compila, r.stderr[-2000:])
        if not compila:
            self.assertIn("comando_fora_da_lista_de_comandos", r.stderr)

    def test_so_o_nome_da_lista_compila(self):
        for nome, compila in [("flags_ler", True), ("flags_lerr", False), ("Flags_ler", False), ("flags", False)]:
            with self.subTest(nome):
                self.conferir(f't.registrar("{nome}", {{}});', compila)

    # The name-once form checks every name it is given, wherever in the call the stray one sits.
    def test_tratadores_pelo_nome_conferem_cada_nome(self):
        tratadores = ("static quelmo::app::Tratador flags_ler, flags_gravar, fundos_listar, flags_lerr, Flags_ler;"
                      " QUELMO_TRATADORES(t, {});")
        for nomes, compila in [("flags_ler", True), ("flags_ler, flags_gravar, fundos_listar", True),
                               ("flags_lerr, flags_gravar, fundos_listar", False),
                               ("flags_ler, Flags_ler, fundos_listar", False),
                               ("flags_ler, flags_gravar, flags_lerr", False)]:
            with self.subTest(nomes):
                self.conferir(tratadores.format(nomes), compila)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
