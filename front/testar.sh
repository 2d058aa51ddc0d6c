#!/usr/bin/env bash
# Runs the front end's tests: `unidade` (vitest) or `navegador <build folder>` (Playwright against the
# program built there, with Debian's chromium). The locked packages are installed as construir.sh does.
set -euo pipefail
front="$(cd "$(dirname "$0")" && pwd)"
qual="${1:?uso: testar.sh unidade | navegador <pasta do build> [filtro do Playwright…]}"
cd "$front"
(
  flock 9
  if ! cmp -s package-lock.json node_modules/.quelmo-instalado.json; then
    npm ci --no-audit --no-fund --prefer-offline --loglevel=error
    cp package-lock.json node_modules/.quelmo-instalado.json
  fi
) 9>"$front/.trava"
case "$qual" in
  unidade) exec node node_modules/vitest/vitest.mjs run ;;
  navegador)
    export QUELMO_BUILD="$(cd "${2:?falta a pasta do build}" && pwd)"
    # The page tests live in tests/navegador/, outside this package: they find @playwright/test here.
    export NODE_PATH="$front/node_modules"
    # Anything after the build folder goes to Playwright (a file filter, --grep …).
    exec node node_modules/@playwright/test/cli.js test -c playwright.config.js "${@:3}" ;;
  *) echo "testar.sh: $qual não é unidade nem navegador" >&2; exit 2 ;;
esac
