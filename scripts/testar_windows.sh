#!/usr/bin/env bash
# The Windows build (mingw-w64) into build-windows/ (or $QUELMO_BUILD_WINDOWS): quelmo.exe, the seam's
# Win32 back end and its contract suites, quelmo-windows.zip and its installer; then the suites and
# quelmo.exe's own tests run under Wine.
# Installs what is missing through scripts/dependencias.sh. The exit code says whether they passed.
#   scripts/testar_windows.sh [construir|testar [argumentos do ctest…]]
#     one half only: the build and the packing, or the suites (those the arguments choose)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD_WINDOWS:-$raiz/build-windows}"
parte="${1:-tudo}"
[ $# -gt 0 ] && shift
case "$parte" in tudo | construir | testar) ;; *) echo "uso: $0 [construir|testar [argumentos do ctest…]]" >&2; exit 2 ;; esac
if [ "$parte" != testar ]; then
  # A test build: the ".test" hosts and the tests' PresentMon stand-in's digest (scripts/pacote_windows.sh
  # --oficial makes the other one).
  bash "$raiz/scripts/configurar_windows.sh" "$build"
  cmake --build "$build" --parallel "${QUELMO_JOBS:-$(nproc)}"
  # What a player downloads: quelmo-windows.zip and quelmo-instalador.exe beside the build.
  bash "$raiz/scripts/pacote_windows.sh" "$build"
fi
[ "$parte" = construir ] && exit 0
falhou=0
(cd "$build" && ctest --output-on-failure --timeout 900 "$@") || falhou=1
# Nothing of Wine's is left running after the suites (the prefix's server and its services).
WINEPREFIX="$build/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$falhou"
