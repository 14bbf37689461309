#!/usr/bin/env bash
# geseco-cli from outside: its exit codes and one-line messages for usage
# errors, learn against geseco_bench with the same options, and classify's
# rows for cases it cannot read.
#   cli/cli_test.sh BUILD EXAMPLES
set -u
build=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
cli=$build/geseco-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect STATUS STDERR -- ARGS...: the exit status and the whole of standard error.
expect() {
  local status=$1 message=$2
  shift 3
  local err got
  err=$(cd "$work" && "$cli" "$@" 2>&1 >/dev/null)
  got=$?
  [ "$got" -eq "$status" ] || fail "geseco-cli $*: exit $got, not $status"
  [ "$err" = "$message" ] || fail "geseco-cli $*: said '$err', not '$message'"
}

# Usage errors: exit 1, one line on standard error.
expect 1 "geseco-cli: A subcommand is required" --
expect 1 "geseco-cli: unknown command lern (commands: learn, classify, report, export, import, check, cv, sweep, tune, collect)" -- lern x
expect 1 "geseco-cli: STEM is required" -- learn
expect 1 "geseco-cli: The following argument was not expected: --bogus" -- learn x --bogus
expect 1 "geseco-cli: --trace requires --test" -- learn x --trace
expect 1 "geseco-cli: --threads: Value 0 not in range 1 to 4096" -- learn x --threads 0
expect 1 "geseco-cli: --seed: 1 required N missing" -- learn x --seed
# A learning setting out of its range is refused before any file is read.
expect 1 'geseco-cli: --pop: "abc" is not a whole number' -- learn x --pop abc
expect 1 "geseco-cli: --bitchance: must lie in 0..1" -- learn x --bitchance 2
expect 1 "geseco-cli: --mincover: must lie in 0..2147483647" -- learn x --mincover -5
expect 1 "geseco-cli: --maxgen: must lie in 1..2147483647" -- learn x --maxgen 0
expect 1 "geseco-cli: CASES is required" -- classify m r
expect 1 "geseco-cli: The following argument was not expected: extra" -- classify m r c extra
expect 1 "geseco-cli: RULES is required" -- report m
expect 1 "geseco-cli: --format: html not in {text,csv,json}" -- report m r --format html
expect 1 "geseco-cli: --to is required" -- export m r
expect 1 "geseco-cli: --to: java not in {sql,python,pmml}" -- export m r --to java
expect 1 "geseco-cli: FILES is required" -- import
expect 1 "geseco-cli: --missing: never not in {drop,mode,value}" -- import a b --missing never
expect 1 "geseco-cli: --class-bins: Value 1 not in range 2 to 100" -- import a b --class-bins 1
expect 1 "geseco-cli: --decimal-separator: one character other than ',', which ends the fields" \
  -- import a.csv out --decimal-separator ,
# Help: exit 0, on standard output.
for args in "--help" "learn --help" "classify --help" "report --help" "export --help" "import --help" "check --help"; do
  # shellcheck disable=SC2086
  out=$("$cli" $args 2>/dev/null) || fail "geseco-cli $args: exit $?"
  case $out in *Usage:*) ;; *) fail "geseco-cli $args: no usage text" ;; esac
done

# learn: the same standard output, run log (but for its times) and rule files
# as geseco_bench with the same options.
for tool in bench cli; do
  mkdir -p "$work/$tool"
  cp "$examples"/iris/iris.{nam,dat,tes} "$work/$tool/"
done
options=(--seed 7 --pop 30 --mincover 3 --bitchance 0.5 --test --threads 2)
(cd "$work/bench" && "$build/geseco_bench" iris "${options[@]}" >out 2>err)
(cd "$work/cli" && "$cli" learn iris "${options[@]}" --rules saved.rls >out 2>err) ||
  fail "learn: exit $?"
printf 'Rules saved in saved.rls\n' >>"$work/bench/out"
for f in out err iris.bst; do
  cmp -s "$work/bench/$f" "$work/cli/$f" || fail "learn: $f differs from geseco_bench's"
done
times='/^Start: \|^Ready: \|^[0-9][0-9]* [A-Z][a-z][a-z] [0-9]/d'
cmp -s <(sed "$times" "$work/bench/iris.log") <(sed "$times" "$work/cli/iris.log") ||
  fail "learn: the run log differs from geseco_bench's"
# After --test the saved rules carry their test counts.
cmp -s <(cut -d' ' -f1 "$work/cli/iris.bst") <(cut -d' ' -f1 "$work/cli/saved.rls") ||
  fail "learn: --rules wrote other rules"

