#!/usr/bin/python3
"""fit + predict of the Python module on a shared data set's DataFrame against
`geseco-cli learn` on the same data imported as files, rounds taken in turn.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_fit.py [--build B] [--datasets D]
        [--rounds N] [--limit X] [NAME...]

Per data set (default adult, letter): the DataFrame of NAME.dat (its test cases
NAME.tes), written as CSV and imported with `geseco-cli import`; then in each
round the command line's whole `learn` of the imported stem (the process, its
reading and its run) and the module's fit on the DataFrame followed by predict
of the test cases, with the same settings (the defaults of both). Prints the
median seconds of each and their ratio; exits 1 when a ratio exceeds the limit
(1.1) or the two learn different rules."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
parser = argparse.ArgumentParser()
parser.add_argument("--build", default=os.path.join(here, "..", "build"))
parser.add_argument("--datasets", default=os.path.join(here, "..", "..", "shared", "datasets"))
parser.add_argument("--rounds", type=int, default=5)
parser.add_argument("--limit", type=float, default=1.1)
parser.add_argument("names", nargs="*", default=["adult", "letter"])
args = parser.parse_args()
sys.path.insert(0, os.path.join(args.build, "python"))
import geseco  # noqa: E402

cli = os.path.join(args.build, "geseco-cli")
status = 0
print(f"{'data set':12} {'examples':>8} {'cli s':>7} {'python s':>8} {'ratio':>6} rules")
for name in args.names:
    stem = os.path.join(args.datasets, name, name)
    X, y = geseco.read_material(stem)
    cases, _ = geseco.read_material(stem, part="tes")
    with tempfile.TemporaryDirectory() as scratch:
        data = X.copy()
        data["class"] = y
        # Text quoted, so that '?' stays a value as in the DataFrame.
        data.to_csv(os.path.join(scratch, "d.csv"), index=False, quoting=2, float_format=repr)
        subprocess.run([cli, "import", "d.csv", "d"], cwd=scratch, check=True, capture_output=True)
        line_times, module_times = [], []
        for _ in range(args.rounds):
            start = time.perf_counter()
            subprocess.run([cli, "learn", "d", "--rules", "d.rls"], cwd=scratch, check=True,
                           capture_output=True)
            line_times.append(time.perf_counter() - start)
            start = time.perf_counter()
            model = geseco.RuleListClassifier().fit(X, y)
            model.predict(cases)
            module_times.append(time.perf_counter() - start)
        with open(os.path.join(scratch, "d.rls")) as f:
            same = [l.split()[0] for l in f] == [r.bits for r in model.rules_]
    line, module = statistics.median(line_times), statistics.median(module_times)
    ratio = module / line
    print(f"{name:12} {len(X):8} {line:7.3f} {module:8.3f} {ratio:6.3f} {len(model.rules_)}"
          + ("" if same else "  DIFFERENT RULES"))
    if ratio > args.limit or not same:
        status = 1
sys.exit(status)
