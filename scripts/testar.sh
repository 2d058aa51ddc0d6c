#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ctest, then the pages' vitest and Playwright
# tests, then the Windows build's suites under Wine (every suite runs; the exit code says whether any
# failed).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
bash "$raiz/scripts/compilar.sh"
falhou=0
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900) || falhou=1
bash "$raiz/front/testar.sh" unidade || falhou=1
bash "$raiz/front/testar.sh" navegador "$build" || falhou=1
# Then the seam's Windows back end, cross-compiled, under Wine.
bash "$raiz/scripts/testar_windows.sh" || falhou=1
exit "$falhou"
