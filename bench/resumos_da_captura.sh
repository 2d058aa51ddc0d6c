#!/usr/bin/env bash
# Both summaries of a timed capture (target: 60 ms for about 1M game frames on one core), beside its
# yardsticks in the same run, all pinned to one core:
#   resumos  build/bench_presentmon's ResumirCaptura over 1.45M rows (about 1M frames of the main chain);
#   sort     one std::sort of the same frame times (OrdenarOsTempos);
#   numpy    the same figures with numpy over the same file's columns, already in memory as numbers: the main chain
#            (the swap chain with most rows), its game frames, mean and median rate, p95/p99, deviation,
#            1 % and 0.1 % lows, the stutter classes, displayed rate, CPU and GPU busy means, click to
#            photon median (CPU time, best of three).
#
#   bash bench/resumos_da_captura.sh [nucleo=14]
#   QUELMO_BUILD=<build folder>  QUELMO_PYTHON=<a Python with pandas>
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUELMO_BUILD:-$raiz/build}"
nucleo="${1:-14}"
nome=resumos_da_captura
# shellcheck source=bench/presentmon_e_pandas.sh
source "$raiz/bench/presentmon_e_pandas.sh"

pasta="$(mktemp -d /tmp/quelmo-resumos.XXXXXX)"
trap 'rm -rf "$pasta"' EXIT
n=1450000

# Milliseconds of one benchmark's real time in Google Benchmark's CSV output.
ms() {
  awk -F, -v nome="\"$1\"" '
    NR == 1 { for (i = 1; i <= NF; ++i) { if ($i == "real_time") c = i; if ($i == "time_unit") u = i }; next }
    $1 == nome { f = ($u == "\"ns\"" || $u == "ns") ? 1e-6 : ($u == "us" || $u == "\"us\"") ? 1e-3 : 1; printf "%.1f", $c * f }'
}

echo "cat /proc/loadavg: $(cat /proc/loadavg)"
saida="$(QUELMO_CSV_DO_BENCH="$pasta" taskset -c "$nucleo" "$bench" \
  --benchmark_filter="^(ResumirCaptura|OrdenarOsTempos)/$n\$" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)"
resumos="$(ms "ResumirCaptura/${n}_median" <<<"$saida")"
ordenar="$(ms "OrdenarOsTempos/${n}_median" <<<"$saida")"
[ -f "$pasta/presentmon_$n.csv" ] || { echo "resumos_da_captura: o bench não escreveu a captura" >&2; exit 1; }
numpy="$(taskset -c "$nucleo" "$python" - "$pasta/presentmon_$n.csv" <<'EOF'
import sys, time
import numpy as np
import pandas

t = pandas.read_csv(sys.argv[1], na_values=["NA"])
# Text columns as the whole-number codes a parser keeps, so only the statistics are timed.
cadeia = t["SwapChainAddress"].astype("category").cat.codes.to_numpy()
tipos = t["FrameType"].astype("category")
tipo = tipos.cat.codes.to_numpy()
aplicacao = list(tipos.cat.categories).index("Application")
colunas = {c: t[c].to_numpy(dtype=np.float64) for c in
           ("FrameTime", "DisplayedTime", "CPUBusy", "GPUBusy", "ClickToPhotonLatency")}

def resumos():
    principal = cadeia == np.argmax(np.bincount(cadeia))
    jogo = principal & (tipo == aplicacao)
    tempos = colunas["FrameTime"][jogo]
    tempos = tempos[np.isfinite(tempos) & (tempos > 0)]
    segundos = tempos.sum() / 1000
    n = tempos.size
    mediana = np.median(tempos)
    p95, p99 = np.percentile(tempos, [95, 99])
    desvio = tempos.std()
    piores = np.sort(np.partition(tempos, n - n // 100)[n - n // 100:])
    low_1 = 1000 / piores.mean()
    low_01 = 1000 / piores[-(n // 1000):].mean()
    limite = max(2 * mediana, 50.0)
    classes = np.histogram(tempos / mediana, bins=[2, 3, 5, 10, np.inf])[0]
    engasgos = np.count_nonzero(tempos > limite) / (segundos / 60)
    exibidos = np.count_nonzero(np.isfinite(colunas["DisplayedTime"][principal])) / segundos
    cpu = np.nanmean(colunas["CPUBusy"][jogo])
    gpu = np.nanmean(colunas["GPUBusy"][jogo])
    clique = np.nanmedian(colunas["ClickToPhotonLatency"])
    return (n / segundos, 1000 / mediana, p95, p99, desvio, desvio / tempos.mean(), low_1, low_01, classes,
            engasgos, exibidos, cpu, gpu, clique)

melhor = None
for _ in range(3):
    inicio = time.process_time()
    resumos()
    gasto = time.process_time() - inicio
    melhor = gasto if melhor is None else min(melhor, gasto)
print(f"{melhor * 1000:.1f}")
EOF
)"
printf '%9s %12s %10s %10s %14s\n' linhas resumos_ms sort_ms numpy_ms numpy/resumos
printf '%9s %12s %10s %10s %13.1fx\n' "$n" "$resumos" "$ordenar" "$numpy" \
  "$(awk -v a="$numpy" -v b="$resumos" 'BEGIN { print a / b }')"
echo "cat /proc/loadavg: $(cat /proc/loadavg)"
