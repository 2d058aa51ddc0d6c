#!/usr/bin/env bash
# Configures and builds into build/ (or $QUELMO_BUILD); arguments name the targets (all without any).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
bash "$raiz/scripts/dependencias.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$raiz" -B "$build" -G Ninja
fi
alvos=()
for alvo in "$@"; do alvos+=(--target "$alvo"); done
cmake --build "$build" --parallel "${QUELMO_JOBS:-$(nproc)}" "${alvos[@]}"
