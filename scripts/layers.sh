#!/usr/bin/env bash
# Holds the include structure to the layers: every #include "folder/file.h"
# points to the same folder or a folder below (base < material < learner <
# ruleset < program < gui, bench, fuzz, cli, python; the top five never include
# each other), and no two units include each other, even within a folder (a unit is
# a file.h with its file.cpp; a test is a unit of its own).
#   scripts/layers.sh
set -eu
cd "$(dirname "$0")/.."
rank() {
  case $1 in
    base) echo 1 ;; material) echo 2 ;; learner) echo 3 ;; ruleset) echo 4 ;; program) echo 5 ;;
    gui | bench | fuzz | cli | python) echo 6 ;; *) echo 0 ;;
  esac
}
status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for file in $(git ls-files '*.cpp' '*.h'); do
  from=${file%%/*}
  unit=${file%.*}
  for included in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file"); do
    to=${included%%/*}
    if [ "$(rank "$to")" -eq 0 ] || [ "$(rank "$from")" -eq 0 ]; then continue; fi
    if [ "$(rank "$to")" -gt "$(rank "$from")" ] ||
       { [ "$(rank "$to")" -eq 6 ] && [ "$to" != "$from" ]; }; then
      echo "$file includes $included: $to/ is not below $from/" >&2
      status=1
    fi
    [ "${included%.h}" = "$unit" ] || echo "$unit ${included%.h}" >>"$edges"
  done
done
if ! tsort <"$edges" >/dev/null 2>"$edges.loop"; then
  echo "units that include each other, each circle as tsort reports it:" >&2
  sed 's/^tsort: -: input contains a loop:$/circle:/; s/^tsort: /  /' "$edges.loop" >&2
  status=1
fi
rm -f "$edges.loop"
[ $status -eq 0 ] && echo "layers: no include points up, no units include each other"
exit $status
