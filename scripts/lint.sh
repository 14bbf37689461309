#!/usr/bin/env bash
# Keeps the code as it is committed: the includes follow the layers
# (scripts/layers.sh), every C++ file is formatted with the committed
# .clang-format, and the committed .clang-tidy checks find nothing.
#   scripts/lint.sh [--all] [--record] [BUILD_DIR]   (a configured build folder with compile_commands.json)
#
# clang-tidy reads, on every run, each file of the programs and libraries that
# the build compiles (which checks every header of the project too, through the
# files that include it), and the test files (*_test.cpp) that differ from the
# base: the newer of the last tag and the commit named in .ci/tidy-checked, a
# commit on which every file was found clean. Every test file is read as well
# with --all, without a base, or when .clang-tidy, this script or clang-tidy's
# version differs from the base's. --record (after a clean pass of every file,
# on a committed tree) writes HEAD into .ci/tidy-checked, to be committed.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
all=${GESECO_TIDY_ALL:-0}
record=0
while [ $# -gt 0 ]; do
  case $1 in
    --all) all=1 ;;
    --record) all=1 record=1 ;;
    *) break ;;
  esac
  shift
done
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

tidy_version=$(clang-tidy --version | sed -n 's/.*LLVM version \([0-9.]*\).*/\1/p')
record_file=.ci/tidy-checked

# The base of the test files' pass, and why every test file is read instead.
base="" why=""
if [ "$all" = 1 ]; then
  why="--all"
else
  tag=$(git describe --tags --abbrev=0 HEAD 2>/dev/null || true)
  recorded="" recorded_version=""
  [ -f "$record_file" ] && read -r recorded recorded_version <"$record_file"
  if [ -n "$recorded" ] && git merge-base --is-ancestor "$recorded" HEAD 2>/dev/null; then
    base=$recorded
    if [ -n "$tag" ] && git merge-base --is-ancestor "$recorded" "$tag"; then base=$tag; fi
  else
    base=$tag
  fi
  if [ -z "$base" ]; then
    why="no tag and no checked commit in $record_file"
  elif [ -n "$recorded_version" ] && [ "$base" = "$recorded" ] && [ "$recorded_version" != "$tidy_version" ]; then
    why="clang-tidy $tidy_version, the base was checked with $recorded_version"
  elif ! git diff --quiet "$base" -- .clang-tidy scripts/lint.sh; then
    why=".clang-tidy or scripts/lint.sh changed since $base"
  fi
fi

# Only the files this build compiles: the fuzz harnesses are built by clang
# only (scripts/fuzz.sh), and a benchmark whose library is missing is not built.
compiled=$(git ls-files '*.cpp' | while read -r file; do
  if grep -q "\"file\": \"$root/$file\"" "$build/compile_commands.json"; then echo "$file"; fi
done)
programs=$(echo "$compiled" | grep -v '_test\.cpp$' || true)
tests=$(echo "$compiled" | grep '_test\.cpp$' || true)
if [ -z "$why" ]; then
  # Committed changes since the base, and those of the working tree.
  changed=$(git diff --name-only "$base" -- '*_test.cpp')
  tests=$(echo "$tests" | grep -x -F -f <(echo "$changed") || true)
  echo "clang-tidy: $(echo "$programs" | grep -c .) program files, and the $(echo "$tests" | grep -c .) test files changed since $(git rev-parse --short "$base")"
else
  echo "clang-tidy: every file ($why)"
fi

findings=$(mktemp)
trap 'rm -f "$findings"' EXIT
# The test files first: they take longest, and so end with the rest.
printf '%s\n' $tests $programs | grep . |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet >"$findings" 2>&1 || true
tidy_status=0
if grep -q -E '(warning|error): ' "$findings"; then
  grep -E -A3 '(warning|error): ' "$findings" >&2
  echo "clang-tidy: $(grep -c -E '(warning|error): ' "$findings") findings" >&2
  tidy_status=1 status=1
fi
if [ "$record" = 1 ]; then
  if [ $tidy_status -ne 0 ]; then
    echo "lint.sh: not recorded, clang-tidy found something" >&2
  elif [ -n "$(git status --porcelain --untracked-files=no -- '*.cpp' '*.h' .clang-tidy)" ]; then
    echo "lint.sh: not recorded, the C++ files of the working tree differ from HEAD" >&2
    status=1
  else
    echo "$(git rev-parse HEAD) $tidy_version" >"$record_file"
    echo "lint.sh: every file is clean at $(git rev-parse --short HEAD); commit $record_file"
  fi
fi
exit $status