# Without --mincover and --bitchance both come from the material, and say so;
# a run that learns only the default rule says what to change.
(cd "$work/cli" && "$cli" learn iris --pop 30 >/dev/null 2>fitted) || fail "learn fitted: exit $?"
[ "$(cat "$work/cli/fitted")" = "geseco-cli: settings from the material: --mincover 2 (a fiftieth of the 99 learning examples, at least 2); --bitchance 0.5 (4 features, at most 8); give an option to set it" ] ||
  fail "learn fitted: said $(cat "$work/cli/fitted")"
(cd "$work/cli" && "$cli" learn iris --pop 30 --mincover 90 --bitchance 0.5 >/dev/null 2>fitted) ||
  fail "learn only default: exit $?"
grep -q "^geseco-cli: warning: the run learnt no rule but the default rule; a lower --mincover (now 90)" "$work/cli/fitted" ||
  fail "learn only default: said $(cat "$work/cli/fitted")"

# --trace: every test example in the run log with the rule that decided it.
grep -q ' Rule[0-9]*> ' "$work/cli/iris.log" && fail "trace: lines without --trace"
(cd "$work/cli" && "$cli" learn iris "${options[@]}" --trace >traced 2>&1) || fail "trace: exit $?"
classified=$(sed -n 's|^Test Performance: ([0-9]*/#\([0-9]*\)).*|\1|p' "$work/cli/traced")
traced=$(grep -c ' Iris-[a-z]* Rule[0-9]*> Iris-[a-z]*.$' "$work/cli/iris.log")
if [ "${classified:-0}" -eq 0 ] || [ "$traced" -ne "$classified" ]; then
  fail "trace: $traced examples traced, ${classified:-no} examples classified"
fi

# learn with a box: exit 2.
expect 2 "geseco-cli: missing.nam: cannot be read" -- learn missing
printf 'a, b.\nx: continuous, 0, 1, 2.\n' >"$work/bad.nam"
printf '0.5,a\n2,b\n' >"$work/bad.dat"
printf '0.5,a\n' >"$work/bad.tes"
expect 2 "geseco-cli: bad.dat: Out of Min-Max range error of feature 1: 2,b" -- learn bad

# learn of an ARFF, CSV or C4.5 file, imported in memory: the same rules as
# import followed by learn of the stem with the same options, and no file
# written but the run log and the rules.
mkdir -p "$work/direct"
{
  printf '@relation iris\n'
  # A name the material files cannot hold: the import shortens it, and what
  # the commands write names it as given.
  for a in sepallength sepalwidth petallength "'petal width in centimetres'"; do
    printf '@attribute %s numeric\n' "$a"
  done
  printf '@attribute class {Iris-setosa,Iris-versicolor,Iris-virginica}\n@data\n'
  cat "$examples/iris/iris.dat" "$examples/iris/iris.tes"
} >"$work/direct/flowers.arff"
{ printf 'sl,sw,pl,pw,class\n'; cat "$examples/iris/iris.dat"; } >"$work/direct/plants.csv"
cp "$examples/iris/iris.dat" "$work/direct/c45.data"
cp "$examples/iris/iris.tes" "$work/direct/c45.test"
tail -n +2 "$examples/iris/iris.nam" | sed "s/continuous,.*/continuous./" >"$work/direct/c45.names"
for input in flowers.arff plants.csv c45.names; do
  stem=${input%.*}
  split=(--test-fraction 0.3 --split-seed 4)
  [ "$input" = c45.names ] && split=()
  (cd "$work/direct" && "$cli" learn "$input" --seed 5 --pop 40 --test "${split[@]}" >/dev/null 2>&1) ||
    fail "learn $input: exit $?"
  (cd "$work/direct" && ls) | sort >"$work/direct.files"
  for f in "$stem.bst" "$stem.log"; do grep -qx "$f" "$work/direct.files" || fail "learn $input: no $f"; done
  grep -q "^$stem\.\(nam\|dat\|tes\)$" "$work/direct.files" && fail "learn $input wrote material files"
  (cd "$work/direct" && "$cli" import "$input" "imported-$stem" "${split[@]}" >/dev/null &&
    "$cli" learn "imported-$stem" --seed 5 --pop 40 --test >/dev/null 2>&1) || fail "import $input: exit $?"
  cmp -s "$work/direct/$stem.bst" "$work/direct/imported-$stem.bst" ||
    fail "learn $input: other rules than import and learn"
