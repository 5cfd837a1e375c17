#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent: does nothing when all packages are already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3 openssl curl ca-certificates
  clang-format
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcurl4-openssl-dev libc-ares-dev libicu-dev
  libimgui-dev libglfw3-dev libgl-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core
  fonts-noto-core fonts-noto-mono fonts-unifont
  libcjson-dev nlohmann-json3-dev
  liblitehtml-dev libgumbo-dev libstb-dev
  libmbedtls-dev
  liblz4-dev
  libgl1-mesa-dri xvfb xauth x11-utils imagemagick xdotool
  strace iproute2 util-linux
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
