#!/usr/bin/env bash
# A learning run in the window with the learning curve shown against hidden,
# alternately in one process, on copies of real data sets (bench options of
# common.sh, 5 runs of each kind):
#   bench/window_curve.sh [BUILD] [DATASETS] [NAME...]
# Defaults: build/, ../shared/datasets, soybean nursery adult.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
datasets=${2:-$root/../shared/datasets}
shift $(( $# > 2 ? 2 : $# ))
names=${*:-soybean nursery adult}
. "$root/bench/common.sh"
[ -x "$build/geseco_window_bench" ] || { echo "no $build/geseco_window_bench: build it first" >&2; exit 1; }
[ -d "$datasets" ] || { echo "no data sets in $datasets" >&2; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in $names; do
  cp -r "$datasets/$name" "$work/$name"
  stem=$work/$name/$name
  options=$(bench_options "$stem" | sed 's/--seed 1 //')
  echo "== $name ($options)"
  # shellcheck disable=SC2086
  "$build/geseco_window_bench" "$stem" --runs 5 $options \
    2> >(grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR >&2) | sed -n '1p;$p'
done
