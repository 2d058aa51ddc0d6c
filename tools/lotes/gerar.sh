#!/usr/bin/env bash
# Rewrites fora_do_lote.cmake from the file-local names of src/ and tests/.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$raiz"
{
  echo "# Sources kept out of the unity batches: their file-local names clash with a neighbour's."
  echo "# Written by tools/lotes/gerar.sh; rerun it after adding file-local helpers."
  echo "quelmo_fora_do_lote("
  { python3 tools/lotes/fora_do_lote.py src tests | awk '{print $1}'; cat tools/lotes/sempre.txt; } \
    | grep -v '^#' | sort -u | sed 's/^/  /'
  echo ")"
} > fora_do_lote.cmake
