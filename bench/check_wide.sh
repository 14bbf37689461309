#!/usr/bin/env bash
# geseco-cli check of material with very many features (10^5 and 10^6 by
# default): a names file of that many continuous features and learning and
# test files of a few lines each that wide. The time should grow with the
# size of the files, not with its square.
#   bench/check_wide.sh BUILD_DIR [FEATURES...]
set -eu
build=$(cd "$1" && pwd)
shift
sizes=${*:-100000 1000000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '| features | names file MB | data file MB | check s | s per MB |\n|---|---|---|---|---|\n'
for n in $sizes; do
  stem=$scratch/wide$n
  {
    echo "yes, no."
    awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "f%d: continuous, 0, 1, 10.\n", i }'
  } >"$stem.nam"
  awk -v n="$n" 'BEGIN { srand(1); for (l = 1; l <= 4; l++) {
    for (i = 1; i <= n; i++) printf "%.3f,", rand(); print (l % 2 ? "yes" : "no") } }' >"$stem.dat"
  head -2 "$stem.dat" >"$stem.tes"
  start=$(date +%s%N)
  "$build/geseco-cli" check "$stem" >/dev/null 2>&1 || true
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  mb_n=$(awk -v b="$(stat -c %s "$stem.nam")" 'BEGIN { printf "%.1f", b / 1e6 }')
  mb_d=$(awk -v b="$(( $(stat -c %s "$stem.dat") + $(stat -c %s "$stem.tes") ))" 'BEGIN { printf "%.1f", b / 1e6 }')
  printf '| %d | %s | %s | %d.%03d | %s |\n' "$n" "$mb_n" "$mb_d" $((ms / 1000)) $((ms % 1000)) \
    "$(awk -v ms="$ms" -v a="$mb_n" -v b="$mb_d" 'BEGIN { printf "%.3f", ms / 1000 / (a + b) }')"
done
