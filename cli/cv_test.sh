#!/usr/bin/env bash
# geseco-cli cv, sweep and collect from outside: the same tables for any
# --jobs and from a job file run by GNU parallel, progress and --quiet, Ctrl-C
# keeping the finished runs, usage errors.
#   cli/cv_test.sh BUILD EXAMPLES
set -u
build=$(cd "$1" && pwd)
examples=$(cd "$2" && pwd)
cli=$build/geseco-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
cp -r "$examples/iris" "$examples/vote" "$work/"
cd "$work" || exit 1

# A CSV without its "seconds" column, the one that differs from run to run.
untimed() {
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "seconds") s = i }
           { out = ""; for (i = 1; i <= NF; i++) if (i != s) out = out (out == "" ? "" : ",") $i; print out }' "$1"
}

# Usage errors: exit 1 and one line.
expect_usage() {
  local message=$1
  shift
  local err
  err=$("$cli" "$@" 2>&1 >/dev/null)
  local got=$?
  [ "$got" -eq 1 ] || fail "geseco-cli $*: exit $got, not 1"
  [ "$err" = "$message" ] || fail "geseco-cli $*: said '$err', not '$message'"
}
expect_usage "geseco-cli: --grid is required" sweep iris/iris --folds 3
expect_usage "geseco-cli: --grid size=1,2: give NAME=V1,V2,... with NAME a learning option" \
  sweep iris/iris --grid size=1,2
expect_usage "geseco-cli: --grid mincover is given twice" \
  sweep iris/iris --grid mincover=1 --grid mincover=2
expect_usage "geseco-cli: --folds: Value 1 not in range 2 to 1000" cv iris/iris --folds 1
err=$("$cli" cv missing --folds 3 2>&1 >/dev/null)
[ "$err" = "geseco-cli: missing.nam: cannot be read" ] || fail "cv missing: said '$err'"

err=$("$cli" cv iris/iris --folds 100 2>&1 >/dev/null)
[ "$err" = "geseco-cli: iris/iris: 99 examples cannot make 100 folds" ] || fail "cv 100 folds: said '$err'"

# A value that a learning option does not take is a usage error before any
# run: nothing is written.
rm -f iris/iris.sweep.csv
expect_usage 'geseco-cli: --grid pop: "x" is not a whole number' \
  sweep iris/iris --folds 2 --mincover 5 --grid pop=x,20 --quiet
[ -e iris/iris.sweep.csv ] && fail "sweep with a bad grid value wrote its table"
expect_usage 'geseco-cli: --grid mincover: must lie in 0..2147483647' \
  sweep iris/iris --grid mincover=-5
expect_usage 'geseco-cli: --pop: "abc" is not a whole number' cv iris/iris --pop abc

# cv: the same folds and table on one worker as on three; progress lines on a
# standard error that is no terminal, none with --quiet.
"$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --jobs 1 >one.out 2>one.err ||
  fail "cv --jobs 1: exit $?"
cp vote/vote.cv.csv one.csv
"$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --jobs 3 --quiet >three.out 2>three.err ||
  fail "cv --jobs 3: exit $?"
cmp -s <(untimed one.csv) <(untimed vote/vote.cv.csv) || fail "cv: --jobs 1 and 3 differ"
[ "$(wc -l <one.csv)" -eq 7 ] || fail "cv: not 3 folds, a mean, a sd and the pooled row in vote.cv.csv"
grep -q "^pooled,,,290,[0-9]*,[0-9.]*,," one.csv || fail "cv: no pooled row over the 290 examples"
grep -q '^geseco-cli: 3/3 runs, ' one.err || fail "cv: no progress line"
[ ! -s three.err ] || fail "cv --quiet: said $(cat three.err)"
grep -q '^written: vote/vote.cv.csv$' one.out || fail "cv: did not say where the table went"
# A table that cannot be written is still shown, and the command fails.
rm vote/vote.cv.csv && mkdir vote/vote.cv.csv
"$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --quiet >unwritten.out 2>unwritten.err
status=$?
[ "$status" -eq 2 ] || fail "cv with an unwritable table: exit $status, not 2"
grep -q '^mean ' unwritten.out || fail "cv with an unwritable table: the table was not shown"
grep -q '^geseco-cli: vote/vote.cv.csv: cannot be written' unwritten.err ||
  fail "cv with an unwritable table: said $(cat unwritten.err)"
