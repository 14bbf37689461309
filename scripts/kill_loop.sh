#!/usr/bin/env bash
# Kills import, learn and cv with SIGKILL at random moments, again and again,
# and counts what a kill may leave behind:
#   mixed sets     material files of two imports (a names file of one with the
#                  examples of the other) as the next reader of them (check)
#                  finds them, after it has finished the renames an import
#                  killed among them left in its journal;
#   partial files  a material file, rule file, run log or table cut short;
#   files left     temporary files still there after the next run of the same
#                  command (which removes those of writers that are gone).
#   scripts/kill_loop.sh [BUILD_DIR] [KILLS]      (default: build, 200)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
kills=${2:-200}
cli=$build/geseco-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$root/examples/vote/vote".{nam,dat,tes} .
# Two inputs of the same columns whose imports differ in every file.
python3 - <<'PY'
import random
random.seed(1)
names = ["c%d" % i for i in range(16)] + ["party"]
rows = [l.rstrip("\r\n").split(",") for l in open("vote.dat")]
def write(path, n):
    with open(path, "w") as f:
        f.write(",".join(names) + "\n")
        for _ in range(n):
            f.write(",".join(random.choice(rows)) + "\n")
write("a.csv", 4000)
write("b.csv", 6000)
PY
"$cli" import a.csv m --test-fraction 0.3 >/dev/null || exit 1
for f in nam dat tes map.csv; do cp "m.$f" "a.$f"; done
"$cli" import b.csv m --test-fraction 0.3 >/dev/null || exit 1
for f in nam dat tes map.csv; do cp "m.$f" "b.$f"; done

mixed=0 partial=0 left=0 journals=0
same_set() {  # m.* all equal to set $1's files
  for f in nam dat tes map.csv; do cmp -s "m.$f" "$1.$f" || return 1; done
}
whole_lines() {  # every line of the file ends with a line end
  [ ! -s "$1" ] || [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = "0a" ]
}
for ((k = 1; k <= kills; k++)); do
  case $((k % 3)) in
    0) input=a.csv; [ $((k % 2)) -eq 0 ] && input=b.csv
       set -- "$cli" import "$input" m --test-fraction 0.3 ;;
    1) set -- "$cli" learn vote --pop 200 --mincover 5 --bitchance 0.9 ;;
    2) set -- "$cli" cv vote --folds 5 --mincover 5 --bitchance 0.9 --jobs 2 --quiet ;;
  esac
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", r / 32768 * 0.25 }')"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  # What a reader finds: check finishes a killed import's renames first.
  if [ $((k % 3)) -eq 0 ]; then
    [ -e .m.nam.replacing ] && journals=$((journals + 1))
    "$cli" check m >/dev/null 2>&1
  fi
  if ! same_set a && ! same_set b; then
    mixed=$((mixed + 1))
    for f in nam dat tes map.csv; do cp "a.$f" "m.$f"; done
  fi
  for f in vote.bst vote.log vote.cv.csv; do
    [ -e "$f" ] && ! whole_lines "$f" && partial=$((partial + 1)) && rm -f "$f"
  done
  # The next run of each command clears what a killed one left.
  if [ $((k % 50)) -eq 0 ]; then
    "$cli" import a.csv m --test-fraction 0.3 >/dev/null 2>&1
    "$cli" learn vote --pop 20 --maxgen 5 --mincover 5 >/dev/null 2>&1
    "$cli" cv vote --folds 2 --pop 20 --maxgen 5 --mincover 5 --quiet >/dev/null 2>&1
    n=$(ls -A | grep -c -E '\.tmp[0-9]|\.replacing$')
    left=$((left + n))
    rm -f .*.tmp[0-9]* .*.replacing
  fi
done
echo "kills: $kills, mixed sets: $mixed, partial files: $partial, files left: $left (imports completed from their journal: $journals)"
[ $mixed -eq 0 ] && [ $partial -eq 0 ] && [ $left -eq 0 ]
