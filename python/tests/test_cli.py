"""The module against the command line: the same data and settings give the same
rules as `geseco-cli import` of the data written as CSV followed by `learn`, and
GridSearchCV and cross_val_score over StratifiedFolds give the scores of `sweep`
and `cv` on the same folds."""

import csv
import math
import shutil

import numpy as np
import pytest
from sklearn.model_selection import GridSearchCV, cross_val_score

import geseco
from conftest import cli, dataset, material_frame

# The estimator's parameters as the command line's options.
OPTIONS = {
    "random_state": "--seed",
    "bit_chance": "--bitchance",
    "pop_size": "--pop",
    "max_generations": "--maxgen",
    "patience": "--patience",
    "min_fitness": "--minfit",
    "min_covering": "--mincover",
    "init": "--init",
    "fitness": "--fitness",
    "cover_share": "--covershare",
    "prune": "--prune",
}
IMPORT_OPTIONS = {"intervals": "--intervals", "binning": "--binning", "missing": "--missing"}


def write_csv(path, X, y):
    """X and y as the CSV the importer reads: a header row, text quoted (so that a
    '?' stays a value), numbers as Python writes them, a missing number empty."""
    with open(path, "w", newline="") as out:
        writer = csv.writer(out, quoting=csv.QUOTE_MINIMAL, lineterminator="\n")
        out.write(",".join(f'"{c}"' for c in [*X.columns, "class"]) + "\n")
        for row, label in zip(X.itertuples(index=False), y):
            fields = []
            for v in row:
                if isinstance(v, float):
                    fields.append("" if math.isnan(v) else repr(v))
                else:
                    fields.append('"' + str(v).replace('"', '""') + '"')
            out.write(",".join(fields) + ',"' + str(label) + '"\n')


def with_holes(X, every):
    """X with every `every`-th value of its first numeric column missing."""
    X = X.copy()
    column = next(c for c in X.columns if X[c].dtype == float)
    X.loc[X.index[::every], column] = np.nan
    return X


CASES = [
    ("iris", {}, 0),
    ("weathernum", {"min_covering": 2}, 0),
    ("vote", {"bit_chance": 0.9, "min_covering": 5, "random_state": 3}, 0),
    ("glass", {"intervals": 6, "binning": "mdl", "random_state": 7}, 0),
    ("diabetes", {"binning": "frequency", "pop_size": 200, "use_default": True}, 0),
    ("iris", {"missing": "mode", "min_fitness": 60.0}, 7),
    ("diabetes", {"missing": "drop", "max_generations": 50, "patience": 10}, 5),
    ("vote", {"init": "covering", "fitness": "laplace", "cover_share": 0.01, "prune": 0.25}, 0),
    ("glass", {"init": "covering", "cover_share": 0.02, "random_state": 4}, 0),
]


@pytest.mark.parametrize("name,params,holes", CASES)
def test_rules_equal_those_of_the_command_line(tmp_path, name, params, holes):
    X, y = material_frame(dataset(name))
    if holes:
        X = with_holes(X, holes)
    model = geseco.RuleListClassifier(**params).fit(X, y)

    write_csv(tmp_path / "d.csv", X, y)
    imported = [o for p, o in IMPORT_OPTIONS.items() if p in params for o in (o, str(params[p]))]
    cli("import", "d.csv", "d", *imported, cwd=tmp_path)
    settings = [o for p, o in OPTIONS.items() if p in params for o in (o, str(params[p]))]
    if params.get("use_default"):
        settings.append("--usedefault")
    cli("learn", "d", "--rules", "d.rls", *settings, cwd=tmp_path)
    bits = [line.split()[0] for line in (tmp_path / "d.rls").read_text().splitlines()]
    assert [r.bits for r in model.rules_] == bits
    # Where the import kept every name, the exports are the same text; elsewhere
    # the module's are in the data's own names (test_estimator).
    if len((tmp_path / "d.map.csv").read_text().splitlines()) == 1:
        for target, export in [("sql", model.to_sql), ("pmml", model.to_pmml)]:
            assert export() == cli("export", "d", "d.rls", "--to", target, cwd=tmp_path)


def test_grid_search_and_cross_validation_score_as_sweep_and_cv(tmp_path):
    stem = dataset("vote")
    for ext in ("nam", "dat", "tes"):
        shutil.copy(f"{stem}.{ext}", tmp_path / f"vote.{ext}")
    X, y = material_frame(stem, categorical=True)
    folds = geseco.StratifiedFolds(n_splits=5, seed=3)
    grid = {"bit_chance": [0.7, 0.9], "min_covering": [5, 10]}
    search = GridSearchCV(geseco.RuleListClassifier(), grid, cv=folds, n_jobs=4).fit(X, y)

    cli("sweep", "vote", "--folds", "5", "--cv-seed", "3", "--grid", "bitchance=0.7,0.9",
        "--grid", "mincover=5,10", "--quiet", cwd=tmp_path)
    with open(tmp_path / "vote.sweep.csv") as f:
        sweep = {(float(r["bitchance"]), int(r["mincover"])): r for r in csv.DictReader(f)}
    assert len(sweep) == len(search.cv_results_["params"])
    for i, point in enumerate(search.cv_results_["params"]):
        row = sweep[(point["bit_chance"], point["min_covering"])]
        scores = [100 * search.cv_results_[f"split{k}_test_score"][i] for k in range(5)]
        assert f"{np.mean(scores):.2f}" == row["score_mean"]
        assert f"{np.std(scores, ddof=1):.2f}" == row["score_sd"]

    # One point fold by fold: cross_val_score against the table of cv.
    model = geseco.RuleListClassifier(bit_chance=0.9, min_covering=5)
    scores = cross_val_score(model, X, y, cv=folds)
    cli("cv", "vote", "--folds", "5", "--cv-seed", "3", "--bitchance", "0.9", "--mincover", "5",
        "--quiet", cwd=tmp_path)
    with open(tmp_path / "vote.cv.csv") as f:
        runs = [r for r in csv.DictReader(f) if r["fold"].isdigit()]
    assert [f"{100 * s:.2f}" for s in scores] == [r["score"] for r in runs]
    test_sizes = [len(test) for _, test in folds.split(X, y)]
    assert test_sizes == [int(r["test"]) for r in runs]
