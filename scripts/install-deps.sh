#!/usr/bin/env bash
# Installs what building and testing Corvane needs, from Debian's packages.
# Quick when everything is already there; asks apt only for what is missing.
set -euo pipefail

packages=(
    make cmake g++ pkg-config
    qt6-base-dev qt6-qpa-plugins
    libtifiles-dev
    xvfb xauth x11-utils
    fonts-dejavu-core fonts-liberation
    libbenchmark-dev
    clang libclang-rt-14-dev
    desktop-file-utils shared-mime-info
    python3
    dbus-daemon at-spi2-core valgrind
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "install-deps: missing packages (${missing[*]}); run as root or install sudo" >&2
    exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
