#!/usr/bin/env bash
# Pictures of the program as a user sees it, on a virtual X screen with a
# window manager (openbox, when installed) and driven by the keyboard
# (xdotool, when installed): the main window, its File and Rules menus, a
# parameter edit marked while it is typed, the help page; then the pictures
# the GUI tests grab on the same screen: the loader dialog, the About box, the
# window after a run, out of range, refusing, enlarged, the learning curve, the
# rule table, the menus, the status bar of a run under way, stopped and done,
# the rules cleared, the evaluation, the rule report, the classified cases,
# cross-validation under way and done, the help page.
#   scripts/screenshot.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to build/, OUT_DIR to the current folder. Needs xvfb and
# imagemagick (for import); openbox and xdotool are used when present.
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

# The program writes beside the material: run it on copies in a scratch folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$root/examples/." "$work/"
cd "$work"

xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  build=$1 out=$2 work=$3
  wm=
  if command -v openbox >/dev/null; then openbox & wm=$!; sleep 1; fi
  "$build/geseco" &
  pid=$!
  sleep 3
  import -window root "$out/geseco-main.png"
  if command -v xdotool >/dev/null; then
    window=$(xdotool search --sync --name "Genetic Algorithm" | head -1)
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key alt+f; sleep 0.5; import -window root "$out/geseco-keys-file-menu.png"
    xdotool key Escape; sleep 0.3
    xdotool key alt+r; sleep 0.5; import -window root "$out/geseco-keys-rules-menu.png"
    # The second Escape leaves the menu bar for the form again.
    xdotool key Escape Escape; sleep 0.3
    # "BitString 1 chance" emptied and typed over keystroke by keystroke; the
    # pointer rests on it for its tooltip.
    xdotool mousemove --window "$window" 372 62 click 1
    xdotool key ctrl+a BackSpace; sleep 0.2
    xdotool type --delay 80 "0,9"; sleep 0.3
    xdotool mousemove --window "$window" 374 64; sleep 1.5
    import -window root "$out/geseco-keys-marked.png"
    xdotool key ctrl+a; xdotool type "0.9"
    xdotool key F1; sleep 1; import -window root "$out/geseco-keys-help.png"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool key ctrl+q; sleep 1
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -x "$build/gui_tests" ]; then
    GESECO_GRAB_DIR="$out" "$build/gui_tests" GrabForms >"$work/grab.log" 2>&1 || {
      grep -A3 FAIL "$work/grab.log" >&2
      echo "the GUI tests could not take their pictures" >&2
    }
  fi
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
' _ "$build" "$out" "$work"
# The pictures of the whole screen cut to the windows on it.
if [ -x /usr/bin/convert ]; then
  for shot in main keys-file-menu keys-rules-menu keys-marked keys-help file-menu rules-menu \
      parameter-marked refusal-balloon evaluation cv-done; do
    # The empty screen around the windows, black, becomes a quiet grey.
    [ -f "$out/geseco-$shot.png" ] && /usr/bin/convert "$out/geseco-$shot.png" -trim +repage \
      -bordercolor black -border 1 -fill "#8c96a0" -draw "color 0,0 floodfill" -shave 1x1 \
      "$out/geseco-$shot.png"
  done
fi
ls "$out"/geseco-*.png
