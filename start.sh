#!/usr/bin/env bash
# Builds geseco (installing what it needs on Debian) and starts it.
set -eu
geseco_root=$(cd "$(dirname "$0")" && pwd)
. "$geseco_root/scripts/deps.sh"
geseco_install_packages
geseco_build "$geseco_root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display to show the window on (DISPLAY is not set)." >&2
  echo "Start it under a virtual X server instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1024x768x24' $geseco_root/build/geseco" >&2
  exit 1
fi
exec "$geseco_root/build/geseco"
