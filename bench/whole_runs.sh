#!/usr/bin/env bash
# Whole learning runs of an earlier commit's geseco_bench against this build's,
# side by side: the earlier one is built by the script into a temporary folder,
# then for every data set and thread setting the two run in turn, RUNS pairs,
# and the table shows the medians of wall and CPU seconds (user + system) and
# the median of the pairwise ratios old / new. The same again with every
# processor kept busy by a `yes >/dev/null` per processor, started and ended
# here. With --scaling, whole runs of this build alone: pinned with taskset to
# 1, 2, 4 and (where the script may run on that many) 8 processors, with that
# many threads, and the default unpinned; then its default against
# --threads 1 side by side, also under the load. Each run is timed by
# geseco_process_timer (built with the driver) from the process's start to its
# end, so that nothing of the script's own work lies in a run's time.
#
#   bench/whole_runs.sh [--base COMMIT] [--build DIR] [--datasets DIR] [--runs N]
#                       [--modes "1 2 default"] [--no-load] [--scaling] [--old BINARY]
#                       [NAME...]
#
# COMMIT defaults to main (--old: an earlier geseco_bench already built); DIR to build/ (geseco_bench built there). Every run
# uses the options of bench_options (bench/common.sh) and its own copy of the
# data set; each build's run logs and .bst files of the first pair are compared
# and a difference fails the script.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/common.sh"
base=main
old=""
build=$root/build
datasets=$root/../shared/datasets
runs=3
modes="1 2 default"
load=yes
scaling=no
names=""
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$2; shift 2 ;;
    --old) old=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --datasets) datasets=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --modes) modes=$2; shift 2 ;;
    --no-load) load=no; shift ;;
    --scaling) scaling=yes; shift ;;
    -*) echo "unknown option $1" >&2; exit 1 ;;
    *) names="$names $1"; shift ;;
  esac
done
[ -d "$datasets" ] || { echo "no data sets at $datasets" >&2; exit 1; }
[ -z "$names" ] && names=$(cd "$datasets" && for d in */; do [ -f "$d/${d%/}.nam" ] && echo "${d%/}"; done)
new=$build/geseco_bench
timer=$build/geseco_process_timer
[ -x "$new" ] && [ -x "$timer" ] || { echo "no $new or $timer: build first" >&2; exit 1; }

scratch=$(mktemp -d)
yes_pids=""
stop_load() {
  for pid in $yes_pids; do kill "$pid" 2>/dev/null || true; done
  for pid in $yes_pids; do wait "$pid" 2>/dev/null || true; done
  yes_pids=""
}
trap 'stop_load; rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# 1 - The earlier build, from a clean copy of COMMIT (or the one given).
[ -n "$old" ] || {
git -C "$root" archive "$base" --prefix=src/ | tar -x -C "$scratch"
cmake -S "$scratch/src" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGESECO_TESTS=OFF -DGESECO_GUI=OFF >"$scratch/cmake.log" 2>&1 ||
  { cat "$scratch/cmake.log" >&2; exit 1; }
cmake --build "$scratch/build" --target geseco_bench -j 8 >>"$scratch/cmake.log" 2>&1 ||
  { cat "$scratch/cmake.log" >&2; exit 1; }
old=$(find "$scratch/build" -name geseco_bench -type f -perm -u+x | head -n 1)
}

# One run: BINARY NAME [driver options...]; prints "wall cpu" in
# microseconds. $prefix (taskset) goes in front of the timer, whose processors
# the run inherits. The run's folder is $scratch/run/NAME.
prefix=""
run_one() {
  local bin=$1 name=$2; shift 2
  local dir=$scratch/run/$name
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$datasets/$name/$name".{nam,dat,tes} "$dir/"
  local options
  options=$(bench_options "$dir/$name")
  $prefix "$timer" "$bin" "$dir/$name" $options "$@" || true
}

# Microseconds as seconds with three decimals.
secs() { printf '%d.%03d' $(( $1 / 1000000 )) $(( $1 % 1000000 / 1000 )); }

