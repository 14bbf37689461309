#!/usr/bin/env bash
# Whole runs of two builds on every data set, compared byte for byte: for
# geseco_bench (the window's commands) on one thread, two and the default, and
# for geseco-cli learn --test, the standard output, standard error, exit
# status, run log (dates and times masked) and .bst must be identical.
#
#   bench/same_runs.sh OLD_BUILD_DIR NEW_BUILD_DIR [DATASETS_DIR] [NAME...]
#
# Prints one line per data set and run; exits 1 at the first difference
# (the differing files are kept and named).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
old=$(cd "$1" && pwd) new=$(cd "$2" && pwd)
datasets=${3:-$root/../shared/datasets}
shift 2; [ $# -gt 0 ] && shift
[ -d "$datasets" ] || { echo "no data sets at $datasets" >&2; exit 1; }
names=${*:-$(cd "$datasets" && for d in */; do [ -f "$d/${d%/}.nam" ] && echo "${d%/}"; done)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mask() { sed -E 's/[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}  [0-9]{2}:[0-9]{2}:[0-9]{2}/DATE/g' "$1"; }

run() {  # run BUILD SIDE NAME MODE
  local build=$1 side=$2 name=$3 mode=$4 dir options
  dir=$scratch/$side/$name-$mode
  mkdir -p "$dir"
  cp "$datasets/$name/$name".{nam,dat,tes} "$dir/"
  options=$(bench_options "$dir/$name")
  case $mode in
    bench1) set -- "$build/geseco_bench" "$dir/$name" $options --test --threads 1 ;;
    bench2) set -- "$build/geseco_bench" "$dir/$name" $options --test --threads 2 ;;
    bench) set -- "$build/geseco_bench" "$dir/$name" $options --test ;;
    cli) set -- "$build/geseco-cli" learn "$dir/$name" $options --test --threads 1 ;;
  esac
  (cd "$dir" && "$@" >out 2>err; echo $? >rc) || true
  sed -i "s|$scratch/$side|DIR|g" "$dir/out" "$dir/err"
  mask "$dir/$name.log" | sed "s|$scratch/$side|DIR|g" >"$dir/log.masked"
}

status=0
for name in $names; do
  for mode in bench1 bench2 bench cli; do
    run "$old" old "$name" "$mode"
    run "$new" new "$name" "$mode"
    for f in out err rc log.masked "$name.bst"; do
      if ! cmp -s "$scratch/old/$name-$mode/$f" "$scratch/new/$name-$mode/$f"; then
        echo "$name $mode: $f differs"
        diff "$scratch/old/$name-$mode/$f" "$scratch/new/$name-$mode/$f" | head -5
        status=1
      fi
    done
    [ $status -eq 0 ] && echo "$name $mode: identical"
  done
  [ $status -eq 0 ] || exit 1
done
