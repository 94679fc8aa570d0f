#!/usr/bin/env bash
# Installs the Debian 12 packages that building and playing need, and with no
# argument those that testing needs too, asking apt only when one is missing.
# Usage: install-deps.sh [play]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libx11-dev libopenmpt-dev libpng-dev libenet-dev
  libcli11-dev libtomlplusplus-dev
)
case "${1:-}" in
  play) ;;
  "")
    packages+=(
      libgtest-dev libgmock-dev libbenchmark-dev
      xvfb xfonts-base xdotool imagemagick x11-utils
      clang libclang-rt-14-dev
      desktop-file-utils appstream groff-base dpkg-dev file matchbox-window-manager
      iproute2 nftables
    )
    ;;
  *)
    echo "usage: $0 [play]" >&2
    exit 2
    ;;
esac

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
