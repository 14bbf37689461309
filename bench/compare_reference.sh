#!/usr/bin/env bash
# Whole learning runs counted by the bit-parallel evaluator and by the plain
# reference evaluation, side by side: the run logs (dates masked) and the .bst
# files must be identical; prints the wall times and their ratio.
#   bench/compare_reference.sh [BUILD_DIR] [DATASETS_DIR] [NAME...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${1:-$root/build}
datasets=${2:-$root/../shared/datasets}
shift 2 2>/dev/null || shift $#
names=${*:-tictactoe soybean vote monks2 mushroom nursery connect4 adult}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
printf '| data set | rules | reference s | fast s (all cores) | fast s (1 thread) | speed-up | identical |\n'
printf '|---|---|---|---|---|---|---|\n'
for name in $names; do
  options=$(bench_options "$datasets/$name/$name")
  declare -A took
  for mode in reference fast one; do
    dir=$scratch/$mode/$name
    mkdir -p "$dir"
    cp "$datasets/$name/$name".{nam,dat,tes} "$dir/"
    extra=""
    [ "$mode" = reference ] && extra="--reference"
    [ "$mode" = one ] && extra="--threads 1"
    start=$(date +%s%N)
    "$build/geseco_bench" "$dir/$name" $options $extra \
      >"$dir/out" 2>&1 || status=1
    took[$mode]=$(( ($(date +%s%N) - start) / 1000000 ))
    grep -v -E '^(Start|Ready): |^[0-9]' "$dir/$name.log" | grep -v '^Stem of the training' >"$dir/log.masked"
  done
  same=yes
  for mode in fast one; do
    cmp -s "$scratch/reference/$name/log.masked" "$scratch/$mode/$name/log.masked" || same=no
    cmp -s "$scratch/reference/$name/$name.bst" "$scratch/$mode/$name/$name.bst" || same=no
  done
  [ "$same" = yes ] || status=1
  rules=$(grep -c '  R[0-9]*: ' "$scratch/fast/$name/$name.bst" || true)
  printf '| %s | %s | %s | %s | %s | %sx | %s |\n' "$name" "$rules" "$(ms ${took[reference]})" \
    "$(ms ${took[fast]})" "$(ms ${took[one]})" \
    "$(awk -v a="${took[reference]}" -v b="${took[fast]}" 'BEGIN { printf "%.1f", a / (b > 0 ? b : 1) }')" "$same"
done
exit $status
