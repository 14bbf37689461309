#!/usr/bin/env bash
# A sweep of a 3 x 3 grid ("Minimum covering" 1, 2 and 4 % of the learning
# examples x "BitString 1 chance" 0.5, 0.7, 0.9) with 5 folds, on every core
# and on one, side by side: the wall times, their ratio against the number of
# cores, the peak resident memory of the sweep against one learning run, and
# whether both sweeps gave the same table (the "seconds" column aside).
#   bench/cv_sweep.sh [BUILD_DIR] [DATASETS_DIR] [NAME...]   (default: nursery adult)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${1:-$root/build}
datasets=${2:-$root/../shared/datasets}
shift 2 2>/dev/null || shift $#
names=${*:-nursery adult}
cores=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
untimed() {
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "seconds") s = i }
           { out = ""; for (i = 1; i <= NF; i++) if (i != s) out = out (out == "" ? "" : ",") $i; print out }' "$1"
}
# Wall milliseconds and peak resident kB of a command: "MS KB".
measure() {
  local start kb
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$scratch/rss" "$@" >/dev/null 2>"$scratch/err" ||
    { cat "$scratch/err" >&2; return 1; }
  kb=$(tail -1 "$scratch/rss")
  echo "$(( ($(date +%s%N) - start) / 1000000 )) $kb"
}
status=0
printf '| data set | runs | %d workers | 1 worker | speed-up | speed-up / cores | peak memory, sweep on %d | one learning run | same table |\n' "$cores" "$cores"
printf '|---|---|---|---|---|---|---|---|---|\n'
for name in $names; do
  learn=$(grep -c . "$datasets/$name/$name.dat" || true)
  grid=(--grid "mincover=$((learn / 100)),$((learn / 50)),$((learn / 25))"
        --grid bitchance=0.5,0.7,0.9 --folds 5 --seed 1 --pop 500 --quiet)
  for mode in all one single; do
    mkdir -p "$scratch/$mode"
    cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$mode/"
  done
  read -r all_ms all_kb < <(measure "$build/geseco-cli" sweep "$scratch/all/$name" "${grid[@]}" --jobs "$cores")
  read -r one_ms one_kb < <(measure "$build/geseco-cli" sweep "$scratch/one/$name" "${grid[@]}" --jobs 1)
  # shellcheck disable=SC2046
  read -r run_ms run_kb < <(measure "$build/geseco_bench" "$scratch/single/$name" $(bench_options "$scratch/single/$name") --threads 1 --test)
  same=yes
  cmp -s <(untimed "$scratch/all/$name.sweep.csv") <(untimed "$scratch/one/$name.sweep.csv") || { same=no; status=1; }
  printf '| %s | 45 | %s s | %s s | %sx | %s | %d MB | %d MB | %s |\n' "$name" "$(ms "$all_ms")" "$(ms "$one_ms")" \
    "$(awk -v a="$one_ms" -v b="$all_ms" 'BEGIN { printf "%.1f", a / (b > 0 ? b : 1) }')" \
    "$(awk -v a="$one_ms" -v b="$all_ms" -v c="$cores" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) / c }')" \
    $((all_kb / 1024)) $((run_kb / 1024)) "$same"
  echo "ranked table on $cores workers:" >&2
  cat "$scratch/all/$name.sweep.csv" >&2
done
exit $status
