#!/usr/bin/env bash
# The Windows build (mingw-w64) into build-windows/ (or $QUELMO_BUILD_WINDOWS): quelmo.exe, the seam's
# Win32 back end and its contract suites, quelmo-windows.zip and its installer; then the suites and
# quelmo.exe's own tests run under Wine.
# Installs what is missing through scripts/dependencias.sh. The exit code says whether they passed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD_WINDOWS:-$raiz/build-windows}"
# A test build: the ".test" hosts and the tests' PresentMon stand-in's digest (scripts/pacote_windows.sh
# --oficial makes the other one).
bash "$raiz/scripts/configurar_windows.sh" "$build"
cmake --build "$build" --parallel "${QUELMO_JOBS:-$(nproc)}"
# What a player downloads: quelmo-windows.zip and quelmo-instalador.exe beside the build.
bash "$raiz/scripts/pacote_windows.sh" "$build"
falhou=0
(cd "$build" && ctest --output-on-failure --timeout 900) || falhou=1
# Nothing of Wine's is left running after the suites (the prefix's server and its services).
WINEPREFIX="$build/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$falhou"
