#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ctest, then the pages' vitest and Playwright
# tests (every suite runs; the exit code says whether any failed).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
bash "$raiz/scripts/compilar.sh"
falhou=0
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900) || falhou=1
bash "$raiz/front/testar.sh" unidade || falhou=1
bash "$raiz/front/testar.sh" navegador "$build" || falhou=1
exit "$falhou"