rmdir vote/vote.cv.csv
# cv of an ARFF file imported in memory: the table of cv of its imported
# stem.
{
  printf '@relation iris\n'
  for a in sl sw pl pw; do printf '@attribute %s numeric\n' "$a"; done
  printf '@attribute class {Iris-setosa,Iris-versicolor,Iris-virginica}\n@data\n'
  cat iris/iris.dat
} >flowers.arff
"$cli" import flowers.arff flowers-imported >/dev/null || fail "import flowers.arff: exit $?"
"$cli" cv flowers.arff --folds 3 --mincover 4 --quiet >/dev/null || fail "cv flowers.arff: exit $?"
"$cli" cv flowers-imported --folds 3 --mincover 4 --quiet >/dev/null || fail "cv flowers-imported: exit $?"
cmp -s <(untimed flowers.cv.csv) <(untimed flowers-imported.cv.csv) ||
  fail "cv flowers.arff: another table than cv of the imported stem"

# tune: one row per outer fold with its choice, the estimate, the choice on
# all examples with the command that learns with it, and its rules.
"$cli" tune vote/vote --folds 3 --inner-folds 2 --grid mincover=5,200 --bitchance 0.9 --pop 40 --quiet \
  >tune.out 2>tune.err || fail "tune: exit $?"
[ "$(grep -c '^[123] ' tune.out)" -eq 3 ] || fail "tune: not 3 outer folds: $(cat tune.out)"
grep -q '^estimate: [0-9.]*% (sd [0-9.]*) over 3 outer folds, pooled [0-9.]*% of 290 examples$' tune.out ||
  fail "tune: no estimate"
grep -q '^chosen on all 290 examples: mincover=5 ' tune.out || fail "tune: no choice on all examples"
grep -q '^learn with: geseco-cli learn vote/vote --pop 40 --bitchance 0.9 --mincover 5$' tune.out ||
  fail "tune: no command that learns with the choice"
[ -s vote/vote.tune.rls ] && [ -s vote/vote.tune.csv ] || fail "tune: no rules or table written"
expect_usage "geseco-cli: tune draws its folds itself: --only and --repeat are for cv and sweep" \
  tune vote/vote --repeat 2
# --stats says the pace of the runs on standard error and changes nothing
# else; the table is the same on one worker as on three.
cp vote/vote.tune.csv tune-plain.csv
"$cli" tune vote/vote --folds 3 --inner-folds 2 --grid mincover=5,200 --bitchance 0.9 --pop 40 --quiet \
  --stats --jobs 1 >tune-stats.out 2>tune-stats.err || fail "tune --stats: exit $?"
cmp -s tune.out tune-stats.out || fail "tune --stats: another standard output"
cmp -s tune-plain.csv vote/vote.tune.csv || fail "tune --stats --jobs 1: another table"
grep -qE '^geseco-cli: 19 runs in [0-9.]+ s \(0 of them [a-z ]+\): [0-9.]+ runs per second; processor time [0-9.]+ s, [0-9.]+% of 1 workers' tune-stats.err ||
  fail "tune --stats: said $(cat tune-stats.err)"
"$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --jobs 3 --quiet --stats >stats.out 2>stats.err ||
  fail "cv --stats: exit $?"
