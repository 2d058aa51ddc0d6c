#!/usr/bin/env python3
# scripts/camadas.py over small trees: each case is a table, a few files and the lines it must print.
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "camadas.py")

TABELA = """\
# bottom to top
base:
so: base
so/posix: so
scripts: base
acesso: base scripts
jogos: acesso
alto: jogos
vizinho: acesso
.: alto so/posix
"""

CASOS = [
    # (name, files, expected lines; the table above unless the files bring their own)
    ("downward include", {"src/alto/a.cpp": '#include "jogos/j.hpp"\n', "src/jogos/j.hpp": ""}, []),
    ("upward include", {"src/base/b.hpp": '#pragma once\n#include "alto/a.hpp"\n', "src/alto/a.hpp": ""},
     ['src/base/b.hpp:2: a camada base inclui "alto/a.hpp", da camada alto, que ela não pode usar']),
    ("a room two floors down, through the one between", {"src/alto/a.cpp": '#include "base/b.hpp"\n'}, []),
    ("a room below but not on the line", {"src/vizinho/v.cpp": '#include "jogos/j.hpp"\n'},
     ['src/vizinho/v.cpp:1: a camada vizinho inclui "jogos/j.hpp", da camada jogos, que ela não pode usar']),
    ("the seam's back end is a room of its own",
     {"src/so/i.hpp": '#include "so/posix/p.hpp"\n', "src/so/posix/p.cpp": '#include "so/i.hpp"\n'},
     ['src/so/i.hpp:1: a camada so inclui "so/posix/p.hpp", da camada so/posix, que ela não pode usar']),
    ("an unlisted subfolder belongs to its room", {"src/so/modelo/m.cpp": '#include "so/posix/p.hpp"\n'},
     ['src/so/modelo/m.cpp:1: a camada so inclui "so/posix/p.hpp", da camada so/posix, que ela não pode usar']),
    ("an area's subfolder is the area: it may not reach a room above it",
     {"src/jogos/comandos/c.cpp": '#include "jogos/j.hpp"\n#include "alto/a.hpp"\n', "src/jogos/j.hpp": "",
      "src/alto/a.hpp": ""},
     ['src/jogos/comandos/c.cpp:2: a camada jogos inclui "alto/a.hpp", da camada alto, que ela não pode usar']),
    ("an include beside the file", {"src/jogos/sub/x.hpp": "", "src/jogos/j.cpp": '#include "sub/x.hpp"\n'}, []),
    ("outside libraries and plain names", {"src/base/b.cpp": '#include "nlohmann/json.hpp"\n#include "b.hpp"\n'}, []),
    ("a listed room without its folder yet", {"src/acesso/a.cpp": '#include "scripts/s.hpp"\n'}, []),
    ("the entry files under src/", {"src/main.cpp": '#include "alto/a.hpp"\n#include "so/posix/p.hpp"\n'}, []),
    ("an include of a folder the table lacks", {"src/novo/n.hpp": "", "src/alto/a.cpp": '\n\n#include "novo/n.hpp"\n'},
     ['src/alto/a.cpp:3: "novo/n.hpp" é da pasta src/novo, que não é camada de src/camadas.txt',
      "src/novo/n.hpp: a pasta src/novo não é camada de src/camadas.txt"]),
    ("spaces and indented directives", {"src/base/b.cpp": '#if X\n  #  include   "jogos/j.hpp"\n#endif\n'},
     ['src/base/b.cpp:2: a camada base inclui "jogos/j.hpp", da camada jogos, que ela não pode usar']),
    ("a table naming a room before its line",
     {"src/camadas.txt": "base: so\nso:\n", "src/base/b.cpp": ""},
     ["src/camadas.txt:1: a camada base usa so, que não está listada antes dela"]),
    ("a folder's rooms apart from each other",
     {"src/camadas.txt": "base:\nso: base\nscripts: so\nso/posix: scripts\n"},
     ["src/camadas.txt:4: a camada so/posix não está junto das outras camadas de src/so"]),
    ("a room listed twice", {"src/camadas.txt": "so:\nso:\n"}, ["src/camadas.txt:2: a camada so já foi listada"]),
]


class Camadas(unittest.TestCase):
    def test_casos(self):
        for nome, arquivos, esperado in CASOS:
            with self.subTest(nome), tempfile.TemporaryDirectory() as raiz:
                arquivos = {"src/camadas.txt": TABELA, **arquivos}
                for caminho, texto in arquivos.items():
                    os.makedirs(os.path.join(raiz, os.path.dirname(caminho)), exist_ok=True)
                    with open(os.path.join(raiz, caminho), "w", encoding="utf-8") as f:
                        f.write(texto)
                r = subprocess.run([sys.executable, SCRIPT, raiz], capture_output=True, text=True)
                self.assertEqual(r.stdout.splitlines(), esperado)
                self.assertEqual(r.returncode, 1 if esperado else 0, r.stderr)


if __name__ == "__main__":
    unittest.main()
