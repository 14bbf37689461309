#!/usr/bin/env bash
# The 10-fold cross-validated accuracy of geseco beside Weka's JRip and J48,
# with the rule count and the wall time of each, as CSV on standard output:
#
#   data,learner,accuracy,sd,rules,seconds
#
# one row per data set and learner: geseco-defaults (geseco-cli cv with the
# settings it derives from the material), geseco-tuned (geseco-cli tune, a
# nested cross-validation, with the learner's options below and the default
# grid), jrip and j48 (Debian's weka, when /usr/share/java/weka.jar is there).
# Accuracy and sd are the mean and the sample standard deviation of the folds'
# test accuracies in percent, rules the mean rule count (the default rule
# included; J48's leaves), seconds the wall time of the learner's whole
# cross-validation on JOBS processors. The folds are geseco's (stratified,
# fold seed 1); Weka learns and tests on the same folds' examples, written as
# ARFF. A file of fewer than 10 examples is cut into as many folds as it has;
# where an outer fold's learning part is too small for 3 inner folds of tune,
# geseco-tuned takes 2, and with fewer than 2 examples per outer fold and inner
# fold, half as many outer folds as there are examples.
#
#   bench/accuracy.sh BUILD_DIR [FILE.arff ...]   (default: every shared data
#                                                   set's arff/NAME-train.arff)
#   JOBS=N        processors each learner may use (default: all)
#   LEARNERS="…"  the learners to run (default: all four)
#
# Progress goes to standard error.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: bench/accuracy.sh BUILD_DIR [FILE.arff ...]}" && pwd)
shift
if [ $# -eq 0 ]; then
  datasets=${GESECO_DATASETS:-$root/../shared/datasets}
  set -- "$datasets"/*/arff/*-train.arff
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export GESECO_CLI="$build/geseco-cli" SCRATCH="$scratch" JOBS=${JOBS:-$(nproc)}
export LEARNERS=${LEARNERS:-geseco-defaults geseco-tuned jrip j48}
# The learner's options of geseco-tuned; tune searches the default grid with them.
export TUNED_OPTIONS="--init covering --discretise mdl --fitness laplace"
python3 - "$@" <<'PYTHON'
import concurrent.futures, csv, os, re, shlex, shutil, statistics, subprocess, sys, time

cli, scratch, jobs = os.environ["GESECO_CLI"], os.environ["SCRATCH"], int(os.environ["JOBS"])
learners = os.environ["LEARNERS"].split()
tuned = shlex.split(os.environ["TUNED_OPTIONS"])
weka = "/usr/share/java/weka.jar"


def say(text):
    print(text, file=sys.stderr, flush=True)


def fields(line):
    """The fields of an ARFF data line, quotes kept."""
    out, field, quote = [], "", None
    for ch in line:
        if quote:
            field += ch
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
            field += ch
        elif ch == ",":
            out.append(field.strip())
            field = ""
        else:
            field += ch
    out.append(field.strip())
    return out


def read_arff(path):
    """The header lines, the data lines and the class (last attribute) of each."""
    header, data, classes, values = [], [], [], []
    in_data = False
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = raw.rstrip("\r\n")
            stripped = line.strip()
            if not in_data:
                header.append(line)
                low = stripped.lower()
                if low.startswith("@attribute"):
                    values = re.sub(r"^.*?\{|\}\s*$", "", stripped)
                    values = [v.strip().strip("'\"") for v in values.split(",")]
                if low.startswith("@data"):
                    in_data = True
                continue
            if not stripped or stripped.startswith("%"):
                continue
            value = fields(stripped)[-1].strip("'\"")
            if value == "?":
                continue
            data.append(line)
            classes.append(values.index(value) + 1 if value in values else 0)
    return header, data, classes


class Folds:
    """geseco's stratified folds (cross_validation.h): SplitMix64 from the fold seed."""

    M = (1 << 64) - 1

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & self.M
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & self.M
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & self.M
        return z ^ (z >> 31)

    def below(self, n):
        return (self.next() * n) >> 64


def assign_folds(classes, k, seed=1):
    g = Folds(Folds(seed).next())  # FoldSeed(seed, 0)
    order = sorted(range(len(classes)), key=lambda i: classes[i])
    start = 0
    while start < len(order):
        end = start
        while end < len(order) and classes[order[end]] == classes[order[start]]:
            end += 1
        for i in range(end - start - 1, 0, -1):
            j = start + g.below(i + 1)
            order[start + i], order[j] = order[j], order[start + i]
        start = end
    fold_of = [1] * len(classes)
    for n, i in enumerate(order):
        fold_of[i] = n % k + 1
    return fold_of


def table(path):
    with open(path) as f:
        return list(csv.reader(f))


def mean_sd(values):
    return statistics.mean(values), statistics.stdev(values) if len(values) > 1 else 0.0


def geseco(name, work, examples, k, command, extra):
    if command == "tune":
        # Each outer fold's learning part needs an example per inner fold and fold.
        inner = min(3, examples // k)
        if inner < 2:
            k, inner = examples // 2, 2
        extra = extra + ["--inner-folds", str(inner)]
    start = time.time()
    run = subprocess.run([cli, command, work, "--folds", str(k), "--jobs", str(jobs), "--quiet"] + extra,
                         capture_output=True, text=True)
    seconds = time.time() - start
    stem = work[: -len(".arff")]
    result = stem + (".cv.csv" if command == "cv" else ".tune.csv")
    if run.returncode != 0 or not os.path.exists(result):
        say(f"{name}: geseco-cli {command} failed: {run.stderr.strip().splitlines()[-1:]}")
        return None
    rows = table(result)
    head = rows[0]
    score, rules = head.index("score"), head.index("rules")
    folds = [r for r in rows[1:] if r and r[0].isdigit() and r[score]]
    acc, sd = mean_sd([float(r[score]) for r in folds])
    return acc, sd, statistics.mean(float(r[rules]) for r in folds), seconds


def weka_fold(learner, train, test):
    out = subprocess.run(["java", "-Xmx2g", "-cp", weka, learner, "-t", train, "-T", test],
                         capture_output=True, text=True).stdout
    tested = out[out.find("=== Error on test data ===") :]
    m = re.search(r"Correctly Classified Instances\s+\d+\s+([\d.]+)\s*%", tested)
    size = re.search(r"Number of (?:Rules|Leaves)\s*:\s*(\d+)", out)
    if not m or not size:
        raise RuntimeError(out[-500:])
    return float(m.group(1)), int(size.group(1))


def weka_cv(name, learner, folds):
    start = time.time()
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda f: weka_fold(learner, *f), folds))
    seconds = time.time() - start
    acc, sd = mean_sd([a for a, _ in results])
    return acc, sd, statistics.mean(r for _, r in results), seconds


print("data,learner,accuracy,sd,rules,seconds", flush=True)
for path in sys.argv[1:]:
    name = re.sub(r"-train$", "", os.path.basename(path)[: -len(".arff")])
    work_dir = os.path.join(scratch, name)
    os.makedirs(work_dir, exist_ok=True)
    work = os.path.join(work_dir, name + ".arff")
    shutil.copyfile(path, work)
    header, data, classes = read_arff(path)
    k = min(10, len(data))
    fold_of = assign_folds(classes, k)
    weka_folds = []
    for learner in learners:
        say(f"{name}: {learner} ...")
        if learner == "geseco-defaults":
            row = geseco(name, work, len(data), k, "cv", [])
        elif learner == "geseco-tuned":
            row = geseco(name, work, len(data), k, "tune", tuned)
        elif not os.path.exists(weka):
            say(f"{name}: {learner}: no {weka}")
            row = None
        else:
            if not weka_folds:
                for f in range(1, k + 1):
                    files = []
                    for part, keep in (("train", lambda x: x != f), ("test", lambda x: x == f)):
                        file = os.path.join(work_dir, f"fold{f}-{part}.arff")
                        with open(file, "w", encoding="latin-1") as out:
                            out.write("\n".join(header) + "\n")
                            out.writelines(d + "\n" for d, x in zip(data, fold_of) if keep(x))
                        files.append(file)
                    weka_folds.append(files)
            classifier = {"jrip": "weka.classifiers.rules.JRip", "j48": "weka.classifiers.trees.J48"}
            row = weka_cv(name, classifier[learner], weka_folds)
        if row is None:
            continue
        acc, sd, rules, seconds = row
        say(f"{name}: {learner} {acc:.2f}% (sd {sd:.2f}), {rules:.1f} rules, {seconds:.1f} s")
        print(f"{name},{learner},{acc:.2f},{sd:.2f},{rules:.1f},{seconds:.1f}", flush=True)
PYTHON