done

# report, export, classify and check take the import input as they take the
# imported stem.
(cd "$work/direct" && "$cli" learn flowers.arff --seed 5 --pop 40 --test-fraction 0.3 --split-seed 4 \
  --rules flowers.rls >/dev/null 2>&1) || fail "learn flowers.arff --rules: exit $?"
printf '5,3.6,1.4,0.2,?\n6.3,2.9,6,2.5,\n' >"$work/direct/cases"
for args in "report %s flowers.rls" "report %s flowers.rls --format json" "export %s flowers.rls --to sql" \
  "classify %s flowers.rls cases"; do
  # shellcheck disable=SC2059
  (cd "$work/direct" && "$cli" $(printf "$args" flowers.arff) --test-fraction 0.3 --split-seed 4 >direct.out) ||
    fail "$(printf "$args" flowers.arff): exit $?"
  # shellcheck disable=SC2059
  (cd "$work/direct" && "$cli" $(printf "$args" imported-flowers) >imported.out) ||
    fail "$(printf "$args" imported-flowers): exit $?"
  cmp -s <(sed 's/imported-flowers.nam/flowers.arff/' "$work/direct/imported.out") "$work/direct/direct.out" ||
    fail "$(printf "$args" flowers.arff): differs from the imported stem's"
done
grep -q '^petal_width_in_centimetre: ' "$work/direct/imported-flowers.nam" ||
  fail "import: the long name was not shortened"
(cd "$work/direct" && "$cli" export imported-flowers flowers.rls --to python) >"$work/direct/rules.py"
grep -q '"petal width in centimetres"' "$work/direct/rules.py" || fail "export: not the original name"
grep -q 'petal_width' "$work/direct/rules.py" && fail "export: the shortened name"
expect 0 "" -- check direct/flowers.arff
printf '@relation x\n@attribute a numeric\n@attribute c {p,q}\n@data\n1,p\nz,q\n' >"$work/bad.arff"
[ "$(cd "$work" && "$cli" check bad.arff)" = "bad.arff:6: a: 'z' is not a number" ] ||
  fail "check bad.arff: said $(cd "$work" && "$cli" check bad.arff)"

# A rule file with a position other than 0 or 1, or more rules than a rule set
# holds, is refused with its line by report, classify and export.
(cd "$work/direct" && head -1 flowers.rls | sed 's/^./2/' >bad-position.rls &&
  for i in $(seq 2001); do head -1 flowers.rls; done >too-many.rls)
expect 2 "geseco-cli: direct/bad-position.rls:1: position 1 is '2', not 0 or 1" -- \
  report direct/flowers.arff direct/bad-position.rls --test-fraction 0.3 --split-seed 4
expect 2 "geseco-cli: direct/too-many.rls:2001: more than 2000 rules, the most a rule set holds" -- \
  export direct/flowers.arff direct/too-many.rls --to sql --test-fraction 0.3 --split-seed 4
expect 2 "geseco-cli: direct/too-many.rls:2001: more than 2000 rules, the most a rule set holds" -- \
  classify direct/flowers.arff direct/too-many.rls direct/cases --test-fraction 0.3 --split-seed 4

# import on a disk that fills: every file is complete before any replaces
# its target, so the old material stands whole; temporaries of writers that
# are gone are removed by the next import of the stem.
mkdir -p "$work/fill"
(cd "$work/fill" && "$cli" import "$work/direct/plants.csv" plants >/dev/null) || fail "import plants: exit $?"
cp "$work/fill/plants.nam" "$work/fill/plants.nam.before"
cp "$work/fill/plants.dat" "$work/fill/plants.dat.before"
for i in $(seq 10); do cat "$examples/iris/iris.dat"; done | sed 's/^/1/' |
  { printf 'sl,sw,pl,pw,class\n'; cat; } >"$work/fill/big.csv"
: >"$work/fill/.plants.nam.tmp999999999-0"
: >"$work/fill/.plants.dat.tmp$$-0"
(ulimit -f 8; cd "$work/fill" && "$cli" import big.csv plants >/dev/null 2>err)
[ $? -eq 2 ] || fail "import on a full disk: not exit 2"
cmp -s "$work/fill/plants.nam" "$work/fill/plants.nam.before" &&
  cmp -s "$work/fill/plants.dat" "$work/fill/plants.dat.before" ||
  fail "import on a full disk: the old material was changed"
