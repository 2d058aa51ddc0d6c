#!/usr/bin/env bash
# What a Windows build needs before it is built, then its configure: the Debian packages, Debian's
# sources of fmt, cpp-httplib and Brotli (unpacked once), the Linux build's two tables (the pages and
# the generator's SPIR-V: node, Vite, the embedding tool and glslang run there), the WebView2 SDK
# restored from NuGet into the build's folder (scripts/sdk_do_webview2.sh), and CMake over the
# mingw-w64 toolchain. Use: configurar_windows.sh <build folder> [-D<option>=<value>...]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?uso: configurar_windows.sh <pasta da construção> [-D...]}"
shift
bash "$raiz/scripts/dependencias.sh"
fontes="${QUELMO_FONTES_DEBIAN:-$raiz/build-fontes}"
bash "$raiz/scripts/fontes_debian.sh" "$fontes" fmtlib cpp-httplib brotli
linux="${QUELMO_BUILD:-$raiz/build}"
[ -f "$linux/build.ninja" ] || cmake -S "$raiz" -B "$linux" -G Ninja
cmake --build "$linux" --parallel "${QUELMO_JOBS:-$(nproc)}" --target gerado/paginas_embutidas.cpp \
  gerado/spirv_do_gerador.cpp
sdk_do_webview2="$(bash "$raiz/scripts/sdk_do_webview2.sh" "$build")"
cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$raiz/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DQUELMO_FONTES_DEBIAN="$fontes" \
  -DQUELMO_PAGINAS_EMBUTIDAS="$linux/gerado/paginas_embutidas.cpp" \
  -DQUELMO_SPIRV_DO_GERADOR="$linux/gerado/spirv_do_gerador.cpp" -DQUELMO_WEBVIEW2_SDK="$sdk_do_webview2" \
  "$@" >/dev/null
