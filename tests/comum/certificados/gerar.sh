#!/usr/bin/env bash
# Makes the stand-in servers' certificates once; they are checked in and last a century, so the tests
# never depend on the date. Run again only to change names: the old files are replaced.
#   ca.pem                    the machine's test CA (the only one the simulated PC trusts)
#   servidor.pem/.key         leaf of that CA for every host the build names
#   outro-nome.pem/.key       leaf of that CA for a name no build uses
#   outra-ca.pem              another CA, and outra-ca-servidor.pem/.key, its leaf for the right names
set -euo pipefail
cd "$(dirname "$0")"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
DIAS=36500
NOMES="DNS:servidor.quelmo.test,DNS:arquivos.quelmo.test,DNS:api.versoes.test,DNS:versoes.test,DNS:velocidade.test"
NOMES+=",DNS:ipinfo.test,DNS:servers-frontend.fivem.net"

ca() {  # <name> <CN>
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$t/$1.key" -out "$1.pem" -days $DIAS -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
folha() {  # <name> <ca> <SAN>
  openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$t/$1.csr" -subj "/CN=$(echo "${3#DNS:}" | cut -d, -f1)" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$3" >"$t/$1.ext"
  openssl x509 -req -in "$t/$1.csr" -CA "$2.pem" -CAkey "$t/$2.key" -CAcreateserial -out "$1.pem" -days $DIAS \
    -extfile "$t/$1.ext" 2>/dev/null
  rm -f "$2.srl"
}
ca ca "QUELMO CA de teste"
ca outra-ca "Outra CA de teste"
folha servidor ca "$NOMES"
folha outro-nome ca "DNS:outro-nome.test"
folha outra-ca-servidor outra-ca "$NOMES"
