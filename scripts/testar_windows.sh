#!/usr/bin/env bash
# The Windows build (mingw-w64) into build-windows/ (or $QUELMO_BUILD_WINDOWS): quelmo.exe, the seam's
# Win32 back end and its contract suites, and quelmo-windows.zip; then the suites and quelmo.exe's own
# tests run under Wine.
# Installs what is missing through scripts/dependencias.sh. The exit code says whether they passed.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD_WINDOWS:-$raiz/build-windows}"
bash "$raiz/scripts/dependencias.sh"
# fmt's out-of-line functions, cpp-httplib's single header and Brotli's decoder, from Debian's sources,
# unpacked once.
fontes="${QUELMO_FONTES_DEBIAN:-$raiz/build-fontes}"
bash "$raiz/scripts/fontes_debian.sh" "$fontes" fmtlib cpp-httplib brotli
# quelmo.exe serves the pages of the Linux build's table (node, Vite and the embedding tool run
# there) and runs the generator's program as the SPIR-V that build's glslang makes: only those two
# tables are brought up to date here.
linux="${QUELMO_BUILD:-$raiz/build}"
[ -f "$linux/build.ninja" ] || cmake -S "$raiz" -B "$linux" -G Ninja
cmake --build "$linux" --parallel "${QUELMO_JOBS:-$(nproc)}" --target gerado/paginas_embutidas.cpp \
  gerado/spirv_do_gerador.cpp
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUELMO_FONTES_DEBIAN="$fontes" \
  -DQUELMO_PAGINAS_EMBUTIDAS="$linux/gerado/paginas_embutidas.cpp" \
  -DQUELMO_SPIRV_DO_GERADOR="$linux/gerado/spirv_do_gerador.cpp" >/dev/null
cmake --build "$build" --parallel "${QUELMO_JOBS:-$(nproc)}"
# What a player downloads: quelmo-windows.zip beside the build.
bash "$raiz/scripts/pacote_windows.sh" "$build"
falhou=0
(cd "$build" && ctest --output-on-failure --timeout 900) || falhou=1
# Nothing of Wine's is left running after the suites (the prefix's server and its services).
WINEPREFIX="$build/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
exit "$falhou"