[ -e "$work/fill/.plants.nam.tmp999999999-0" ] && fail "import: a dead writer's temporary was left"
[ -e "$work/fill/.plants.dat.tmp$$-0" ] || fail "import: a running writer's temporary was removed"
[ "$(ls -A "$work/fill" | grep -c '\.tmp')" -eq 1 ] || fail "import on a full disk left temporaries: $(ls -A "$work/fill")"

# import killed at each of its renames (strace stops it there): the next
# reader, check, finds the old set whole or finishes the new one from the
# journal, and nothing is left beside the files.
if strace -f -o /dev/null true 2>/dev/null; then
  mkdir -p "$work/killed"
  (cd "$work/killed" && "$cli" import ../fill/big.csv m --test-fraction 0.3 >/dev/null) ||
    fail "import for the kill test failed"
  for f in nam dat tes map.csv; do cp "$work/killed/m.$f" "$work/killed/old.$f"; done
  head -60 "$work/fill/big.csv" >"$work/killed/small.csv"
  for when in 1 2 3 4 5 6; do
    for f in nam dat tes map.csv; do cp "$work/killed/old.$f" "$work/killed/m.$f"; done
    (cd "$work/killed" && strace -f -o /dev/null -e trace=rename,renameat,renameat2 \
      -e inject=rename,renameat,renameat2:signal=SIGKILL:when=$when \
      "$cli" import small.csv m --test-fraction 0.3 >/dev/null 2>&1)
    "$cli" check "$work/killed/m" >/dev/null 2>&1 || fail "import killed at rename $when: check refuses the set"
    olds=0
    for f in nam dat tes; do cmp -s "$work/killed/m.$f" "$work/killed/old.$f" && olds=$((olds + 1)); done
    [ $olds -eq 0 ] || [ $olds -eq 3 ] || fail "import killed at rename $when: $olds of 3 files old"
    # A kill before the journal was in place leaves temporaries, which the
    # next import removes.
    (cd "$work/killed" && "$cli" import small.csv m >/dev/null 2>&1)
    [ "$(ls -A "$work/killed" | grep -c -E '\.tmp|\.replacing')" -eq 0 ] ||
      fail "import killed at rename $when: left $(ls -A "$work/killed" | grep -E '\.tmp|\.replacing')"
  done
else
  echo "skipped: import killed at its renames (strace cannot trace here)"
fi

# learn on a disk that fills (a file size limit): the first failed write ends
# the run with its box and exit 2, and the run log ends with a whole line.
mkdir -p "$work/full"
cp "$examples"/vote/vote.{nam,dat,tes} "$work/full/"
(ulimit -f 3; cd "$work/full" && "$cli" learn vote --pop 60 --mincover 5 --bitchance 0.9 >/dev/null 2>err)
status=$?
[ "$status" -eq 2 ] || fail "learn on a full disk: exit $status, not 2"
grep -q "^ERROR BOX: " "$work/full/err" || fail "learn on a full disk: no box: $(cat "$work/full/err")"
[ "$(tail -c 2 "$work/full/vote.log" | od -An -c | tr -d ' ')" = '\r\n' ] ||
  fail "learn on a full disk: the run log ends in a cut line"

# classify: a number beyond Min-Max (7.9 for the first feature) and a missing
# value are classified; a case it cannot read gets its error in its row, the
# rest go on, and the exit status is 1.
printf '5,3.6,1.4,0.2,?\n6.3,wide,6,2.5,\n7.95,3,6.5,2.2,\n5,?,1.4,,?\n5,3.6,1.4,0.2,Iris-sativa\n' >"$work/cases"
expect 1 "geseco-cli: cases: 2 cases could not be read; the error column says why" \
  -- classify cli/iris cli/iris.bst cases
(cd "$work" && "$cli" classify cli/iris cli/iris.bst cases --out csv 2>/dev/null)
[ "$(sed -n 1p "$work/csv")" = "line,class,rule,precision,probability,error" ] ||
  fail "classify: header $(sed -n 1p "$work/csv")"
[ "$(sed -n 3p "$work/csv")" = '2,,,,,"Converting error during processing line 6.3,wide,6,2.5,"' ] ||
  fail "classify: row $(sed -n 3p "$work/csv")"
grep -q '^3,Iris-[a-z]*,[0-9a-z]*,[0-9.]*,[0-9.]*,$' "$work/csv" || fail "classify: 7.95 not classified"
grep -q '^4,Iris-[a-z]*,[0-9a-z]*,[0-9.]*,[0-9.]*,$' "$work/csv" || fail "classify: missing values not classified"
[ "$(sed -n 6p "$work/csv")" = "5,,,,,Attribute name Iris-sativa not in NAM-file!" ] ||
  fail "classify: row $(sed -n 6p "$work/csv")"
