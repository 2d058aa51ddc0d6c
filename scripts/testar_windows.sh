#!/usr/bin/env bash
# The Windows build (mingw-w64) of the base library, the seam's Win32 back end and its contract
# suites, into build-windows/ (or $QUELMO_BUILD_WINDOWS), and those suites run under Wine.
# Installs what is missing through scripts/dependencias.sh. The exit code says whether they passed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD_WINDOWS:-$raiz/build-windows}"
bash "$raiz/scripts/dependencias.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --parallel "${QUELMO_JOBS:-$(nproc)}"
falhou=0
(cd "$build" && ctest --output-on-failure --timeout 900) || falhou=1
# Nothing of Wine's is left running after the suites (the prefix's server and its services).
WINEPREFIX="$build/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$falhou"
