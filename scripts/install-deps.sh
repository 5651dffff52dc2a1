#!/usr/bin/env bash
# Installs from Debian's packages what Corvane needs, one group at a time:
#   scripts/install-deps.sh [GROUP...]
#   build   compiling and running both programs (always included)
#   test    the test tools: X server, libtifiles, desktop and AT-SPI tools
#   fuzz    clang and its fuzzing and sanitizer runtimes
#   bench   Google Benchmark and what the whole-process figures run
#   pictures the sample photographs, documents and screenshots that the
#           quality bench scores (make bench; CI only builds the bench)
#   package the Debian package's tools: dpkg-shlibdeps, lintian, and
#           debootstrap for the fresh root it is tried in
# Quick when everything is already there; asks apt only for what is missing.
set -euo pipefail

declare -A groups=(
    [build]="make cmake g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-image-formats-plugins zlib1g-dev libspng-dev libjpeg62-turbo-dev fonts-dejavu-core fonts-liberation
            libticalcs-dev libticables-dev libtifiles-dev libticonv-dev libusb-1.0-0-dev"
    [test]="libtifiles-dev libcbor-dev xvfb xauth x11-utils libxtst-dev
            desktop-file-utils shared-mime-info gtk-update-icon-cache appstream
            libglib2.0-bin xdg-utils libfile-mimeinfo-perl
            dbus-daemon at-spi2-core python3 python3-gi gir1.2-atspi-2.0 strace
            xdotool xclip exfat-fuse exfatprogs imagemagick bash-completion zsh fish man-db"
    [fuzz]="clang libclang-rt-14-dev"
    [package]="dpkg-dev lintian debootstrap"
    [bench]="libbenchmark-dev libtifiles-dev imagemagick python3 python3-pil libgdk-pixbuf2.0-bin xvfb xauth x11-utils
            dbus-daemon at-spi2-core valgrind strace"
    [pictures]="python3-skimage opencv-doc python-skimage-doc"
)

packages=()
for group in build "$@"; do
    if [ -z "${groups[$group]+set}" ]; then
        echo "install-deps: no group '$group' (build, test, fuzz, bench, pictures, package)" >&2
        exit 2
    fi
    read -r -d '' -a listed <<<"${groups[$group]}" || true
    packages+=("${listed[@]}")
done

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | sort -u)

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