expect 2 "geseco-cli: absent: cannot be read" -- classify cli/iris cli/iris.bst absent

# report: a failure names the file; the report of the learned rules in each
# format.
expect 2 "geseco-cli: nothing.rls: cannot be read" -- report cli/iris nothing.rls
for format in text csv json; do
  (cd "$work" && "$cli" report cli/iris cli/iris.bst --format $format --out report.$format) ||
    fail "report --format $format: exit $?"
done
grep -q '^Evaluation on the test examples$' "$work/report.text" || fail "report: no evaluation"
grep -q '^rule,conditions,class,default,learn_matched,' "$work/report.csv" || fail "report: no CSV"
grep -q '"confusion_matrix"' "$work/report.json" || fail "report: no JSON"

# export: each target, and a rule file for other material refused with its file.
for target in sql python pmml; do
  (cd "$work" && "$cli" export cli/iris cli/iris.bst --to $target --out rules.$target) ||
    fail "export --to $target: exit $?"
done
grep -q '^CASE$' "$work/rules.sql" || fail "export: no SQL expression"
grep -q '^def classify(case: dict) -> str | None:$' "$work/rules.python" || fail "export: no function"
grep -q 'criterion="firstHit"' "$work/rules.pmml" || fail "export: no PMML rule set"
printf '0101  R1: 0/0\r\n' >"$work/short.rls"
(cd "$work" && "$cli" export cli/iris short.rls --to sql >/dev/null 2>"$work/err") &&
  fail "export: a rule file of other material was exported"
grep -q '^geseco-cli: short.rls:1: no rule of this material' "$work/err" || fail "export: said $(cat "$work/err")"

# --out replaces its file whole or not at all: a folder in the way, a write
# that fails part way (a file size limit) and a folder that may not be
# written to leave what was there, and no temporary file beside it.
mkdir -p "$work/taken/report.txt/inside"
expect 2 "geseco-cli: taken/report.txt: cannot be written (taken/report.txt is no regular file)" \
  -- report cli/iris cli/iris.bst --out taken/report.txt
[ -d "$work/taken/report.txt/inside" ] || fail "report --out: the folder in the way was touched"
printf 'old\n' >"$work/limited.txt"
(cd "$work" && trap '' XFSZ && ulimit -f 1 && "$cli" report cli/iris cli/iris.bst --out limited.txt 2>/dev/null) &&
  fail "report --out: a write beyond the size limit succeeded"
[ "$(cat "$work/limited.txt")" = old ] || fail "report --out: a failed write lost the old file"
if [ "$(id -u)" -ne 0 ]; then
  mkdir -p "$work/locked"
  printf 'old\n' >"$work/locked/report.txt"
  chmod a-w "$work/locked"
  (cd "$work" && "$cli" report cli/iris cli/iris.bst --out locked/report.txt 2>/dev/null) &&
    fail "report --out: wrote into a folder that may not be written to"
  chmod u+w "$work/locked"
  [ "$(cat "$work/locked/report.txt")" = old ] || fail "report --out: a read-only folder lost the old file"
fi
ls -a "$work" "$work/taken" "$work/locked" 2>/dev/null | grep -q '\.tmp' && fail "report --out: left a temporary file"

# import: a UCI-style C4.5 stem with '?', an ignored attribute and unbounded
# continuous features becomes material that checks clean and learns.
mkdir -p "$work/uci"
printf '| heart-like\nabsent, present.\nage: continuous.\nid: ignore.\nsex: male, female.\nchol: continuous.\n' \
  >"$work/uci/h.names"
for i in $(seq 1 60); do
  if [ $((i % 7)) -eq 0 ]; then age='?'; else age=$((30 + i % 40)); fi
  if [ $((i % 2)) -eq 0 ]; then class=present; sex=male; else class=absent; sex=female; fi
  printf '%s, %d, %s, %d.5, %s\n' "$age" "$i" "$sex" $((150 + i * 3)) "$class"
done >"$work/uci/h.data"
head -n 20 "$work/uci/h.data" | sed 's/, 1/, 2/' >"$work/uci/h.test"
(cd "$work/uci" && "$cli" import h.names m >summary 2>err) || fail "import: exit $? ($(cat "$work/uci/err"))"
grep -q '^features: 3 kept (1 symbolic, 2 continuous), 1 ignored: id$' "$work/uci/summary" ||
  fail "import: summary $(cat "$work/uci/summary")"
