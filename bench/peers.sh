#!/usr/bin/env bash
# Whole learning runs of geseco against Weka's JRip on the same splits, timed
# side by side in one run, with the test scores of both.
#   bench/peers.sh [BUILD_DIR] [DATASETS_DIR] [NAME...]
# Needs Debian's weka package (java -cp /usr/share/java/weka.jar).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
build=${1:-$root/build}
datasets=${2:-$root/../shared/datasets}
shift 2 2>/dev/null || shift $#
names=${*:-tictactoe soybean vote monks2 mushroom nursery connect4 adult}
weka=/usr/share/java/weka.jar
[ -f "$weka" ] || { echo "Weka is missing: apt-get install weka" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now() { date +%s%N; }

printf '| data set | learn | geseco wall s | rules | geseco test score | JRip wall s | JRip test acc. | time ratio JRip/geseco |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for name in $names; do
  mkdir -p "$scratch/$name"
  cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$name/"
  learn=$(grep -c . "$scratch/$name/$name.dat" || true)
  options=$(bench_options "$scratch/$name/$name")
  t0=$(now)
  out=$("$build/geseco_bench" "$scratch/$name/$name" $options --test 2>"$scratch/$name.err" || true)
  t1=$(now)
  score=$(printf '%s\n' "$out" | grep 'Test Performance' | sed 's/.*Score=//' | tail -n 1)
  rules=$(grep -c 'R[0-9]*:' "$scratch/$name/$name.bst" || true)
  t2=$(now)
  jrip=$(java -cp "$weka" weka.classifiers.rules.JRip \
         -t "$datasets/$name/arff/$name-train.arff" -T "$datasets/$name/arff/$name-test.arff" 2>&1 |
         grep 'Correctly Classified' | tail -n 1 | awk '{print $(NF-1)"%"}')
  t3=$(now)
  g=$(( (t1 - t0) / 1000000 )); j=$(( (t3 - t2) / 1000000 ))
  printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$learn" "$(ms $g)" "$rules" "$score" "$(ms $j)" \
    "$jrip" "$(awk -v a="$j" -v b="$g" 'BEGIN { printf "%.1f", a / (b > 0 ? b : 1) }')"
done
