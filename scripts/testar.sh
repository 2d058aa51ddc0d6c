#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: ctest, the pages' vitest, then the Windows
# build, and its suites under Wine beside the pages' Playwright tests (every suite runs; the exit code
# says whether any failed). A failure's own lines are repeated at the very end, where a long log's tail
# still shows them.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
bash "$raiz/scripts/compilar.sh"
saidas="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$saidas"' EXIT
falhas=()
passo() {  # passo <nome> <comando…>: runs, keeps a copy of its output, notes a failure
  local nome="$1"; shift
  if ! "$@" 2>&1 | tee "$saidas/$nome"; then falhas+=("$nome"); fi
}
set -o pipefail
# Nothing is run a second time: a failure counts the first time it shows.
passo camadas python3 "$raiz/scripts/camadas.py"
# Two suites per core: the long integration, network and community suites mostly wait on the programs
# they start, and one core each would sit idle meanwhile.
passo ctest bash -c "cd '$build' && ctest --output-on-failure --parallel $((2 * $(nproc))) --timeout 900"
# ctest keeps a passing test's output to itself: what the PowerShell checks read and ran, or that they
# did not run.
grep -h -E "^[0-9]+ scripts do catálogo, [0-9]+ textos lidos|casos da conferência|rodados pelo PowerShell|NÃO foram lidos|sem o PowerShell da build" \
  "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u || true
passo vitest bash "$raiz/front/testar.sh" unidade
# The seam's Windows back end, cross-compiled, before the page tests: its suites under Wine run beside
# them. They mostly wait on the programs' own clocks (a match's minutes, Wine's starts), a quarter of
# two cores in all, where the page tests keep every core busy.
construida=0
if bash "$raiz/scripts/testar_windows.sh" construir 2>&1 | tee "$saidas/windows-construcao"; then
  construida=1
else
  falhas+=(windows-construcao)
fi
# The page tests yield the cores to them (nice): at an even share the Wine suites' starts took five
# times as long and outlasted the page tests, which fill whatever the suites leave.
gentileza=()
if [ "$construida" = 1 ]; then
  bash "$raiz/scripts/testar_windows.sh" testar > "$saidas/windows" 2>&1 &
  windows=$!
  gentileza=(nice -n 10)
fi
passo playwright "${gentileza[@]}" bash "$raiz/front/testar.sh" navegador "$build"
if [ "$construida" = 1 ]; then
  wait "$windows" || falhas+=(windows)
  cat "$saidas/windows"
fi
[ "${#falhas[@]}" -eq 0 ] && exit 0
echo
echo "===== falhas: ${falhas[*]} ====="
for nome in "${falhas[@]}"; do
  echo "----- $nome -----"
  if [ "$nome" = ctest ] || [ "$nome" = windows ]; then
    # gtest's own failure lines and the assertion text under each, without the suites' log chatter.
    grep -E -A8 ': Failure$|^\[  FAILED  \]|\*\*\*(Failed|Timeout|Exception)|Test timeout|Segmentation|Aborted' \
      "$saidas/$nome" | grep -v -E '^\[20[0-9]{2}-' | head -150
  else
    tail -n 80 "$saidas/$nome"
  fi
done
exit 1
