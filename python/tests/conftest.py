"""Material of the program's own files as DataFrames, and the command line beside the tests."""

import os
import shutil
import subprocess

import pytest

import geseco

DATASETS = os.environ.get("GESECO_DATASETS", "")
EXAMPLES = os.environ.get("GESECO_EXAMPLES", "")
CLI = os.environ.get("GESECO_CLI", "")


def material_frame(stem, categorical=False, part="dat"):
    return geseco.read_material(stem, part=part, categorical=categorical)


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
