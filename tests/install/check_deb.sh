#!/bin/sh
# The Debian package: cpack -G DEB from the build tree, then what dpkg and
# lintian see in it: the program, the desktop files, the libraries it needs
# declared, the copyright and the changelog Debian's policy asks for, and
# none of Ludrix's files, which are for other programs.
#   check_deb.sh <build dir> <scratch dir> <version>
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAIL: $*"; exit 1; }
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(ls "$scratch"/immensur_*.deb)
[ -f "$deb" ] || fail "no program package"
[ "$(ls "$scratch"/*.deb | wc -l)" = 1 ] || fail "more packages than the program's"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-translations-l10n qt6-image-formats-plugins; do
  echo "$depends" | grep -q "$lib" || fail "$lib is not among the dependencies"
done
dpkg-deb -c "$deb" >"$scratch/contents"
for f in ./usr/bin/ImMensur ./usr/share/applications/ru.korvane.ImMensur.desktop \
         ./usr/share/metainfo/ru.korvane.ImMensur.metainfo.xml ./usr/share/ImMensur/installed \
         ./usr/share/icons/hicolor/48x48/apps/ru.korvane.ImMensur.png \
         ./usr/share/doc/immensur/copyright ./usr/share/doc/immensur/changelog.Debian.gz; do
  grep -q " $f\$" "$scratch/contents" || fail "$f is not in the package"
done
# The development files are not the program's.
if grep -E ' \./usr/include/| \./usr/lib/.*libLudrix| Ludrix\.dll$' "$scratch/contents"; then
  fail "the program's package holds Ludrix's files"
fi
# The changelog is the gzip of a Debian changelog naming this version.
dpkg-deb -x "$deb" "$scratch/root"
gzip -dc "$scratch/root/usr/share/doc/immensur/changelog.Debian.gz" | head -1 | grep -q "^immensur ($3-1) " \
  || fail "the changelog does not name version $3"
if command -v lintian >/dev/null 2>&1; then
  for p in "$deb"; do
    lintian --no-tag-display-limit "$p" >"$scratch/lintian.log" 2>&1 || true
    cat "$scratch/lintian.log"
    if grep -q '^E: ' "$scratch/lintian.log"; then fail "lintian reports errors on $(basename "$p")"; fi
  done
else
  echo "lintian is not installed: its check is left out"
fi
# The program as the package installs it: stripped, it still carries the
# version the about box shows, and it starts.
program=$scratch/root/usr/bin/ImMensur
if readelf -S "$program" | grep -q '\.debug_info'; then fail "the packaged program keeps its debug information"; fi
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C "$program" --version) \
  || fail "the packaged program does not answer --version"
[ "$version" = "Vizorta Mensur $3" ] || fail "the packaged program's version is '$version'"
echo "package checked: $deb"
