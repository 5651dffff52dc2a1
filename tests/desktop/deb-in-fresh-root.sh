#!/usr/bin/env bash
# The Debian package as a newcomer meets it: built by CPack from BUILD_DIR
# (a build configured for /usr, as make package-test makes build-package),
# checked by lintian, installed with apt into a fresh Debian 12 root (a
# minimal debootstrap, made once and kept under $FRESH_DIR), tried there,
# and removed again without a trace.
#   tests/desktop/deb-in-fresh-root.sh [BUILD_DIR]
# Exits 77 (skipped), saying why, where no root can be made: not root, no
# debootstrap, no mirror.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build-package}" && pwd)
skip() { echo "deb-in-fresh-root: skipped: $*" >&2; exit 77; }
fail() { echo "deb-in-fresh-root: FAILED: $*" >&2; exit 1; }

# The programs look for their modules in the prefix they were configured for.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
[ "$prefix" = /usr ] || fail "$build is configured for ${prefix:-no prefix}; a package's build is for /usr:
  cmake -S $source_dir -B $build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build $build"

for tool in cpack dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh package)"
done
rm -f "$build"/corvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack -G DEB"
debs=("$build"/corvane_*_*.deb)
[ -f "${debs[0]}" ] || fail "no corvane_<version>_<arch>.deb in $build"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
[ "$(basename "$deb")" = "corvane_${version}_${arch}.deb" ] || fail "named $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no dependencies found by dpkg-shlibdeps"
dpkg-deb -f "$deb" Depends | grep -q 'libspng0' || fail "no dependency on libspng0, which writes the PNG files"
dpkg-deb -f "$deb" Depends | grep -q 'qt6-image-formats-plugins' || fail "no dependency on Qt's WebP and TIFF readers"
for script in preinst postinst prerm postrm; do
    dpkg-deb -I "$deb" "$script" >/dev/null 2>&1 && fail "it has a $script script"
done
if dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./usr/' | grep -q .; then
    fail "files outside /usr"
fi
lint=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' || true)
echo "$lint"
if grep -q '^E:' <<<"$lint"; then fail "lintian reports errors"; fi
# Built hardened, as Debian's own packages are.
# (A tag of that family, not an override's note naming one.)
if grep -qE '^[EWI]: [^:]+: hardening-' <<<"$(lintian --tag-display-limit 0 -I "$deb" 2>&1)"; then fail "lintian finds it unhardened"; fi

[ "$(id -u)" -eq 0 ] || skip "a fresh root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is missing (scripts/install-deps.sh package)"
base=${FRESH_DIR:-/var/tmp/fresh-debian}
pristine=$base/pristine
if [ ! -x "$pristine/bin/bash" ]; then
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    mkdir -p "$base"
    debootstrap --variant=minbase bookworm "$pristine.new" "${mirror:-http://deb.debian.org/debian}" \
        >"$base/debootstrap.log" 2>&1 || skip "debootstrap failed (see $base/debootstrap.log)"
    mv "$pristine.new" "$pristine"