(cd "$work/uci" && "$cli" check m >out 2>&1) || fail "check: exit $? on imported material"
(cd "$work/uci" && "$cli" learn m --pop 20 --maxgen 5 --test >out 2>err) || fail "learn of imported material: exit $?"
grep -q '^Test Performance: ([0-9]*/#20)' "$work/uci/out" || fail "learn of imported material: no test of 20"

# import --missing: each policy as the command line gives it (before, only the
# default took effect).
printf 'x,y,c\n1,a,p\n,b,q\n3,,p\n4,b,q\n' >"$work/miss.csv"
while IFS='|' read -r policy first dat; do
  (cd "$work" && "$cli" import miss.csv "miss-$policy" --missing "$policy" >"miss-$policy.out" 2>&1) ||
    fail "import --missing $policy: exit $?"
  [ "$(head -n 1 "$work/miss-$policy.out")" = "learning file miss-$policy.dat: $first" ] ||
    fail "import --missing $policy: said $(head -n 1 "$work/miss-$policy.out")"
  # shellcheck disable=SC2059
  [ "$(cat "$work/miss-$policy.dat")" = "$(printf "$dat")" ] ||
    fail "import --missing $policy: wrote $(cat "$work/miss-$policy.dat")"
done <<'END'
drop|2 examples from miss.csv, 2 dropped for a missing value|1,a,p\n4,b,q
mode|4 examples from miss.csv, 2 missing values filled (mode)|1,a,p\n3,b,q\n3,b,p\n4,b,q
value|4 examples from miss.csv, 2 missing values filled (value)|1,a,p\n3,b,q\n3,missing,p\n4,b,q
END
# --na-values: a CSV's own missing values; --class-bins: a numeric class of
# more values than a material's classes in ranges, refused without it.
printf 'x,c\n1,a\n-,b\n2,a\n' >"$work/dash.csv"
(cd "$work" && "$cli" import dash.csv dash --na-values - >dash.out 2>&1) || fail "import --na-values: exit $?"
grep -q '^learning file dash.dat: 3 examples from dash.csv, 1 missing values filled (value)$' "$work/dash.out" ||
  fail "import --na-values: said $(cat "$work/dash.out")"
{
  printf '@relation cpu\n@attribute x numeric\n@attribute class numeric\n@data\n'
  for i in $(seq 1 120); do printf '%d,%d\n' $((i % 7)) $((i * 3)); done
} >"$work/cpu.arff"
expect 2 "geseco-cli: cpu.arff: the class class is numeric, with 120 different values: more than the 100 classes a material holds (--class-bins N makes N ranges of it the classes)" \
  -- import cpu.arff cpu
(cd "$work" && "$cli" import cpu.arff cpu --class-bins 3 --test-fraction 0.3 >cpu.out 2>&1) ||
  fail "import --class-bins: exit $? ($(cat "$work/cpu.out"))"
[ "$(sed -n 2p "$work/cpu.nam")" = "<122, 122~242, >=242." ] || fail "import --class-bins: classes $(sed -n 2p "$work/cpu.nam")"

# check: every problem by file, line and field, exit 1; nothing written.
printf 'a, b.\nx: continuous, 0, 1, 2.\nc: p, q.\n' >"$work/chk.nam"
printf '0.5,p,a\n2,p,b\nz,p,a\n0.5,r,a\n0.5,p\n0.5,q,c\n0.1,p,a\n' >"$work/chk.dat"
printf '0.5,p,a\n' >"$work/chk.tes"
(cd "$work" && "$cli" check chk >out 2>err)
[ $? -eq 1 ] || fail "check: exit status is not 1 for faulty material"
cat >"$work/expected" <<'END'
chk.dat:2: field 1 (x): '2' lies outside Min-Max
chk.dat:3: field 1 (x): 'z' is not a number; the line is not read
chk.dat:4: field 2 (c): 'r' is not a value of the names file
chk.dat:5: too few fields: 2 of 3
chk.dat:6: class: 'c' is not a class of the names file
END
cmp -s "$work/out" "$work/expected" || fail "check: said $(cat "$work/out")"
[ ! -e "$work/chk.log" ] || fail "check: wrote a run log"

[ "$failures" -eq 0 ] && echo "geseco-cli: every check passed"
[ "$failures" -eq 0 ]
