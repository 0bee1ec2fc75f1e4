#!/usr/bin/env bash
# One entry for a new machine:
#   ./build.sh run    install what is missing, build, start ImMensur
#   ./build.sh test   install what is missing, build, run every test headless
#   ./build.sh deps   only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
  qt6-l10n-tools qt6-tools-dev
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-dev zlib1g-dev
  libv4l-dev libturbojpeg0-dev
  libpng-dev libtiff-dev libvips-tools
  fonts-dejavu-core locales
  xvfb xauth imagemagick poppler-utils python3 xdotool lintian
  weston qt6-wayland
  qt6-svg-dev desktop-file-utils appstream dpkg-dev
  clang libclang-rt-14-dev
  libsane-dev libsane1 sane-utils
  libaravis-dev aravis-tools aravis-tools-cli libusb-1.0-0-dev libopencv-imgproc-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686)
# Wine runs the Windows probe of Ludrix.dll. It needs the i386 architecture;
# where it cannot be installed the build goes on and that one test is skipped.
WINE_PACKAGES=(wine wine32:i386)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

deps() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
  fi
  wine_deps
  # The tests run under the Russian locale, as on a user's machine.
  if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
    echo "Generating the ru_RU.UTF-8 locale"
    if [ -f /etc/locale.gen ]; then
      as_root sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
      grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
      as_root locale-gen >/dev/null
    else
      as_root localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
    fi
  fi
}

wine_deps() {
  local missing=()
  for p in "${WINE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
  fi
  if ! { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 update -qq &&
         as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"; }; then
    echo "WARNING: Wine could not be installed; the test LudrixDllUnderWine will be skipped" >&2
  fi
}

# IMM_JOBS limits the parallel compile and test jobs (several builds on one machine).
JOBS="${IMM_JOBS:-$(nproc)}"

build() {
  local launcher=()
  # A compiler cache, where one is installed, makes rebuilds of other checkouts cheap.
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build build --parallel "$JOBS"
}

# ctest starts every test case in a process of its own; a case that leaves
# something running (a timer, a window) only shows when its program runs all
# its cases in one process, as a developer does. So each test program runs
# once more, whole, in the environment ctest gives it.
whole_runs() {
  local programs
  programs=$(ctest -N -V | sed -n 's/^[0-9]*: Test command: \([^ ]*\) "--gtest_filter=.*/\1/p' | awk '!seen[$0]++')
  local logs failed=0 alone others
  logs=$(mktemp -d)
  # The programs whose cases time the GUI thread run after the others, one
  # at a time, as ctest runs those cases alone.
  alone=$(grep -Fxf whole-alone.txt <<<"$programs" || true)
  others=$(grep -Fvxf whole-alone.txt <<<"$programs" || true)
  echo "Whole runs of $(echo "$programs" | wc -l) test programs"
  # shellcheck disable=SC2016
  local one='p="$1"; n=$(basename "$p"); if (cd "$(dirname "$p")" && timeout 900 "$p") >"$2/$n.log" 2>&1; then echo "  passed whole: $n"; else echo "FAILED whole: $n"; touch "$2/$n.failed"; fi'
  [ -z "$others" ] || echo "$others" | xargs -P "$JOBS" -I{} sh -c "$one" _ {} "$logs"
  [ -z "$alone" ] || echo "$alone" | xargs -P 1 -I{} sh -c "$one" _ {} "$logs"
  for f in "$logs"/*.failed; do
    [ -e "$f" ] || continue
    failed=1
    echo "---- $(basename "$f" .failed), run whole:"
    grep -E '^\[  FAILED  \]|Failure|rror' "${f%.failed}.log" | head -40 || tail -40 "${f%.failed}.log"
  done
  rm -rf "$logs"
  return "$failed"
}

case "${1:-}" in
  deps) deps ;;
  run)
    deps; build
    exec ./build/src/shell/ImMensur ;;
  test)
    deps; build
    cd build
    export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen
    ctest --output-on-failure -j"$JOBS"
    whole_runs ;;
  *) echo "usage: $0 run|test|deps" >&2; exit 2 ;;
esac
