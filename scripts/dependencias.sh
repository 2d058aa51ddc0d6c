#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quick when they are already there.
set -euo pipefail

PACOTES=(
  build-essential cmake ninja-build pkg-config
  # A faster linker: every test program loads every library whole (the build falls back to ld without it).
  lld
  nlohmann-json3-dev libfmt-dev libutf8proc-dev
  libbackward-cpp-dev libdw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev openssl
  # The HTTPS contract's stand-in server, which every back end's client (Wine's too) is tested against.
  python3
  # The window host and the embedded pages; its tests open windows on a virtual display.
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev
  xvfb xcompmgr xdotool x11-apps
  # The pages' browser tests drive Debian's chromium (Playwright downloads no browser here).
  chromium
  # The machine report's PDF read back (page sizes, text per page, pictures of the pages).
  poppler-utils
  # The frame generator's card back end: Vulkan (lavapipe, a CPU device, here) and HLSL → SPIR-V.
  libvulkan-dev mesa-vulkan-drivers glslang-dev glslang-tools spirv-tools
  # The Windows build (scripts/testar_windows.sh): the cross compiler, GoogleTest's sources to build
  # for the target, Wine to run the suites and quelmo.exe, curl to reach its http host.
  g++-mingw-w64-x86-64-posix googletest wine64 curl
  # The zip a player downloads, and its listing read back; the installer beside it (makensis).
  zip unzip nsis
)
# The pages are built with node and npm; the machine image brings them, Debian's are the fallback.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  PACOTES+=(nodejs npm)
fi

faltando=()
for p in "${PACOTES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltando+=("$p")
done

if ((${#faltando[@]})); then
  echo "instalando: ${faltando[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${faltando[@]}"
fi

# PowerShell 7, for the check that reads every script the program sends with PowerShell's own parser: a
# .NET tool in the build's own folder, when the machine has the .NET SDK (the check says it was skipped
# without it).
VERSAO_DO_PWSH=7.6.9
pasta_do_pwsh="${QUELMO_BUILD:-$(cd "$(dirname "$0")/.." && pwd)/build}/ferramentas/pwsh"
if command -v dotnet >/dev/null; then
  # The tool folder keeps each installed version under .store: no need to start PowerShell to ask.
  if [ ! -x "$pasta_do_pwsh/pwsh" ] || [ ! -d "$pasta_do_pwsh/.store/powershell/$VERSAO_DO_PWSH" ]; then
    echo "instalando PowerShell $VERSAO_DO_PWSH em $pasta_do_pwsh"
    rm -rf "$pasta_do_pwsh"
    DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
      dotnet tool install --tool-path "$pasta_do_pwsh" PowerShell --version "$VERSAO_DO_PWSH" >/dev/null
  fi
else
  echo "sem dotnet: o PowerShell não será instalado e a leitura dos scripts fica de fora dos testes"
fi
