#!/usr/bin/env bash
# valgrind memcheck on one whole learning run and test of a small data set
# through the benchmark driver. Exits non-zero on any memory error or any
# definitely lost block, or when the run itself shows an error box.
#   scripts/valgrind.sh [BUILD_DIR] [DATA_SET] [DRIVER OPTION...]
# Defaults: build/, the vote data set (examples/ has it), --seed 1 --pop 200 --maxgen 100
# --bitchance 0.9 --mincover 5 --test (ten rules).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
name=${2:-vote}
shift 2 2>/dev/null || shift $#
options=${*:---seed 1 --pop 200 --maxgen 100 --bitchance 0.9 --mincover 5 --test}
datasets=${GESECO_DATASETS_DIR:-$root/../shared/datasets}

if ! command -v valgrind >/dev/null 2>&1; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends valgrind
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target geseco_bench

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The repository's copy when examples/ has the set, so a fresh clone runs it too.
[ -d "$root/examples/$name" ] && datasets=$root/examples
cp "$datasets/$name/$name".{nam,dat,tes} "$scratch/"
status=0
# shellcheck disable=SC2086
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  --show-leak-kinds=definite --num-callers=30 --log-file="$scratch/valgrind.log" \
  "$build/geseco_bench" "$scratch/$name" $options >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|in use at exit|total heap usage' \
  "$scratch/valgrind.log" | sed 's/^==[0-9]*== *//'
grep -E 'Test Performance|Total performance about' "$scratch/run.out" | tail -n 2 || true
if [ "$status" -ne 0 ]; then
  echo "valgrind.sh: the run under memcheck failed (exit $status)" >&2
  cat "$scratch/run.err" >&2
  grep -v '^==[0-9]*== *$' "$scratch/valgrind.log" | tail -n 80 >&2
fi
exit "$status"
