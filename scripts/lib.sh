# Shared by scripts/run and scripts/test: install what is missing, then build.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${COSTING_BUILD_DIR:-$ROOT/build}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libsqlite3-dev libpq-dev libpugixml-dev libzip-dev libxlsxwriter-dev
  googletest libgtest-dev libgmock-dev fonts-noto-cjk poppler-utils qt6-translations-l10n
  qt6-charts-dev libqt6opengl6-dev libxkbcommon-dev)
# A real X server for the desk tests that drive the windows with real key and mouse events.
TEST_PACKAGES=(xvfb xauth)
# Only when benchmarks are built (COSTING_BUILD_BENCH=ON, see README).
BENCH_PACKAGES=(libbenchmark-dev)

# Installs the Debian packages of the list that are not installed yet, and only those.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "missing packages (${missing[*]}) and no sudo to install them" >&2; return 1; }
    sudo=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build [target...]: configures $BUILD_DIR on first use, then builds the targets (all without).
build() {
  local jobs targets=()
  jobs=$(nproc)
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j "$jobs" "${targets[@]}"
}
