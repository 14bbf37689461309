#!/usr/bin/env bash
# The honest estimate of geseco-cli tune (nested cross-validation, 10 outer
# folds, the default grid) against Weka's JRip 10-fold cross-validation on
# the same learning file (the data set's ARFF copy of STEM.dat), with the
# wall time of each. JRip comes from Debian's weka package
# (/usr/share/java/weka.jar); without it only geseco's figures are printed.
#
#   bench/tune_vs_jrip.sh BUILD_DIR [DATASETS_DIR] [NAME...]   (default: vote soybean iris)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
datasets=${2:-$root/../shared/datasets}
shift; [ $# -gt 0 ] && shift
names=${*:-vote soybean iris}
weka=/usr/share/java/weka.jar
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
printf '| data set | geseco tune: outer mean | sd | pooled | s | JRip 10-fold CV | s |\n|---|---|---|---|---|---|---|\n'
for name in $names; do
  mkdir -p "$scratch/$name"
  cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$name/"
  start=$(date +%s%N)
  out=$("$build/geseco-cli" tune "$scratch/$name/$name" --folds 10 --quiet 2>/dev/null)
  took=$(( ($(date +%s%N) - start) / 10000000 ))
  estimate=$(echo "$out" | sed -n 's/^estimate: \([0-9.]*\)% (sd \([0-9.]*\)) over .* pooled \([0-9.]*\)%.*/\1 \2 \3/p')
  jrip="n/a" jtook="n/a"
  if [ -f "$weka" ]; then
    start=$(date +%s%N)
    jrip=$(java -cp "$weka" weka.classifiers.rules.JRip -t "$datasets/$name/arff/$name-train.arff" -x 10 -o 2>/dev/null |
      sed -n '/Stratified cross-validation/,$ s/^Correctly Classified Instances *[0-9]* *\([0-9.]*\) *%.*/\1/p' | head -1)
    jtook=$(( ($(date +%s%N) - start) / 10000000 ))
    jtook=$(printf '%d.%02d' $((jtook / 100)) $((jtook % 100)))
  fi
  [ "$jrip" != "n/a" ] && jrip=$(printf '%.2f' "$jrip")
  set -- $estimate
  printf '| %s | %s%% | %s | %s%% | %d.%02d | %s%% | %s |\n' "$name" "$1" "$2" "$3" \
    $((took / 100)) $((took % 100)) "$jrip" "$jtook"
done
