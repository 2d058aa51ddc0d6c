#!/usr/bin/env bash
# Runs a Windows program under Wine over the given prefix: wine.sh <prefix> <program.exe> [args...]
# Headless and quiet; the prefix is made once (wineboot), under a lock, so parallel tests share it.
# The program's exit code is this script's.
set -euo pipefail
prefixo="$1"; shift
WINE="${QUELMO_WINE:-}"
if [ -z "$WINE" ]; then
  for c in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    if [ -n "$c" ] && [ -x "$c" ]; then WINE="$c"; break; fi
  done
fi
[ -n "$WINE" ] || { echo "wine64 não encontrado: rode scripts/dependencias.sh" >&2; exit 127; }
export WINEPREFIX="$prefixo" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers (they would ask through a window), no display needed.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$(dirname "$prefixo")"
(
  flock 9
  if [ ! -f "$prefixo/.pronto" ]; then
    rm -rf "$prefixo"
    # A fresh prefix takes tens of seconds on a loaded machine; give it room, then check it is whole.
    timeout 600 "$WINE" wineboot -i >/dev/null 2>&1 || true
    # Let a crash end the program instead of opening the debugger's window.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    "${WINESERVER:-$(dirname "$WINE")/wineserver}" -w 2>/dev/null || true
    if [ ! -f "$prefixo/system.reg" ] || [ ! -d "$prefixo/drive_c/windows/system32" ]; then
      echo "o prefixo do Wine em $prefixo não ficou pronto" >&2
      exit 1
    fi
    touch "$prefixo/.pronto"
  fi
  # Windows 10 (1903, build 18362) in what the program reads, RtlGetVersion and the registry's
  # CurrentVersion key alike: winecfg writes both, where the Wine key alone leaves the registry at
  # Windows 7's 7601. Wine writes no update revision; the one of 1903's last update goes beside it.
  # Prefixes made before this line get it too.
  if ! grep -q '"UBR"=dword:000004e8' "$prefixo/system.reg" 2>/dev/null; then
    "$WINE" winecfg /v win10 >/dev/null 2>&1 || true
    for chave in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' \
                 'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion'; do
      "$WINE" reg add "$chave" /v UBR /t REG_DWORD /d 1256 /f >/dev/null 2>&1 || true
      "$WINE" reg add "$chave" /v ReleaseId /t REG_SZ /d 1903 /f >/dev/null 2>&1 || true
    done
    "${WINESERVER:-$(dirname "$WINE")/wineserver}" -w 2>/dev/null || true
  fi
  # Without a display Wine loads no graphics driver and no window can be made; its null driver keeps
  # a desktop in memory instead (one 1024x768 display, its modes, windows, the foreground). Prefixes
  # made before this line get it too.
  if ! grep -q '"Graphics"="null"' "$prefixo/user.reg" 2>/dev/null; then
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /t REG_SZ /d null /f >/dev/null 2>&1 || true
    "${WINESERVER:-$(dirname "$WINE")/wineserver}" -w 2>/dev/null || true
  fi
) 9>"$prefixo.trava"
exec "$WINE" "$@"
