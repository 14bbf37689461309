#!/usr/bin/env bash
# The pace of cross-validation in one process, side by side with the same
# work done otherwise:
#  1. geseco-cli tune of soybean (5 outer folds, 3 inner, the default grid) on
#     WORKERS workers (default 15) and on 2, against the same runs as separate `geseco-cli learn
#     --test` processes (each fold's files written by geseco_tune_files, as
#     many at a time as there are workers): runs per second of each, and
#     their ratio.
#  2. geseco-cli cv --folds 10 --jobs 1 against Weka's JRip 10-fold
#     cross-validation of the data set's ARFF copy of its learning file, the
#     Java machine's start included (/usr/share/java/weka.jar); skipped
#     without it.
# Every command is pinned with taskset: tune and its separate runs to CPUS
# (default: every processor) and to the first two of them; the cv and JRip to
# CPUS. Each pair runs in turn RUNS times (default 3); the medians are shown.
# PARTS (default "1 2") names the parts to run.
#
#   [CPUS=11-14] [WORKERS=15] [RUNS=3] [PARTS="1 2"] bench/cv_speed.sh BUILD_DIR [DATASETS_DIR] [NAME...]
#     (NAME: the sets of part 2, default soybean diabetes glass ionosphere)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
datasets=${2:-$root/../shared/datasets}
shift; [ $# -gt 0 ] && shift
names=${*:-soybean diabetes glass ionosphere}
cpus=${CPUS:-0-$(($(nproc --all) - 1))}
runs=${RUNS:-3}
workers=${WORKERS:-15}
parts=${PARTS:-1 2}
weka=/usr/share/java/weka.jar
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The first two processors of a taskset list.
two=$(taskset -c "$cpus" sh -c 'taskset -cp $$' | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ for (i = $1; i <= ($2 == "" ? $1 : $2); i++) print i }' | head -2 | paste -sd,)

# Wall milliseconds of a command (its output discarded).
wall() {
  local start
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; return 1; }
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }'; }
secs() { awk -v ms="$1" 'BEGIN { printf "%.2f", ms / 1000 }'; }

# 1 - tune against separate learning runs.
if [[ " $parts " == *" 1 "* ]]; then
mkdir -p "$scratch/tune"
cp "$datasets/soybean/soybean".{nam,dat,tes} "$scratch/tune/"
stem=$scratch/tune/soybean
"$build/geseco-cli" tune "$stem" --jobs 2 --quiet >"$scratch/tune.out" 2>/dev/null
"$build/geseco_tune_files" "$stem" "$scratch/runs" --chosen "$stem.tune.csv" >"$scratch/jobs"
# The rules tune learns at its end with the choice over all the examples.
sed -n 's/^learn with: geseco-cli \(.*\)/\1 --test --threads 1/p' "$scratch/tune.out" >>"$scratch/jobs"
count=$(wc -l <"$scratch/jobs")
printf '| workers (processors) | learning runs | tune wall s | runs/s | separate learn processes wall s | runs/s | tune / separate runs per second |\n'
printf '|---|---|---|---|---|---|---|\n'
for setting in "$workers $cpus" "2 $two"; do
  set -- $setting
  workers=$1 on=$2
  : >"$scratch/t" && : >"$scratch/s"
  for _ in $(seq "$runs"); do
    wall taskset -c "$on" "$build/geseco-cli" tune "$stem" --jobs "$workers" --quiet >>"$scratch/t"
    wall taskset -c "$on" xargs -P "$workers" -L 1 "$build/geseco-cli" <"$scratch/jobs" >>"$scratch/s"
  done
  t=$(median <"$scratch/t") s=$(median <"$scratch/s")
  printf '| %s (%s) | %s | %s | %s | %s | %s | %sx |\n' "$workers" "$on" "$count" "$(secs "$t")" \
    "$(ratio "$count" "$(secs "$t")")" "$(secs "$s")" "$(ratio "$count" "$(secs "$s")")" "$(ratio "$s" "$t")"
done
echo
fi
[[ " $parts " == *" 2 "* ]] || exit 0

# 2 - 10-fold cv on one worker against JRip's.
printf '| data set | geseco cv, 1 worker: wall s | mean score | JRip -x 10: wall s | accuracy | JRip / geseco wall |\n'
printf '|---|---|---|---|---|---|\n'
for name in $names; do
  mkdir -p "$scratch/$name"
  cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/$name/"
  arff=$datasets/$name/arff/$name-train.arff
  : >"$scratch/c" && : >"$scratch/j"
  for _ in $(seq "$runs"); do
    wall taskset -c "$cpus" "$build/geseco-cli" cv "$scratch/$name/$name" --folds 10 --jobs 1 --quiet >>"$scratch/c"
    [ -f "$weka" ] && wall taskset -c "$cpus" java -cp "$weka" weka.classifiers.rules.JRip -t "$arff" -x 10 -o >>"$scratch/j"
  done
  score=$(awk -F, '$1 == "mean" { print $6 }' "$scratch/$name/$name.cv.csv")
  c=$(median <"$scratch/c")
  if [ -f "$weka" ]; then
    j=$(median <"$scratch/j")
    accuracy=$(java -cp "$weka" weka.classifiers.rules.JRip -t "$arff" -x 10 -o 2>/dev/null |
      sed -n '/Stratified cross-validation/,$ s/^Correctly Classified Instances *[0-9]* *\([0-9.]*\) *%.*/\1/p' | head -1)
    accuracy=$(printf '%.2f' "$accuracy")
    printf '| %s | %s | %s%% | %s | %s%% | %sx |\n' "$name" "$(secs "$c")" "$score" "$(secs "$j")" \
      "$accuracy" "$(ratio "$j" "$c")"
  else
    printf '| %s | %s | %s%% | n/a | n/a | n/a |\n' "$name" "$(secs "$c")" "$score"
  fi
done
