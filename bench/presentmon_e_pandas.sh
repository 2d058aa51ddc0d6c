# Sourced by the benches that set the PresentMon reader beside pandas: with `build` and `nome` set,
# gives `bench` (build/bench_presentmon) and `python` (the first Python with pandas and numpy: the one
# on the path or QUELMO_PYTHON, else the system's, Debian's python3-pandas), or ends the script.
bench="$build/bench_presentmon"
[ -x "$bench" ] || { echo "$nome: falta $bench (cmake -DQUELMO_BENCH=ON; cmake --build build --target bench_presentmon)" >&2; exit 2; }
python=""
for p in "${QUELMO_PYTHON:-python3}" /usr/bin/python3; do
  if "$p" -c 'import pandas, numpy' 2>/dev/null; then python="$p"; break; fi
done
[ -n "$python" ] || { echo "$nome: falta o pandas (apt-get install python3-pandas)" >&2; exit 2; }
