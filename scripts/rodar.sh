#!/usr/bin/env bash
# Installs what is missing, builds, and runs the console over the simulated PC.
# The machine lives in $QUELMO_PC (default ~/.quelmo/pc-demo), made from a template on first run.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
bash "$raiz/scripts/compilar.sh" quelmo quelmo-pc
export QUELMO_PC="${QUELMO_PC:-$HOME/.quelmo/pc-demo}"
exec "$build/quelmo" "$@"