fi
root=$(mktemp -d "$base/deb-XXXX")
cleanup() {
    for m in dev/pts dev proc sys; do umount -l "$root/$m" 2>/dev/null || true; done
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT
cp -a "$pristine/." "$root/"
cp /etc/resolv.conf "$root/etc/resolv.conf"
for m in proc sys dev dev/pts; do mount --bind "/$m" "$root/$m"; done
mkdir -p "$root/tmp/try"
cp "$deb" "$root/tmp/try/"
cp "$source_dir/tests/data/cli/ti92-10x2.92i" "$root/tmp/try/plot.92i"
cp "$source_dir/tests/data/images/pattern-lossless.webp" "$source_dir/tests/data/images/pattern.tiff" "$root/tmp/try/"

# As a user would: apt pulls what the package needs; then the tools the
# checks use (xdg-mime, man).
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive /bin/bash -euo pipefail -c '
cd /tmp/try
fail() { echo "deb-in-fresh-root: FAILED: $*" >&2; exit 1; }
apt-get update -q >/dev/null
apt-get install -y -q ./corvane_*.deb >apt.log 2>&1 || { cat apt.log; fail "apt-get install ./corvane_*.deb"; }
apt-get install -y -q xdg-utils man-db >>apt.log 2>&1 || { cat apt.log; fail "apt-get install xdg-utils man-db"; }
dpkg -L corvane | sort >files

corvane-convert info plot.92i | grep -qx "Check : ok" || fail "corvane-convert info"
# A PNG read back needs the image module, which the package puts where
# the installed converter looks for it.
corvane-convert convert --scale 2 plot.92i big.png || fail "corvane-convert convert plot.92i big.png"
corvane-convert convert --fit big.png back.92i || fail "corvane-convert convert big.png back.92i (the image module)"
corvane-convert info back.92i | grep -qx "Check : ok" || fail "corvane-convert info back.92i"
# Qt reads WebP and TIFF through the plugins the package depends on.
for image in pattern-lossless.webp pattern.tiff; do
    corvane-convert convert "$image" "$image.92i" || fail "corvane-convert convert $image (Qt'"'"'s image plugins)"
done
printf "neutral" >any.89i
type=$(xdg-mime query filetype any.89i)
[ "$type" = image/x-ti89-picture ] || fail "xdg-mime query filetype any.89i says $type"
grep -q "image/x-ti89-picture=org.corvane.corvane.desktop;" /usr/share/applications/mimeinfo.cache || fail "no handler in mimeinfo.cache"

exec_line=$(sed -n "s/^Exec=//p" /usr/share/thumbnailers/corvane.thumbnailer)
read -r -a exec_words <<<"$exec_line"
for i in "${!exec_words[@]}"; do
    case ${exec_words[i]} in %s) exec_words[i]=128 ;; %i) exec_words[i]=/tmp/try/plot.92i ;; %o) exec_words[i]=/tmp/try/thumb.png ;; esac
done
"${exec_words[@]}" || fail "the thumbnailer'"'"'s Exec line"
[ "$(head -c 8 thumb.png | od -An -tx1 | tr -d " \n")" = 89504e470d0a1a0a ] || fail "the thumbnail is no PNG"

man -P cat corvane-convert 2>/dev/null | grep -q "EXIT STATUS" || fail "man corvane-convert"

# The udev rule for the TI cables, where udev reads a package'"'"'s rules, and
# as udev parses it: udevadm verify where it exists (systemd 253 on), else
# udevadm test, which reads every rule file first and names the file and
# line of each thing it cannot take.
rule=/usr/lib/udev/rules.d/60-corvane-ti-link.rules
grep -qx "$rule" files || fail "the package has no $rule"
apt-get install -y -q udev >>apt.log 2>&1 || { cat apt.log; fail "apt-get install udev"; }
if udevadm verify --help >/dev/null 2>&1; then
    udevadm verify "$rule" || fail "udevadm verify $rule"
else
    parsed=$(udevadm test --action=add /sys/devices/virtual/mem/null 2>&1 || true)
    grep -qx "Reading rules file: $rule" <<<"$parsed" || { echo "$parsed"; fail "udevadm test does not read $rule"; }
    if grep "^$rule:" <<<"$parsed"; then fail "udev cannot parse $rule"; fi
fi

apt-get remove -y -q corvane >>apt.log 2>&1 || fail "apt-get remove corvane"
while read -r path; do
    [ -d "$path" ] && continue
    [ -e "$path" ] && fail "$path is left after apt-get remove"
done <files
grep -rqs "x-ti89-picture\|corvane" /usr/share/mime/mime.cache /usr/share/applications/mimeinfo.cache \
    /usr/share/icons/hicolor/icon-theme.cache && fail "a cache still names corvane"
type=$(xdg-mime query filetype any.89i)
[ "$type" != image/x-ti89-picture ] || fail "the file type is still known after apt-get remove"
echo "deb-in-fresh-root: installed, tried and removed $(ls corvane_*.deb)"
'
