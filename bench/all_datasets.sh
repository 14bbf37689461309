#!/usr/bin/env bash
# A whole learning run and test on every data set through the benchmark driver,
# with the parameters of bench_options (bench/common.sh). Fails when any run shows an error
# box or ends without a rule set. Prints a table of the test scores. Exits with 77
# (a skip to CTest) when there is no DATASETS_DIR.
#   bench/all_datasets.sh [BUILD_DIR] [DATASETS_DIR] [NAME...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${1:-$root/build}
datasets=${2:-$root/../shared/datasets}
shift 2 2>/dev/null || shift $#
if [ ! -d "$datasets" ]; then
  echo "skipped: the real data sets are not at $datasets; configure with -DGESECO_DATASETS_DIR=FOLDER" \
    "(or pass DATASETS_DIR) to run on a copy elsewhere" >&2
  exit 77
fi
names=${*:-$(cd "$datasets" && for d in */; do [ -f "$d/${d%/}.nam" ] && echo "${d%/}"; done)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
printf '| data set | learn | test | rules | learning estimate | test score | majority share of test | seconds |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for name in $names; do
  mkdir -p "$scratch/$name"
  cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$name/"
  learn=$(grep -c . "$scratch/$name/$name.dat" || true)
  options=$(bench_options "$scratch/$name/$name")
  start=$(date +%s%N)
  if ! "$build/geseco_bench" "$scratch/$name/$name" $options --test >"$scratch/$name.out" 2>"$scratch/$name.err"; then
    status=1
    echo "$name: the run failed:" >&2
    cat "$scratch/$name.err" >&2
  fi
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  seconds=$(( ms / 1000 )).$(( ms % 1000 / 100 ))
  rules=$(grep -c '  R[0-9]*: ' "$scratch/$name/$name.bst" 2>/dev/null || echo 0)
  if [ "$rules" -lt 1 ] || ! grep -q '^Ready: ' "$scratch/$name/$name.log"; then
    status=1
    echo "$name: no rule set or no Ready line" >&2
  fi
  estimate=$(grep 'Total performance about' "$scratch/$name.out" | tail -n 1 | sed 's/.*) //')
  score=$(grep 'Test Performance' "$scratch/$name.out" | tail -n 1 | sed 's/.*Score=//')
  majority=$(grep '^| majority class of the test file' "$datasets/$name/README.md" | sed 's/.*, //; s/ *|$//')
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$learn" "$(grep -c . "$scratch/$name/$name.tes")" \
    "$rules" "$estimate" "$score" "$majority" "$seconds"
done
exit $status
