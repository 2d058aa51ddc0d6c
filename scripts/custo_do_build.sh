#!/usr/bin/env bash
# A clean build into a temporary folder: CPU seconds per 1,000 lines of C++ and the slowest units.
# QUELMO_CUSTO_PASTA keeps the folder (and its .ninja_log) instead of removing it.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
bash "$raiz/scripts/dependencias.sh"
pasta="${QUELMO_CUSTO_PASTA:-$(mktemp -d)}"
[ -n "${QUELMO_CUSTO_PASTA:-}" ] || trap 'rm -rf "$pasta"' EXIT
rm -rf "$pasta" && mkdir -p "$pasta"

linhas=$(find "$raiz/src" "$raiz/tests" "$raiz/bench" "$raiz/tools" \
           \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0 | xargs -0 cat | wc -l)

inicio=$(date +%s.%N)
(
  cmake -S "$raiz" -B "$pasta" -G Ninja >"$pasta/build.log" 2>&1
  cmake --build "$pasta" --parallel "$(nproc)" >>"$pasta/build.log" 2>&1
  # CPU time of every process the build started, read once they have all ended (not in a pipe: a
  # pipeline's subshell has no children of its own).
  times > "$pasta/tempos.txt"
) || { tail -30 "$pasta/build.log" >&2; exit 1; }
fim=$(date +%s.%N)

segundos() { awk '{ split($0, p, "m"); sub("s", "", p[2]); print p[1] * 60 + p[2] }' <<<"$1"; }
read -r usuario sistema < <(sed -n 2p "$pasta/tempos.txt")
cpu=$(awk -v u="$(segundos "$usuario")" -v s="$(segundos "$sistema")" 'BEGIN { printf "%.0f", u + s }')

printf 'linhas de C++:          %d\n' "$linhas"
printf 'tempo de parede:        %.0f s em %d núcleos\n' "$(awk -v a="$inicio" -v b="$fim" 'BEGIN{print b-a}')" "$(nproc)"
printf 'CPU total:              %d s\n' "$cpu"
printf 'CPU por 1.000 linhas:   %.2f s\n' "$(awk -v c="$cpu" -v l="$linhas" 'BEGIN{print c * 1000 / l}')"
echo 'unidades mais lentas (s):'
awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$pasta/.ninja_log" \
  | sort -rn | head -10