cmp -s <(untimed one.csv) <(untimed vote/vote.cv.csv) || fail "cv --stats: another table"
grep -q '^geseco-cli: 3 runs in ' stats.err || fail "cv --stats: said $(cat stats.err)"
# tune through a job file: a job per outer fold and one for the choice on all
# examples, collected into the same table.
if command -v parallel >/dev/null 2>&1; then
  cp vote/vote.tune.csv tune-direct.csv
  "$cli" tune vote/vote --folds 3 --inner-folds 2 --grid mincover=5,200 --bitchance 0.9 --pop 40 \
    --emit-jobs tunejobs/vote >/dev/null 2>&1 || fail "tune --emit-jobs: exit $?"
  [ "$(wc -l <tunejobs/vote)" -eq 4 ] || fail "tune --emit-jobs: not 4 jobs"
  parallel <tunejobs/vote || fail "tune jobs: exit $?"
  "$cli" collect tunejobs/vote.results >tune-collected.out 2>/dev/null || fail "tune collect: exit $?"
  cmp -s tune-direct.csv vote/vote.tune.csv || fail "tune collect: another table than the direct run"
fi
# Every learner's option is a grid name of tune: each its own column, and
# the choice learnt with them.
"$cli" tune iris/iris --folds 3 --inner-folds 2 --pop 40 --mincover 3 --grid init=random,covering \
  --grid fitness=plain,laplace --grid discretise=mdl --grid covershare=0.02 --grid prune=0.25 \
  --grid vote=2 --quiet >tune-options.out 2>&1 || fail "tune with the options: exit $?"
head -1 iris/iris.tune.csv | grep -q '^fold,init,fitness,discretise,covershare,prune,vote,inner_score,' ||
  fail "tune with the options: no column per option: $(head -1 iris/iris.tune.csv)"
grep -Eq '^learn with: .* --init (random|covering) --discretise mdl --fitness (plain|laplace) --covershare 0.02 --prune 0.25 --vote 2$' \
  tune-options.out || fail "tune with the options: not learnt with them: $(cat tune-options.out)"

# Another cv seed, other folds.
"$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --cv-seed 2 --quiet >/dev/null
cmp -s <(untimed one.csv) <(untimed vote/vote.cv.csv) && fail "cv: --cv-seed changes nothing"

# sweep: --jobs against the job file run by GNU parallel and collected.
grid=(--grid mincover=3,10 --grid pop=20,40 --folds 3 --repeat 2)
"$cli" sweep iris/iris "${grid[@]}" --jobs 4 --quiet >sweep.out || fail "sweep: exit $?"
cp iris/iris.sweep.csv jobs.csv
[ "$(wc -l <jobs.csv)" -eq 5 ] || fail "sweep: not 4 points in iris.sweep.csv"
grep -q '^reproduce: geseco-cli cv iris/iris --folds 3 --repeat 2 --cv-seed 1 --pop ' sweep.out ||
  fail "sweep: no command that reproduces the best point"
"$cli" sweep iris/iris "${grid[@]}" --emit-jobs jobs/iris.jobs >/dev/null || fail "emit: exit $?"
[ "$(wc -l <jobs/iris.jobs)" -eq 24 ] || fail "emit: not 24 job lines"
bash -n jobs/iris.jobs.sbatch || fail "emit: the sbatch script is no shell script"
if command -v parallel >/dev/null; then
  rm iris/iris.sweep.csv
  parallel --will-cite -j 3 <jobs/iris.jobs || fail "parallel: exit $?"
  "$cli" collect jobs/iris.jobs.results >/dev/null || fail "collect: exit $?"
  cmp -s <(untimed jobs.csv) <(untimed iris/iris.sweep.csv) ||
    fail "sweep: GNU parallel and --jobs give other tables"
  # A result file whose figures no run of the plan can give, or a second
  # result of one run, is refused by name.
  cp jobs/iris.jobs.results/run-000002.txt kept.txt
  sed -i 's/^correct .*/correct 999/' jobs/iris.jobs.results/run-000002.txt
  err=$("$cli" collect jobs/iris.jobs.results 2>&1 >/dev/null)
  case $err in
    "geseco-cli: jobs/iris.jobs.results/run-000002.txt: no result of this plan: correct 999, but its confusion counts give "*) ;;
    *) fail "collect of an edited result: said '$err'" ;;
  esac
  cp kept.txt jobs/iris.jobs.results/run-000002.txt
  cp kept.txt jobs/iris.jobs.results/run-000002-again.txt
  err=$("$cli" collect jobs/iris.jobs.results 2>&1 >/dev/null)
  [ "$err" = "geseco-cli: jobs/iris.jobs.results/run-000002.txt: the result of run 2 again, after jobs/iris.jobs.results/run-000002-again.txt" ] ||
    fail "collect of a duplicated result: said '$err'"
  rm jobs/iris.jobs.results/run-000002-again.txt
  rm jobs/iris.jobs.results/run-000003.txt
  err=$("$cli" collect jobs/iris.jobs.results 2>&1 >/dev/null)
  [ "$err" = "geseco-cli: incomplete: 23 of 24 runs have a result, kept in $work/iris/iris.sweep.csv" ] ||
    fail "collect without a result: said '$err'"
