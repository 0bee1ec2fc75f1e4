#!/bin/sh
# Runs the Windows probe against Ludrix.dll under Wine, in a Wine prefix of its
# own in the build tree.
#   RunUnderWine.sh <LudrixProbe.exe> <Ludrix.dll> <prefix directory>
# Exit status 77 (the test's skip code) only where there is nothing to run or
# no Wine that can start a 32-bit program; the reason is printed.
probe=$1 dll=$2 prefix=$3

skip() {
  echo "SKIPPED: $*"
  exit 77
}

[ -n "$dll" ] && [ -f "$dll" ] || skip "Ludrix.dll is not built here (no MinGW i686 cross compiler)"
[ -f "$probe" ] || skip "the probe $probe is not built"
command -v wine >/dev/null 2>&1 || skip "Wine is not installed (packages wine and wine32:i386, see README)"

# Wine wants absolute paths, for the prefix and for the library alike.
mkdir -p "$prefix" || exit 1
prefix=$(cd "$prefix" && pwd) || exit 1
dll=$(realpath "$dll") || exit 1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win32
# Wine keeps its server's folder in the temporary folder after the server
# ends: a temporary folder of this run's own takes it, removed at the end.
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
# No Mono or Gecko installers on the first start, and no window: the probe is
# a console program.
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Z: is the root of the Unix file system in every Wine prefix.
windll="Z:$(printf '%s' "$dll" | sed 's|/|\\|g')"
out=$(wine "$probe" "$windll" 2>&1)
rc=$?
printf '%s\n' "$out"
# Let this prefix's wineserver finish, so that the test leaves nothing running.
wineserver -w
case $out in
  *"Ludrix probe started"*) exit $rc ;;
  *) skip "Wine could not start a 32-bit Windows program here (exit status $rc)" ;;
esac
