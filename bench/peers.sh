#!/usr/bin/env bash
# Whole learning runs of geseco against Weka's JRip on the same splits, timed
# side by side in one run, with the test scores of both.
#   bench/peers.sh [BUILD_DIR] [DATASETS_DIR] [NAME...]
# Needs Debian's weka package (java -cp /usr/share/java/weka.jar).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
datasets=${2:-$root/../shared/datasets}
shift 2 2>/dev/null || shift $#
names=${*:-tictactoe soybean vote monks2 mushroom nursery connect4 adult}
weka=/usr/share/java/weka.jar
[ -f "$weka" ] || { echo "Weka is missing: apt-get install weka" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }

printf '| data set | learn | geseco wall s | rules | geseco test score | JRip wall s | JRip test acc. | time ratio JRip/geseco |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for name in $names; do
  mkdir -p "$scratch/$name"
  cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$name/"
  learn=$(grep -c . "$scratch/$name/$name.dat" || true)
  features=$(grep -v '^#' "$scratch/$name/$name.nam" | grep -c '\.' || true)
  chance=0.5; [ "$features" -gt 21 ] && chance=0.8
  cover=$(( learn / 50 )); [ "$cover" -lt 2 ] && cover=2
  t0=$(now)
  out=$("$build/geseco_bench" "$scratch/$name/$name" --seed 1 --pop 500 --mincover "$cover" \
        --bitchance "$chance" --test 2>"$scratch/$name.err" || true)
  t1=$(now)
  score=$(printf '%s\n' "$out" | grep 'Test Performance' | sed 's/.*Score=//' | tail -n 1)
  rules=$(grep -c 'R[0-9]*:' "$scratch/$name/$name.bst" || true)
  t2=$(now)
  jrip=$(java -cp "$weka" weka.classifiers.rules.JRip \
         -t "$datasets/$name/arff/$name-train.arff" -T "$datasets/$name/arff/$name-test.arff" 2>&1 |
         grep 'Correctly Classified' | tail -n 1 | awk '{print $(NF-1)"%"}')
  t3=$(now)
  g=$(echo "$t1 - $t0" | bc -l); j=$(echo "$t3 - $t2" | bc -l)
  printf '| %s | %s | %.2f | %s | %s | %.2f | %s | %.1f |\n' "$name" "$learn" "$g" "$rules" "$score" "$j" "$jrip" \
    "$(echo "$j / $g" | bc -l)"
done