else
  echo "SKIP: GNU parallel is not installed (scripts/deps.sh installs it)"
fi

# Ctrl-C: the finished runs are kept, the temporary folders go. (Runs enough
# to outlast half a second on a fast machine.)
"$cli" cv vote/vote --folds 5 --repeat 400 --mincover 5 --bitchance 0.9 --jobs 2 --quiet \
  >int.out 2>int.err &
pid=$!
sleep 0.5
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C: exit $status, not 130"
grep -q '^geseco-cli: stopped: [0-9]* of 2000 runs finished, kept in vote/vote.cv.csv$' int.err ||
  fail "Ctrl-C: said $(cat int.err)"
rows=$(grep -c '^[0-9]' vote/vote.cv.csv)
[ "$rows" -gt 0 ] && [ "$rows" -lt 2000 ] || fail "Ctrl-C: $rows runs kept"
grep -q "^partial: $rows of 2000 runs finished$" vote/vote.cv.csv || fail "Ctrl-C: the table is not marked partial"
[ -z "$(ls "$TMPDIR")" ] || fail "Ctrl-C: left $(ls "$TMPDIR")"

# Two runs on one STEM take turns: the second waits for the lock of the first,
# or with --no-wait exits 1 naming the process that holds it.
"$cli" cv vote/vote --folds 5 --repeat 20 --mincover 5 --bitchance 0.9 --jobs 1 --quiet >/dev/null 2>&1 &
first=$!
for _ in $(seq 50); do [ -s vote/vote.lock ] && [ "$(cat vote/vote.lock)" = "$first" ] && break; sleep 0.1; done
err=$("$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --quiet --no-wait 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "--no-wait: exit $status, not 1"
[ "$err" = "geseco-cli: process $first holds vote/vote.lock (--no-wait)" ] || fail "--no-wait: said '$err'"
"$cli" cv vote/vote --folds 3 --mincover 5 --bitchance 0.9 --quiet >/dev/null 2>wait.err ||
  fail "a second run: exit $?"
grep -q "^geseco-cli: waiting: process $first holds vote/vote.lock$" wait.err || fail "a second run: said $(cat wait.err)"
wait "$first"
[ "$(grep -c '^[0-9]' vote/vote.cv.csv)" -eq 3 ] || fail "the second run's table is not the one written last"

# SIGTERM and SIGHUP stop a sweep as Ctrl-C does; a point whose runs did not
# all finish is not ranked and never the best.
for signal in TERM HUP; do
  "$cli" sweep vote/vote --folds 5 --repeat 100 --grid mincover=5,6,7,8 --bitchance 0.9 --jobs 2 --quiet \
    >sig.out 2>sig.err &
  pid=$!
  sleep 0.5
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq 130 ] || fail "SIG$signal: exit $status, not 130"
  grep -q '^partial: [0-9]* of 2000 runs finished$' vote/vote.sweep.csv || fail "SIG$signal: not marked partial"
  grep -q '^unfinished,' vote/vote.sweep.csv || fail "SIG$signal: no unfinished point"
  if grep -q '^best: ' sig.out; then
    best=$(sed -n 's/^best: mincover=\([0-9]*\) .*/\1/p' sig.out)
    grep -q "^[0-9]*,$best,500,0," vote/vote.sweep.csv || fail "SIG$signal: an unfinished point was taken for the best"
  fi
done

[ "$failures" -eq 0 ] && echo "geseco-cli cv: every check passed"
[ "$failures" -eq 0 ]
