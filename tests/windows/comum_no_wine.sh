# Sourced by the Wine tests that drive quelmo.exe and reg.exe: needs wine_sh, prefixo, saidas (a folder
# of the test's own) and lote (the batch file's path under C:\, with backslashes).
# Output goes through files, never a pipe: Wine's server and the programs a run leaves behind (one
# still being started when the program exits stays suspended) keep the first client's standard error,
# and a pipe would never reach its end.
wine_em_arquivo() {  # wine_em_arquivo <entrada> <programa> [args...]: its output, CRs dropped
  local entrada="$1"; shift
  "$wine_sh" "$prefixo" "$@" <"$entrada" >"$saidas/saida" 2>&1
  tr -d '\r' <"$saidas/saida"
}
# Each Wine start costs seconds: the reg.exe calls of one step go in one batch file, run by one cmd.exe.
em_lote() {
  local arquivo="$prefixo/drive_c/${lote//\\//}"
  printf '@echo off\r\n' >"$arquivo"
  printf '%s\r\n' "$@" >>"$arquivo"
  wine_em_arquivo /dev/null cmd /c "C:\\$lote"
}
# The three values disable_gamedvr writes, the lines that read them back, and a state of them the tweak
# has to give back: a DWORD with a value of its own, a REG_SZ where the tweak writes a DWORD, an absent one.
VALORES_DO_GAMEDVR=(
  'HKCU\System\GameConfigStore|GameDVR_Enabled'
  'HKCU\Software\Microsoft\Windows\CurrentVersion\GameDVR|AppCaptureEnabled'
  'HKLM\SOFTWARE\Policies\Microsoft\Windows\GameDVR|AllowGameDVR'
)
LER_O_GAMEDVR=()
for v in "${VALORES_DO_GAMEDVR[@]}"; do
  LER_O_GAMEDVR+=("echo == ${v%%|*} ${v##*|}" "reg query \"${v%%|*}\" /v ${v##*|}" "echo (codigo %errorlevel%)")
done
PREPARAR_O_GAMEDVR=(
  'reg add "HKCU\System\GameConfigStore" /v GameDVR_Enabled /t REG_DWORD /d 2 /f >nul'
  'reg add "HKCU\Software\Microsoft\Windows\CurrentVersion\GameDVR" /v AppCaptureEnabled /t REG_SZ /d 1 /f >nul'
  'reg delete "HKLM\SOFTWARE\Policies\Microsoft\Windows\GameDVR" /v AllowGameDVR /f >nul 2>nul'
)
# The state PREPARAR_O_GAMEDVR leaves, as LER_O_GAMEDVR reads it.
gamedvr_preparado() { grep -q 'REG_DWORD *0x2' <<<"$1" && grep -q 'REG_SZ *1' <<<"$1"; }
# The console of a run of quelmo.exe, through its http host: the address with the secret in its output,
# the secret's cookie taken, then each command posted from the console's origin.
entrar_no_console() {  # entrar_no_console <the run's output file>: sets origem
  local endereco
  endereco="$(grep -o 'http://127\.0\.0\.1:[0-9]*/?segredo=[0-9a-f]*' "$1" | head -n 1)"
  origem="${endereco%%/\?*}"
  curl -s --noproxy '*' -o /dev/null -c "$saidas/cookies" "$endereco"
}
invocar() {  # invocar <command> <JSON arguments>: the answer in $saidas/corpo
  curl -s --noproxy '*' -o "$saidas/corpo" -b "$saidas/cookies" -H "Origin: $origem" -X POST -d "$2" \
    "$origem/__quelmo/invocar/$1"
}
