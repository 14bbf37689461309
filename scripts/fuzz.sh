#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS on a copy of its seed
# corpus in fuzz/corpus/.
#   scripts/fuzz.sh [SECONDS]
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
if ! command -v clang++-14 >/dev/null 2>&1 || [ ! -d /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux ]; then
  missing="clang-14 libclang-rt-14-dev"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGESECO_FUZZ=ON -DGESECO_TESTS=OFF -DGESECO_GUI=OFF \
    -DGESECO_SANITIZE=address,undefined
fi
cmake --build "$build" -j "$(nproc)"
status=0
for harness in names examples rules load report import; do
  corpus=$(mktemp -d)
  cp "$root/fuzz/corpus/$harness/"* "$corpus/"
  echo "--- ${harness}_fuzz for ${seconds}s"
  if ! "$build/${harness}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" >"$corpus.log" 2>&1; then
    status=1
    tail -n 60 "$corpus.log"
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$corpus.log" || true
  rm -rf "$corpus"
done
exit $status
