#!/usr/bin/env bash
# Reading PresentMon's output (target: 1 GB/s on one core) over 10k to 5M rows, each figure beside its
# yardsticks in the same run, all pinned to one core:
#   frio    a fresh process that reads the capture once (build/bench_presentmon's LerCsvUmaVez, alone in
#           its process), the median of `processos` processes;
#   quente  the same capture read again and again into rows kept between readings (LerCsv);
#   memchr  a pass that only counts the lines of the same bytes (PassoDeMemchr);
#   pandas  pandas.read_csv over the same file (CPU time, best of three; one reading of the largest), and
#           how many times faster the reader is, cold and warm.
#
#   bash bench/leitura_do_presentmon.sh [processos=5] [nucleo=14]
#   QUELMO_BUILD=<build folder>  QUELMO_PYTHON=<a Python with pandas>
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
processos="${1:-5}"
nucleo="${2:-14}"
nome=leitura_do_presentmon
# shellcheck source=bench/presentmon_e_pandas.sh
source "$raiz/bench/presentmon_e_pandas.sh"

pasta="$(mktemp -d /tmp/quelmo-leitura.XXXXXX)"
trap 'rm -rf "$pasta"' EXIT

# GB/s of one benchmark in Google Benchmark's CSV output.
gbps() {
  awk -F, -v nome="\"$1\"" '
    NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "bytes_per_second") c = i; next }
    $1 == nome { printf "%.2f", $c / 1e9 }'
}

mediana() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "cat /proc/loadavg: $(cat /proc/loadavg)"
printf '%9s %8s %8s %8s %10s %12s %12s\n' linhas frio quente memchr pandas frio/pandas quente/pandas
for n in 10000 100000 1000000 5000000; do
  frios=""
  for ((i = 0; i < processos; ++i)); do
    frios+="$(taskset -c "$nucleo" "$bench" --benchmark_filter="^LerCsvUmaVez/$n/" --benchmark_format=csv 2>/dev/null |
      gbps "LerCsvUmaVez/$n/iterations:1")"$'\n'
  done
  frio="$(printf '%s' "$frios" | mediana)"
  saida="$(QUELMO_CSV_DO_BENCH="$pasta" taskset -c "$nucleo" "$bench" \
    --benchmark_filter="^(LerCsv|PassoDeMemchr)/$n\$" --benchmark_format=csv 2>/dev/null)"
  quente="$(gbps "LerCsv/$n" <<<"$saida")"
  memchr="$(gbps "PassoDeMemchr/$n" <<<"$saida")"
  pandas="$(taskset -c "$nucleo" "$python" - "$pasta/presentmon_$n.csv" <<'EOF'
import io, sys, time
import pandas
with open(sys.argv[1], "rb") as f:
    dados = f.read()
melhor = None
for _ in range(1 if len(dados) > 500_000_000 else 3):
    inicio = time.process_time()
    pandas.read_csv(io.BytesIO(dados))
    gasto = time.process_time() - inicio
    melhor = gasto if melhor is None else min(melhor, gasto)
print(f"{len(dados) / melhor / 1e9:.3f}")
EOF
)"
  rm -f "$pasta/presentmon_$n.csv"
  printf '%9s %8s %8s %8s %10s %11.1fx %11.1fx\n' "$n" "$frio" "$quente" "$memchr" "$pandas" \
    "$(awk -v a="$frio" -v b="$pandas" 'BEGIN { print a / b }')" "$(awk -v a="$quente" -v b="$pandas" 'BEGIN { print a / b }')"
done
echo "cat /proc/loadavg: $(cat /proc/loadavg)"
