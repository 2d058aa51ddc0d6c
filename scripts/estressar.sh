#!/usr/bin/env bash
# Runs the whole ctest suite N times (5 without an argument) at -j$(nproc), with one busy loop per core
# and every gtest program shuffled by a new seed each run, then names each failed test and the runs it
# failed in. QUELMO_SANITIZAR=address,undefined (or thread) builds and runs a sanitized copy in
# build-sanitizado-<kinds>/ instead of build/ (or $QUELMO_BUILD).
#   scripts/estressar.sh [N] [ctest arguments…]     e.g. scripts/estressar.sh 20 -R '^turbo$'
# The exit code says whether any run failed; each run's log stays in $QUELMO_ESTRESSE_LOGS (or a
# temporary folder, named at the end).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
vezes="${1:-5}"
[ $# -gt 0 ] && shift
if [ -n "${QUELMO_SANITIZAR:-}" ]; then
  build="$raiz/build-sanitizado-${QUELMO_SANITIZAR//,/_}"
  if [ ! -f "$build/build.ninja" ]; then
    bash "$raiz/scripts/dependencias.sh"
    cmake -S "$raiz" -B "$build" -G Ninja -DQUELMO_SANITIZAR="$QUELMO_SANITIZAR" -DQUELMO_BENCH=OFF
  fi
  # halt_on_error: a report ends the program with a failure, so ctest names it.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1:abort_on_error=0:detect_stack_use_after_return=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  # The libraries the window host loads (WebKitGTK, JavaScriptCore, GTK, GLib, X11, cairo...) are not
  # instrumented and lock with their own atomics and futexes: the copies and frees they make through
  # the C library, and what is found inside those calls, are left out; their locks still order the
  # checked code.
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$raiz/scripts/suprimir_tsan.txt}"
else
  build="${QUELMO_BUILD:-$raiz/build}"
fi
QUELMO_BUILD="$build" bash "$raiz/scripts/compilar.sh"

logs="${QUELMO_ESTRESSE_LOGS:-$(mktemp -d)}"
mkdir -p "$logs"
ocupados=()
parar_ocupados() {
  for p in "${ocupados[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${ocupados[@]}"; do wait "$p" 2>/dev/null || true; done
  ocupados=()
}
trap parar_ocupados EXIT
nucleos=$(nproc)
for _ in $(seq "$nucleos"); do
  bash -c 'while :; do :; done' &
  ocupados+=($!)
done

falhas="$logs/falhas.txt"
: >"$falhas"
for rodada in $(seq "$vezes"); do
  semente=$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))
  log="$logs/rodada_$rodada.log"
  echo "=== rodada $rodada de $vezes: GTEST_RANDOM_SEED=$semente, $nucleos núcleos ocupados, -j$nucleos ==="
  inicio=$SECONDS
  ( cd "$build" && GTEST_SHUFFLE=1 GTEST_RANDOM_SEED=$semente \
      ctest --output-on-failure --parallel "$nucleos" --timeout 900 "$@" ) >"$log" 2>&1 || true
  # A failed gtest case names itself; a program that crashed or ran out of time is named with the case
  # it was running (its last RUN line without an end). One line per failure: name, kind, run.
  awk -v onde="rodada $rodada (semente $semente)" '
    function fechar() {
      if (suite != "" && (tipo != "Failed" || nomeados == 0))
        printf "%s\t%s\t%s\n", (corrente != "" ? corrente : suite " (o programa)"), tipo, onde
      suite = ""; corrente = ""; nomeados = 0
    }
    /Test +#[0-9]+: / || /^ *Start +[0-9]+: / {
      fechar()
      if (/Test +#[0-9]+: / && index($0, "***")) {
        suite = $0; sub(/.*Test +#[0-9]+: /, "", suite); sub(/ .*/, "", suite)
        tipo = $0; sub(/.*\*\*\*/, "", tipo); sub(/ +[0-9.]+ sec.*/, "", tipo)
      }
      next
    }
    suite == "" { next }
    /^\[ RUN      \] / { corrente = suite ": " $4 }
    /^\[       OK \] / { corrente = "" }
    # Each case ends its own line with its time; the summary at the end repeats the names without it.
    /^\[  FAILED  \] [^ ,]+.* \([0-9]+ ms\)$/ {
      nome = $4; sub(/,$/, "", nome)
      printf "%s: %s\t%s\t%s\n", suite, nome, "Failed", onde
      corrente = ""; ++nomeados
    }
    END { fechar() }
  ' "$log" >>"$falhas"
  resumo=$(grep -E 'tests passed|tests failed' "$log" || echo "ctest não terminou")
  echo "    $resumo ($((SECONDS - inicio)) s)"
done
parar_ocupados

echo
echo "=== falhas de $vezes rodadas (logs em $logs) ==="
if [ ! -s "$falhas" ]; then
  echo "nenhuma"
  exit 0
fi
# Each test once, with how often and in which runs.
sort -t$'\t' -k1,1 -s "$falhas" | awk -F'\t' '
  $1 != antes { if (antes != "") printf "%s  %d×: %s\n", antes, n, onde; antes = $1; n = 0; onde = "" }
  { ++n; onde = onde (onde == "" ? "" : "; ") $3 " " $2 }
  END { printf "%s  %d×: %s\n", antes, n, onde }'
exit 1
