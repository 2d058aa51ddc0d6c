#!/usr/bin/env bash
# Configures and builds into build/ (or $QUELMO_BUILD).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
bash "$raiz/scripts/dependencias.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$raiz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "$(nproc)" "$@"
