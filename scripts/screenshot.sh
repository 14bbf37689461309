#!/usr/bin/env bash
# Takes a picture of the main window on a virtual X screen, and the pictures
# the GUI tests grab: the loader dialog, the About box, the window after a run,
# out of range, refusing, enlarged, the learning curve and the rule table.
#   scripts/screenshot.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to build/, OUT_DIR to the current folder. Needs xvfb and
# imagemagick (for import).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-.}
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in xvfb-run import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb imagemagick)" >&2; exit 1; }
done
[ -x "$build/geseco" ] || { echo "no $build/geseco: build it first" >&2; exit 1; }

# The program writes nothing until material is loaded; run it from a scratch
# folder all the same.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" &
  pid=$!
  sleep 3
  import -window root "$2/geseco-main.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' _ "$build/geseco" "$out"
echo "$out/geseco-main.png"

if [ -x "$build/gui_tests" ]; then
  GESECO_GRAB_DIR="$out" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$build/gui_tests" GrabForms >/dev/null
  ls "$out"/geseco-loader.png "$out"/geseco-about.png "$out"/geseco-after-run.png \
    "$out"/geseco-pop-out-of-range.png "$out"/geseco-refusal-balloon.png \
    "$out"/geseco-curve-during.png "$out"/geseco-curve-after.png "$out"/geseco-rule-table.png \
    "$out"/geseco-enlarged.png 2>/dev/null || true
fi
