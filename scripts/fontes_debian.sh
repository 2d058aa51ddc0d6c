#!/usr/bin/env bash
# Unpacks Debian 12 source packages (with Debian's own patches) into <folder>/<package>, for the Windows
# build to compile for its target what the build machine only has as Linux libraries or split headers.
# Use: fontes_debian.sh <folder> <package>... A package already unpacked there is not fetched again.
set -euo pipefail
destino="$1"; shift
mkdir -p "$destino"
faltando=()
for p in "$@"; do
  [ -f "$destino/$p/.pronto" ] || faltando+=("$p")
done
((${#faltando[@]})) || exit 0

# A source list of its own: the machine's apt configuration is left as it is.
apt_dir="$destino/.apt"
mkdir -p "$apt_dir/lists/partial"
printf 'deb-src http://deb.debian.org/debian bookworm main\n' > "$apt_dir/fontes.list"
opcoes=(-o "Dir::Etc::SourceList=$apt_dir/fontes.list" -o Dir::Etc::SourceParts=/dev/null
        -o "Dir::State::Lists=$apt_dir/lists" -o APT::Sandbox::User=root)
echo "baixando os fontes do Debian: ${faltando[*]}"
apt-get "${opcoes[@]}" -qq update
for p in "${faltando[@]}"; do
  trabalho="$(mktemp -d "$destino/.baixando-XXXXXX")"
  (cd "$trabalho" && apt-get "${opcoes[@]}" -qq source --download-only "$p" >/dev/null)
  rm -rf "${destino:?}/$p"
  # apt checked the files against the archive's signed index; the maintainer's own signature on the
  # .dsc would need a keyring the machine does not have.
  dpkg-source --no-check -x "$trabalho"/"$p"_*.dsc "$destino/$p" >/dev/null
  # dpkg-source leaves a copy of the upstream tarball beside what it unpacked.
  rm -rf "$trabalho" "$destino"/"$p"_*.orig.tar.*
  touch "$destino/$p/.pronto"
done
