#!/usr/bin/env bash
# Keeps the code as it is committed: the includes follow the layers
# (scripts/layers.sh), every C++ file is formatted with the committed
# .clang-format, and the committed .clang-tidy checks find nothing.
#   scripts/lint.sh [BUILD_DIR]   (a configured build folder with compile_commands.json)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"
status=0

scripts/layers.sh || status=1

unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -c 'warning:' || true)
if [ "$unformatted" -gt 0 ]; then
  echo "clang-format: $unformatted places differ from .clang-format; run: git ls-files '*.cpp' '*.h' | xargs clang-format -i" >&2
  git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep 'warning:' | head -20 >&2
  status=1
fi

# Only the files this build compiles: the fuzz harnesses are built by clang
# only (scripts/fuzz.sh), and a benchmark whose library is missing is not built.
findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
git ls-files '*.cpp' | while read -r file; do
  grep -q "\"file\": \"$root/$file\"" "$build/compile_commands.json" && echo "$file"
done | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet >"$findings" 2>&1 || true
if grep -q -E '(warning|error): ' "$findings"; then
  grep -E -A3 '(warning|error): ' "$findings" >&2
  echo "clang-tidy: $(grep -c -E '(warning|error): ' "$findings") findings" >&2
  status=1
fi
exit $status