keep_output() {
  local dir=$scratch/run/$1
  grep -v -E '^(Start|Ready): |^[0-9]' "$dir/$1.log" | grep -v '^Stem of the training' >"$2.log"
  cp "$dir/$1.bst" "$2.bst" 2>/dev/null || true
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

status=0
compare_table() {
  echo
  printf '| data set | threads | old wall s | new wall s | wall old/new | old CPU s | new CPU s | CPU old/new |\n'
  printf '|---|---|---|---|---|---|---|---|\n'
  for name in $names; do
    for mode in $modes; do
      local opt="--threads $mode"
      [ "$mode" = default ] && opt=""
      local ow="" nw="" oc="" nc="" rw="" rc="" w1 c1 w2 c2
      for i in $(seq "$runs"); do
        read -r w1 c1 < <(run_one "$old" "$name" $opt)
        [ "$i" = 1 ] && keep_output "$name" "$scratch/old"
        read -r w2 c2 < <(run_one "$new" "$name" $opt)
        [ "$i" = 1 ] && keep_output "$name" "$scratch/new"
        ow="$ow $w1"; nw="$nw $w2"; oc="$oc $c1"; nc="$nc $c2"
        rw="$rw $(ratio "$w1" "$w2")"; rc="$rc $(ratio "$c1" "$c2")"
      done
      if ! cmp -s "$scratch/old.log" "$scratch/new.log" || ! cmp -s "$scratch/old.bst" "$scratch/new.bst"; then
        echo "$name ($mode threads): the run logs or .bst files differ" >&2
        status=1
      fi
      printf '| %s | %s | %s | %s | %sx | %s | %s | %sx |\n' "$name" "$mode" \
        "$(secs "$(echo $ow | median)")" "$(secs "$(echo $nw | median)")" "$(echo $rw | median)" \
        "$(secs "$(echo $oc | median)")" "$(secs "$(echo $nc | median)")" "$(echo $rc | median)"
    done
  done
}

# This build alone: pinned to 1, 2, 4 and 8 processors with as many threads
# (8 where the script may run on that many), and the default on every
# processor it may run on; speed-ups against the pinned single thread.
scaling_table() {
  local eight=no
  [ "$(nproc)" -ge 8 ] && eight=yes
  echo
  if [ "$eight" = yes ]; then
    printf '| data set | 1 thread wall s | 2 pinned wall s | 2 speed-up | 4 pinned wall s | 4 speed-up | 8 pinned wall s | 8 speed-up | default wall s | default speed-up | 1 thread CPU s | default CPU s |\n'
    printf '|---|---|---|---|---|---|---|---|---|---|---|---|\n'
  else
    printf '| data set | 1 thread wall s | 2 pinned wall s | 2 speed-up | 4 pinned wall s | 4 speed-up | default wall s | default speed-up | 1 thread CPU s | default CPU s |\n'
    printf '|---|---|---|---|---|---|---|---|---|---|\n'
  fi
  for name in $names; do
    local w1s="" w2s="" w4s="" w8s="" wds="" c1s="" cds="" w c
    for i in $(seq "$runs"); do
      prefix="taskset -c 0"; read -r w c < <(run_one "$new" "$name" --threads 1); w1s="$w1s $w"; c1s="$c1s $c"
      prefix="taskset -c 0,1"; read -r w c < <(run_one "$new" "$name" --threads 2); w2s="$w2s $w"
      prefix="taskset -c 0-3"; read -r w c < <(run_one "$new" "$name" --threads 4); w4s="$w4s $w"
      if [ "$eight" = yes ]; then
        prefix="taskset -c 0-7"; read -r w c < <(run_one "$new" "$name" --threads 8); w8s="$w8s $w"
      fi
      prefix=""; read -r w c < <(run_one "$new" "$name"); wds="$wds $w"; cds="$cds $c"
    done
    local m1 m2 m4 m8 md eights=""
    m1=$(echo $w1s | median); m2=$(echo $w2s | median); m4=$(echo $w4s | median); md=$(echo $wds | median)
    if [ "$eight" = yes ]; then
      m8=$(echo $w8s | median)
      eights=" $(secs "$m8") | $(ratio "$m1" "$m8")x |"
    fi
    printf '| %s | %s | %s | %sx | %s | %sx |%s %s | %sx | %s | %s |\n' "$name" "$(secs "$m1")" \
      "$(secs "$m2")" "$(ratio "$m1" "$m2")" "$(secs "$m4")" "$(ratio "$m1" "$m4")" "$eights" \
      "$(secs "$md")" "$(ratio "$m1" "$md")" "$(secs "$(echo $c1s | median)")" \
      "$(secs "$(echo $cds | median)")"
  done
}

# This build's default against its single thread, side by side.
default_table() {
  echo
  printf '| data set | 1 thread wall s | default wall s | 1 thread / default wall | 1 thread CPU s | default CPU s | default / 1 thread CPU |\n'
  printf '|---|---|---|---|---|---|---|\n'
  for name in $names; do
    local w1s="" wds="" c1s="" cds="" rw="" rc="" w1 c1 wd cd
    for i in $(seq "$runs"); do
      read -r w1 c1 < <(run_one "$new" "$name" --threads 1)
      read -r wd cd < <(run_one "$new" "$name")
      w1s="$w1s $w1"; wds="$wds $wd"; c1s="$c1s $c1"; cds="$cds $cd"
      rw="$rw $(ratio "$w1" "$wd")"; rc="$rc $(ratio "$cd" "$c1")"
    done
    printf '| %s | %s | %s | %sx | %s | %s | %sx |\n' "$name" "$(secs "$(echo $w1s | median)")" \
      "$(secs "$(echo $wds | median)")" "$(echo $rw | median)" "$(secs "$(echo $c1s | median)")" \
      "$(secs "$(echo $cds | median)")" "$(echo $rc | median)"
  done
}

with_load() {
  for _ in $(seq "$(nproc)"); do yes >/dev/null & yes_pids="$yes_pids $!"; done
  echo
  echo "With a \`yes >/dev/null\` on each of the $(nproc) processors:"
  "$@"
  stop_load
}

echo "$(date -u '+%F %H:%M') UTC, $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg);" \
  "old: ${base}, new: $build; $runs pairs, medians"
if [ "$scaling" = yes ]; then
  scaling_table
  default_table
  [ "$load" = yes ] && with_load default_table
else
  compare_table
  [ "$load" = yes ] && with_load compare_table
fi
exit $status
