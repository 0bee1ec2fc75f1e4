#!/usr/bin/env bash
# One entry for a new machine:
#   ./build.sh run    install what is missing, build, start ImMensur
#   ./build.sh test   install what is missing, build, run every test headless
#   ./build.sh deps   only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-dev
  fonts-dejavu-core locales
  xvfb xauth imagemagick poppler-utils
  clang libclang-rt-14-dev
  g++-mingw-w64-i686 binutils-mingw-w64-i686)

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

case "${1:-}" in
  deps) deps ;;
  run)
    deps; build
    exec ./build/src/shell/ImMensur ;;
  test)
    deps; build
    cd build && LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=offscreen \
      ctest --output-on-failure -j"$JOBS" ;;
  *) echo "usage: $0 run|test|deps" >&2; exit 2 ;;
esac
