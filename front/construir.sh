#!/usr/bin/env bash
# Builds the pages into the folder given (the native build embeds it). The locked packages are
# installed with `npm ci` only when package-lock.json changed since the last install; several build
# folders share this project's node_modules, so installs and builds take turns on one lock.
set -euo pipefail
front="$(cd "$(dirname "$0")" && pwd)"
saida="${1:?uso: construir.sh <pasta de saída>}"
for p in node npm; do
  command -v "$p" >/dev/null || { echo "front/construir.sh: $p não encontrado (scripts/dependencias.sh instala)" >&2; exit 1; }
done
cd "$front"
exec 9>"$front/.trava"
flock 9
if ! cmp -s package-lock.json node_modules/.quelmo-instalado.json; then
  npm ci --no-audit --no-fund --prefer-offline --loglevel=error
  cp package-lock.json node_modules/.quelmo-instalado.json
fi
node node_modules/vite/bin/vite.js build --outDir "$saida" --emptyOutDir --logLevel warn
