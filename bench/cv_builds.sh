#!/usr/bin/env bash
# A 10-fold cross-validation on one worker by two builds' geseco-cli, side by
# side: each run alternately, RUNS pairs, and the median wall seconds of each
# and of the pairwise ratios old / new (above 1: the new build is faster).
# The tables (all but the seconds) must be identical, and the new build must
# leave nothing in its temporary folder.
#
#   bench/cv_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR [--runs N] [--datasets DIR] [NAME...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd)
shift 2
runs=3
datasets=$root/../shared/datasets
names=""
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --datasets) datasets=$2; shift 2 ;;
    *) names="$names $1"; shift ;;
  esac
done
[ -d "$datasets" ] || { echo "no data sets at $datasets" >&2; exit 1; }
names=${names:-iris vote soybean car diabetes nursery}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
untimed() {  # the table without its seconds column
  awk -F, 'NR==1 {for (i=1;i<=NF;i++) if ($i=="seconds") s=i} {if (s) $s=""; print}' OFS=, "$1"
}

printf '| data set | runs | old wall s | new wall s | old/new | same table |\n|---|---|---|---|---|---|\n'
status=0
for name in $names; do
  for side in old new; do
    mkdir -p "$scratch/$side/$name" "$scratch/$side/tmp"
    cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$side/$name/"
  done
  options=$(bench_options "$datasets/$name/$name")
  : >"$scratch/ratios"; : >"$scratch/old.s"; : >"$scratch/new.s"
  for ((i = 0; i < runs; i++)); do
    for side in old new; do
      build=$old; [ $side = new ] && build=$new
      start=$(date +%s%N)
      TMPDIR=$scratch/$side/tmp "$build/geseco-cli" cv "$scratch/$side/$name/$name" --folds 10 \
        --jobs 1 --quiet $options >/dev/null 2>&1 || status=1
      echo $(( ($(date +%s%N) - start) / 1000000 )) >>"$scratch/$side.s"
    done
    paste "$scratch/old.s" "$scratch/new.s" | tail -1 | awk '{printf "%.4f\n", $1 / $2}' >>"$scratch/ratios"
  done
  same=yes
  cmp -s <(untimed "$scratch/old/$name/$name.cv.csv") <(untimed "$scratch/new/$name/$name.cv.csv") ||
    { same=no; status=1; }
  [ -z "$(ls -A "$scratch/new/tmp")" ] || { same="$same, temporary files left"; status=1; }
  printf '| %s | %d | %s | %s | %.2fx | %s |\n' "$name" "$runs" \
    "$(ms "$(median <"$scratch/old.s")")" "$(ms "$(median <"$scratch/new.s")")" \
    "$(median <"$scratch/ratios")" "$same"
done
exit $status
