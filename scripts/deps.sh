# Installs the Debian packages that building and testing need, when they are missing.
# Sourced by start.sh and check.sh.

# libqt6opengl6-dev: the CMake package of qt6-charts-dev asks for Qt6OpenGL, which it does not depend on.
# pybind11-dev to python3-joblib: the Python module, built for /usr/bin/python3, and its tests.
geseco_packages="cmake ninja-build g++ qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev python3 parallel xvfb xauth fonts-liberation2 imagemagick x11-apps pybind11-dev python3-dev python3-pybind11 python3-numpy python3-pandas python3-sklearn python3-pytest python3-joblib"
# CI also checks the Debian packages it builds (the lintian test skips without lintian;
# cpack needs dpkg-shlibdeps) and the manual page and shell completion they carry.
if [ "${CI:-}" = true ]; then
  geseco_packages="$geseco_packages dpkg-dev lintian man-db"
fi
# The compiler of the sanitizer build that serves the tests and the libFuzzer
# harnesses alike (scripts/fuzz.sh): clang 16, whose C++20 is nearer to
# gcc 12's than clang 14's (which, for one, cannot capture a structured binding
# in a lambda), with its sanitizers and libFuzzer.
geseco_clang=clang++-16
geseco_clang_packages="clang-16 libclang-rt-16-dev"

geseco_missing_packages() {
  local missing=""
  for p in $geseco_packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

geseco_install_packages() {
  local missing
  missing=$(geseco_missing_packages)
  [ -z "$missing" ] && return 0
  echo "Installing Debian packages:$missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These packages are missing:$missing" >&2
      echo "Installing them needs root rights: run this script as root, or install sudo." >&2
      return 1
    fi
  fi
  $sudo apt-get update || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing || {
    echo "Could not install:$missing" >&2
    return 1
  }
}

# Configures DIR (once) with the options given and builds it: every target, or
# those named in geseco_targets.
geseco_build() {
  local dir=$1
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$geseco_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
  fi
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$(nproc)" ${geseco_targets:+--target $geseco_targets}
}

# The tree built with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings as errors), with the libFuzzer harnesses: its tests and its
# fuzzers share the objects. Line tables are all the reports need.
geseco_sanitizer_build() {
  local dir=$1
  shift
  geseco_packages="$geseco_clang_packages" geseco_install_packages || return 1
  geseco_build "$dir" -DCMAKE_CXX_COMPILER="$geseco_clang" -DGESECO_SANITIZE=address,undefined \
    -DGESECO_FUZZ=ON -DGESECO_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" "$@"
}
