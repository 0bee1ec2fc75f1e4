#!/bin/sh
# The install tree: cmake --install into a scratch prefix, every file in its
# place, the desktop entry and the metadata validated by Debian's tools, and
# the installed program keeping its files in the per-user folder although
# its prefix is writable.
#   check_install.sh <build dir> <scratch dir>
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
prefix=$scratch/prefix
mkdir -p "$scratch"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log"

id=ru.korvane.ImMensur
fail() { echo "FAIL: $*"; exit 1; }
for f in bin/ImMensur libexec/immensur-scan share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/ImMensur/installed; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
for n in 16 22 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${n}x$n/apps/$id.png
  [ -f "$png" ] || fail "no ${n}x$n icon"
  # The PNG header's width and height are those of its folder.
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$size" = "${n}x$n" ] || fail "icon ${n}x$n is $size"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "the SVG icon is no SVG"
[ -x "$prefix/bin/ImMensur" ] || fail "bin/ImMensur is not executable"

desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
grep -q '^MimeType=image/jpeg;image/png;image/bmp;image/tiff;$' "$prefix/share/applications/$id.desktop" \
  || fail "MimeType"
# Both languages of the interface, in the menu's texts and in the metadata.
for key in Name GenericName Comment; do
  grep -q "^$key=" "$prefix/share/applications/$id.desktop" && grep -q "^$key\[ru\]=" "$prefix/share/applications/$id.desktop" \
    || fail "the desktop entry's $key in English and Russian"
done
for lang in ru en; do
  grep -q "<lang>$lang</lang>" "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metadata's languages ($lang)"
done

# Started from the installed tree (writable here) with no IMMENSUR_HOME: its
# folders appear in the per-user data folder, none beside the program.
data=$scratch/data
mkdir -p "$data"
# Qt's runtime folder too, or Qt makes one in the temporary folder.
mkdir -p -m 700 "$scratch/runtime"
env -u IMMENSUR_HOME HOME="$scratch" XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$scratch/config" \
  XDG_RUNTIME_DIR="$scratch/runtime" \
  QT_QPA_PLATFORM=offscreen "$prefix/bin/ImMensur" >"$scratch/run.log" 2>&1 &
pid=$!
i=0
while [ ! -d "$data/ImMensur/Image" ] && [ $i -lt 300 ] && kill -0 $pid 2>/dev/null; do
  sleep 0.1
  i=$((i + 1))
done
kill -9 $pid 2>/dev/null || true
wait $pid 2>/dev/null || true
[ -d "$data/ImMensur/Config" ] && [ -d "$data/ImMensur/Image" ] \
  || { cat "$scratch/run.log"; fail "no Config and Image in the per-user folder"; }
[ ! -e "$prefix/bin/Config" ] && [ ! -e "$prefix/bin/Image" ] || fail "the installed program wrote beside itself"
echo "install tree checked: $prefix"
