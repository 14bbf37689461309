#!/usr/bin/env bash
# Keeps the code as it is committed: the includes follow the layers
# (scripts/layers.sh), every C++ file is formatted with the committed
# .clang-format, and the committed .clang-tidy checks find nothing.
#   scripts/lint.sh [--all] [--record] [BUILD_DIR]   (a configured build folder with compile_commands.json)
#
# clang-tidy reads the files whose findings can differ from those of the base:
# the newer of the last tag and the commit named in .ci/tidy-checked, a commit
# on which every file was found clean. A file is read when it, or a file of the
# project it includes (as the build last compiled it), differs from the base,
# when the build has not compiled it yet, or when CMake now compiles it
# otherwise than at the base (its flags, defines or include folders). Every
# file is read with --all, without a base, or when .clang-tidy, this script or
# clang-tidy's version differs from the base's. --record (after a clean pass of
# every file, on a tree whose C++ files are committed) writes HEAD into
# .ci/tidy-checked, to be committed.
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
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The base, and why every file is read instead.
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
git ls-files '*.cpp' | while read -r file; do
  if grep -q "\"file\": \"$root/$file\"" "$build/compile_commands.json"; then echo "$file"; fi
done >"$scratch/compiled"

if [ -n "$why" ]; then
  cp "$scratch/compiled" "$scratch/selected"
  echo "clang-tidy: every file ($why)"
else
  { git diff --name-only "$base"; git ls-files --others --exclude-standard; } | sort -u >"$scratch/changed"
  # Each compiled file with the project's files it includes, from the build's
  # dependency records: "hit FILE" when one of them changed, "seen FILE" else.
  ninja -C "$build" -t deps 2>/dev/null | awk -v root="$root/" -v build="$build/" '
    function flush() { if (source != "") print (hit ? "hit " : "seen ") source; source = ""; hit = 0 }
    FNR == NR { changed[$0] = 1; next }
    /^[^ ]/ { flush(); next }
    {
      if (index($1, root) != 1 || index($1, build) == 1) next
      file = substr($1, length(root) + 1)
      if (source == "" && file ~ /\.cpp$/) source = file
      if (file in changed) hit = 1
    }
    END { flush() }' "$scratch/changed" - | sort -u >"$scratch/deps"
  sed -n 's/^hit //p' "$scratch/deps" >"$scratch/selected"
  sed -n 's/^[a-z]* //p' "$scratch/deps" | sort -u | comm -23 <(sort -u "$scratch/compiled") - >>"$scratch/selected"
  # CMake's commands for each file at the base and now, configured alike in
  # scratch folders, when a CMake file changed.
  if git diff --name-only "$base" | grep -q -E '(^|/)CMakeLists\.txt$|\.cmake$'; then
    mkdir "$scratch/base" "$scratch/now"
    git archive "$base" | tar -x -C "$scratch/base"
    git ls-files -z | tar -c --null -T - | tar -x -C "$scratch/now"
    for tree in base now; do
      cmake -S "$scratch/$tree" -B "$scratch/$tree-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DGESECO_DATASETS_DIR=/datasets >/dev/null 2>&1 || true
      # file TAB command, with the folders made alike.
      python3 - "$scratch/$tree" "$scratch/$tree-build" <<'EOF' >"$scratch/$tree.commands" || true
import json, sys
source, build = sys.argv[1], sys.argv[2]
for entry in json.load(open(build + "/compile_commands.json")):
    if entry["file"].startswith(source + "/"):
        command = entry.get("command") or " ".join(entry["arguments"])
        print(entry["file"][len(source) + 1:] + "\t" + command.replace(build, "BUILD").replace(source, "SOURCE"))
EOF
    done
    sort "$scratch/base.commands" >"$scratch/base.sorted"
    sort "$scratch/now.commands" | comm -13 "$scratch/base.sorted" - | cut -f1 >>"$scratch/selected"
  fi
  sort -u "$scratch/selected" | comm -12 - <(sort -u "$scratch/compiled") >"$scratch/chosen"
  mv "$scratch/chosen" "$scratch/selected"
  echo "clang-tidy: the $(grep -c . "$scratch/selected" || true) of $(grep -c . "$scratch/compiled") files whose findings can differ from those at $(git rev-parse --short "$base")"
fi

findings=$scratch/findings
# The test files first: they take longest, and so end with the rest.
{ grep '_test\.cpp$' "$scratch/selected" || true; grep -v '_test\.cpp$' "$scratch/selected" || true; } |
  xargs -r -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet >"$findings" 2>&1 || true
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
