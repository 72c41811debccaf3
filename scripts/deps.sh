#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing, so a second run
# does no network work. Sourced by scripts/play and scripts/test.
set -euo pipefail

PAWPRINT_PACKAGES=(
  build-essential cmake pkg-config ccache
  libbullet-dev librecast-dev
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev
  libvorbis-dev
  libimgui-dev libstb-dev libglm-dev
  libsqlite3-dev nlohmann-json3-dev libspdlog-dev libcli11-dev
  libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  libdw-dev
)
# Packages only the tests need (the windowed screenshot test runs under a virtual display).
PAWPRINT_TEST_PACKAGES=(xvfb xauth libgl1-mesa-dri desktop-file-utils appstream xdotool x11-utils)
# Packages only scripts/fuzz needs: clang and its runtime libraries (libFuzzer, the sanitizers).
PAWPRINT_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

pawprint_missing() {
  local p missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]:-}"
}

pawprint_install() {
  local missing
  missing=$(pawprint_missing "$@")
  [ -z "$missing" ] && return 0
  echo "pawprint: installing missing packages: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
      echo "pawprint: need root (or sudo) to install: $missing" >&2; return 1; fi
  fi
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
}

# Configures (once) and builds one build folder. $1 = folder, rest = extra CMake options.
# PAWPRINT_JOBS limits the parallel jobs (default: one per processor).
# The project's own builds treat warnings as errors (PAWPRINT_WERROR), also in a folder that was
# configured without it.
pawprint_build() {
  local dir=$1; shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    # Sources built with a precompiled header are cached only when ccache may ignore the
    # header's own defines and timestamps.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  fi
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    # Line tables only (-g1): stack traces keep file and line, and a clean build costs about a
    # fifth less than with full debug information.
    cmake -S "$PAWPRINT_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAWPRINT_WERROR=ON \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
      "${launcher[@]+"${launcher[@]}"}" "$@"
  elif ! grep -q '^PAWPRINT_WERROR:BOOL=ON$' "$dir/CMakeCache.txt"; then
    cmake -S "$PAWPRINT_ROOT" -B "$dir" -DPAWPRINT_WERROR=ON
  fi
  cmake --build "$dir" --parallel "${PAWPRINT_JOBS:-$(nproc)}"
}
