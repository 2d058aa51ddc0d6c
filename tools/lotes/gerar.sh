#!/usr/bin/env bash
# Rewrites fora_do_lote.cmake from the file-local names of src/ and tests/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$raiz"
cores="$(python3 tools/lotes/fora_do_lote.py src tests)"
{
  echo "# Sources whose file-local names clash with a neighbour's are batched apart, by colour: no two"
  echo "# sources of one colour in a folder share such a name. Written by tools/lotes/gerar.sh; rerun it"
  echo "# after adding file-local helpers."
  for cor in $(awk '{print $2}' <<<"$cores" | sort -un); do
    echo "quelmo_cor_do_lote($cor"
    awk -v c="$cor" '$2 == c {print "  " $1}' <<<"$cores" | sort
    echo ")"
  done
  echo "# Clashes the name scan does not see (found by the compiler): each compiles on its own."
  echo "quelmo_fora_do_lote("
  grep -v '^#' tools/lotes/sempre.txt | sort -u | sed 's/^/  /'
  echo ")"
} > fora_do_lote.cmake
