#!/usr/bin/env bash
# com_servidor_https.sh <command...>: runs the command with the HTTPS contract's stand-in server up
# (tests/comum/servidor_https.py, on the build machine's loopback, which Wine shares): its ports in
# QUELMO_SERVIDOR_HTTPS, the test authority's file as Wine names it in QUELMO_CA_HTTPS. The server
# ends with the command; the exit code is the command's.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
coproc SERVIDOR { exec python3 "$raiz/tests/comum/servidor_https.py"; }
entrada=${SERVIDOR[1]}
saida=${SERVIDOR[0]}
read -r portas <&"$saida"
export QUELMO_SERVIDOR_HTTPS="$portas" QUELMO_CA_HTTPS="Z:$raiz/tests/comum/certificados/ca.pem"
status=0
# Neither the command nor the Wine server it may start keeps the server's input open.
"$@" {entrada}>&- {saida}<&- || status=$?
exec {entrada}>&-
wait "$SERVIDOR_PID" || true
exit "$status"
