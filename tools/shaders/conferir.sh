#!/usr/bin/env bash
# Compiles every entry the frame generator uses out of its HLSL program with glslangValidator, with the
# bindings the Vulkan card lays out, and validates each SPIR-V module with spirv-val.
#   conferir.sh <geracao.hlsl> <gpu_do_gerador.hpp>
set -euo pipefail
hlsl="$1"
cabecalho="$2"
for f in glslangValidator spirv-val; do
  command -v "$f" >/dev/null || { echo "falta $f: rode scripts/dependencias.sh" >&2; exit 1; }
done
# The entries, as the program's entry enumeration lists them.
entradas=$(sed -n '/enum class EntradaDoShader/,/};/p' "$cabecalho" | sed '1d;$d' | tr -d ' \n' | tr ',' ' ')
[ -n "$entradas" ] || { echo "nenhuma entrada achada em $cabecalho" >&2; exit 1; }
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
falhas=0
for e in $entradas; do
  # The stage: the vertex entry, a compute entry right after [numthreads(...)], else a pixel one.
  if [ "$e" = VS ]; then
    estagio=vert
  elif grep -B1 -E "^[a-z0-9]+ $e\(" "$hlsl" | grep -q '^\[numthreads'; then
    estagio=comp
  else
    estagio=frag
  fi
  grep -qE "^[a-z0-9]+ $e\(" "$hlsl" || { echo "FALHOU $e: a entrada não está em $hlsl"; falhas=$((falhas + 1)); continue; }
  if ! glslangValidator -D --target-env vulkan1.2 -S "$estagio" -e main --source-entrypoint "$e" --hlsl-iomap \
      --stb 0 --ssb 5 --sub 6 --suavb 7 --sib 7 -o "$temp/$e.spv" "$hlsl" >"$temp/$e.txt" 2>&1; then
    echo "FALHOU $e ($estagio):"
    cat "$temp/$e.txt"
    falhas=$((falhas + 1))
    continue
  fi
  if ! spirv-val --target-env vulkan1.2 "$temp/$e.spv" >"$temp/$e.val" 2>&1; then
    echo "FALHOU $e ($estagio) no spirv-val:"
    cat "$temp/$e.val"
    falhas=$((falhas + 1))
    continue
  fi
  echo "ok $e ($estagio)"
done
[ "$falhas" -eq 0 ] || { echo "$falhas entrada(s) com erro"; exit 1; }
