#!/usr/bin/env bash
# Runs each libFuzzer harness of fuzz/ for SECONDS on a copy of its seed corpus
# in fuzz/corpus/, as many at a time as there are processors. The harnesses are
# built in BUILD_DIR, the clang tree under AddressSanitizer and
# UndefinedBehaviorSanitizer whose tests CI runs (geseco_sanitizer_build in
# scripts/deps.sh), configured there first when it is not yet.
#   scripts/fuzz.sh [SECONDS] [BUILD_DIR]   (defaults: 60, build-san)
set -eu
seconds=${1:-60}
geseco_root=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$geseco_root/build-san}
. "$geseco_root/scripts/deps.sh"
harnesses="names examples rules load report import"
targets=""
for harness in $harnesses; do targets="$targets ${harness}_fuzz"; done
geseco_targets=$targets geseco_sanitizer_build "$build"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() {
  local harness=$1
  mkdir "$scratch/$harness"
  cp "$geseco_root/fuzz/corpus/$harness/"* "$scratch/$harness/"
  "$build/${harness}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    "$scratch/$harness" >"$scratch/$harness.log" 2>&1
  echo $? >"$scratch/$harness.status"
}
running=0
for harness in $harnesses; do
  if [ "$running" -ge "$(nproc)" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run "$harness" &
  running=$((running + 1))
done
wait
status=0
for harness in $harnesses; do
  echo "--- ${harness}_fuzz for ${seconds}s"
  if [ "$(cat "$scratch/$harness.status")" != 0 ]; then
    status=1
    tail -n 60 "$scratch/$harness.log"
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$scratch/$harness.log" || true
done
exit $status
