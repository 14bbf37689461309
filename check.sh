#!/usr/bin/env bash
# Builds geseco with its tests (installing what it needs on Debian) and runs every test headless.
set -eu
geseco_root=$(cd "$(dirname "$0")" && pwd)
. "$geseco_root/scripts/deps.sh"
geseco_install_packages
geseco_build "$geseco_root/build"
export QT_QPA_PLATFORM=offscreen
cd "$geseco_root/build"
ctest --output-on-failure -j "$(nproc)"
