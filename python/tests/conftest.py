"""Material of the program's own files as DataFrames, and the command line beside the tests."""

import os
import shutil
import subprocess

import pandas as pd
import pytest

DATASETS = os.environ.get("GESECO_DATASETS", "")
EXAMPLES = os.environ.get("GESECO_EXAMPLES", "")
CLI = os.environ.get("GESECO_CLI", "")


def material_frame(stem, categorical=False, part="dat"):
    """X and y of STEM.dat (or .tes): continuous features as numbers, the others as
    text; with `categorical`, symbolic features and the class as categories in the
    order of STEM.nam."""
    lines = [l.strip() for l in open(stem + ".nam") if l.strip() and not l.startswith("#")]
    classes = [c.strip() for c in lines[0].rstrip(".").split(",")]
    names, kinds = [], []
    for line in lines[1:]:
        name, rest = line.split(":", 1)
        values = [v.strip() for v in rest.strip().rstrip(".").split(",")]
        names.append(name.strip())
        kinds.append(None if values[0] == "continuous" else values)
    data = pd.read_csv(f"{stem}.{part}", header=None, dtype=str, keep_default_na=False)
    X = pd.DataFrame({name: data[j] for j, name in enumerate(names)})
    for name, values in zip(names, kinds):
        if values is None:
            X[name] = X[name].astype(float)
        elif categorical:
            X[name] = pd.Categorical(X[name], categories=values)
    y = data[len(names)]
    if categorical:
        y = pd.Series(pd.Categorical(y, categories=classes))
    return X, y


def dataset(name):
    """The stem of a shared data set; the test is skipped without the collection."""
    stem = os.path.join(DATASETS, name, name)
    if not DATASETS or not os.path.exists(stem + ".nam"):
        pytest.skip(f"the shared data sets are not there ({DATASETS or 'GESECO_DATASETS unset'})")
    return stem


def cli(*args, cwd=None):
    """Runs geseco-cli; its standard output."""
    if not CLI or not shutil.which(CLI):
        pytest.skip("geseco-cli is not built (GESECO_CLI)")
    done = subprocess.run([CLI, *args], cwd=cwd, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done.stdout
