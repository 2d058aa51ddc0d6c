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
  # The zip a player downloads, and its listing read back.
  zip unzip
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
