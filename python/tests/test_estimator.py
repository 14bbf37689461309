"""The estimator on DataFrames: rules, exports and reports in the data's own names,
the deciding rule behind predict, apply and predict_proba, missing and unknown
values of cases, the fitted model across pickle and deepcopy, and bad input."""

import copy
import os
import pickle
import sqlite3

import numpy as np
import pandas as pd
import pytest
from sklearn.exceptions import NotFittedError
from sklearn.model_selection import GridSearchCV

import geseco


def awkward_frame(n=120, seed=0):
    """Names the material's files cannot hold (blanks, ',', '.', long names) in
    symbolic, boolean, categorical, integer and real columns, and a class that
    follows two of them."""
    r = np.random.default_rng(seed)
    colour = r.choice(["dark blue", "red, bright", "v1.5", "a very long value of thirty chars"], n)
    size = r.normal(10, 3, n).round(2)
    X = pd.DataFrame(
        {
            "colour name": colour,
            "size.cm": size,
            "flag": r.random(n) < 0.5,
            "grade": pd.Categorical(r.choice(["low", "mid", "high"], n), categories=["low", "mid", "high"]),
            "count": r.integers(0, 5, n),
        }
    )
    y = np.where((colour == "dark blue") | (size > 12), "yes", "no").astype(object)
    return X, y


@pytest.fixture(scope="module")
def fitted():
    X, y = awkward_frame()
    return geseco.RuleListClassifier(min_covering=3, bit_chance=0.7).fit(X, y), X, y


def test_rules_and_exports_speak_the_datas_own_names(fitted):
    model, X, y = fitted
    assert list(model.feature_names_in_) == list(X.columns)
    assert model.n_features_in_ == 5
    assert set(model.classes_) == {"yes", "no"}
    own = {c: set(map(str, X[c].unique())) for c in X.columns}
    for rule in model.rules_:
        assert rule.klass in model.classes_
        for condition in rule.conditions:
            assert condition.feature in X.columns
            assert set(condition.values) <= own[condition.feature]
            assert condition.feature in condition.text
    text = str(model)
    assert text.startswith("R1 IF") and "THEN" in text
    for rule in model.rules_:
        for condition in rule.conditions:
            assert condition.text in text

    # The exported code decides every case as the model does.
    predicted = model.predict(X)
    scope = {}
    exec(model.to_python(), scope)
    cases = X.astype(object).assign(flag=X["flag"].astype(str), grade=X["grade"].astype(str))
    assert [scope["classify"](case) for case in cases.to_dict("records")] == list(predicted)
    db = sqlite3.connect(":memory:")
    cases.to_sql("cases", db, index=False)
    sql = f"SELECT {model.to_sql()} FROM cases"
    assert [row[0] for row in db.execute(sql)] == list(predicted)
    assert "RuleSetModel" in model.to_pmml() and "colour name" in model.to_pmml()


def test_the_deciding_rule_is_behind_predict_apply_and_predict_proba(fitted):
    model, X, y = fitted
    deciding = model.apply(X)
    assert ((deciding >= 0) & (deciding < len(model.rules_))).all()
    assert list(model.predict(X)) == [model.rules_[r].klass for r in deciding]
    proba = model.predict_proba(X)
    for i in range(0, len(X), 7):
        rule = model.rules_[deciding[i]]
        counts = np.array([rule.class_counts[c] for c in model.classes_], dtype=float)
        assert np.allclose(proba[i], (counts + 1) / (counts.sum() + len(model.classes_)))
    # Each rule's class counts are the learning examples it decides.
    for k, rule in enumerate(model.rules_):
        assert sum(rule.class_counts.values()) == rule.learn["matched"] == np.sum(deciding == k)
    assert model.score(X, y) == pytest.approx(np.mean(model.predict(X) == y))
    report = model.report(X, y)
    assert report["evaluation"]["accuracy"] == pytest.approx(model.score(X, y))
    assert [r["conditions"] for r in report["rules"]] == [
        [c.text for c in rule.conditions] for rule in model.rules_
    ]
    assert "Rule report of" in model.report(X, y, format="text")


@pytest.mark.parametrize("missing", ["value", "mode", "drop"])
def test_missing_values_of_cases_are_filled_as_the_learning_examples_were(missing):
    X, y = awkward_frame(200, seed=1)
    X.loc[X.index[::9], "size.cm"] = np.nan
    X.loc[X.index[::11], "colour name"] = None
    model = geseco.RuleListClassifier(min_covering=3, missing=missing).fit(X, y)
    holes = X.copy()
    holes["size.cm"] = np.nan
    holes["colour name"] = None
    if missing == "drop":
        # No value: only rules that leave the feature out match.
        for r in model.apply(holes):
            assert r == -1 or not {c.feature for c in model.rules_[r].conditions} & {"size.cm", "colour name"}
        return
    kept = X[X["size.cm"].notna()]["size.cm"].sort_values().to_numpy()
    filled = X.copy()
    filled["size.cm"] = kept[(len(kept) - 1) // 2]
    present = X["colour name"].dropna()
    filled["colour name"] = present.value_counts().idxmax() if missing == "mode" else "missing"
    assert list(model.apply(holes)) == list(model.apply(filled))


def test_a_value_never_seen_passes_only_rules_that_leave_its_feature_out(fitted):
    model, X, _ = fitted
    unseen = X.copy()
    unseen["colour name"] = "green"
    unseen["grade"] = pd.Categorical(["top"] * len(X))
    for r in model.apply(unseen):
        features = {c.feature for c in model.rules_[r].conditions} if r >= 0 else set()
        assert not features & {"colour name", "grade"}


def test_the_fitted_model_survives_pickle_and_deepcopy(fitted):
    model, X, y = fitted
    for other in (pickle.loads(pickle.dumps(model)), copy.deepcopy(model)):
        assert [r.bits for r in other.rules_] == [r.bits for r in model.rules_]
        assert (other.predict_proba(X) == model.predict_proba(X)).all()
        assert other.to_sql() == model.to_sql()
        assert other.report(X, y) == model.report(X, y)


def test_arrays_are_continuous_and_learn_as_the_same_numbers_in_a_dataframe():
    r = np.random.default_rng(2)
    X = r.normal(size=(150, 3))
    y = (X[:, 0] + X[:, 1] > 0).astype(int)
    a = geseco.RuleListClassifier(threads=1).fit(X, y)
    b = geseco.RuleListClassifier(threads=4).fit(pd.DataFrame(X, columns=["x0", "x1", "x2"]), y)
    assert not hasattr(a, "feature_names_in_")
    assert [r.bits for r in a.rules_] == [r.bits for r in b.rules_]
    assert list(a.classes_) == [0, 1] and a.predict(X).dtype == y.dtype
    assert a.fitted_settings_["min_covering"][0] == "3"  # 150 / 50
    assert "min_covering" not in geseco.RuleListClassifier(min_covering=4).fit(X, y).fitted_settings_


def test_stratified_folds_deal_each_class_across_the_folds():
    y = np.array(["a"] * 23 + ["b"] * 7)
    folds = list(geseco.StratifiedFolds(n_splits=4, seed=5).split(np.zeros((30, 1)), y))
    tests = np.concatenate([test for _, test in folds])
    assert sorted(tests) == list(range(30))
    assert [len(t) for _, t in folds] == [8, 8, 7, 7]
    assert all(set(y[test]) == {"a", "b"} for _, test in folds)
    again = list(geseco.StratifiedFolds(n_splits=4, seed=5).split(None, y))
    assert all((a[1] == b[1]).all() for a, b in zip(folds, again))
    other = list(geseco.StratifiedFolds(n_splits=4, seed=6).split(None, y))
    assert any((a[1] != b[1]).any() for a, b in zip(folds, other) if len(a[1]) == len(b[1]))


def many_columns(n):
    return pd.DataFrame({f"c{j}": ["a", "b"] * 5 for j in range(n)})


def test_the_learners_options_are_off_by_default_and_searched_like_any_parameter():
    X, y = awkward_frame(seed=2)
    params = geseco.RuleListClassifier().get_params()
    assert {k: params[k] for k in ("init", "fitness", "cover_share", "prune")} == {
        "init": "random", "fitness": "plain", "cover_share": 0.0, "prune": 0.0}
    plain = geseco.RuleListClassifier(min_covering=3).fit(X, y)
    off = geseco.RuleListClassifier(min_covering=3, init="random", fitness="plain", cover_share=0, prune=0).fit(X, y)
    assert [r.bits for r in off.rules_] == [r.bits for r in plain.rules_]
    assert off.learning_curve_ == plain.learning_curve_
    for option in ({"init": "covering"}, {"fitness": "laplace"}, {"cover_share": 0.2}, {"prune": 0.3}):
        changed = geseco.RuleListClassifier(min_covering=3, **option).fit(X, y)
        assert changed.learning_curve_ != plain.learning_curve_, option

    grid = {"init": ["random", "covering"], "prune": [0.0, 0.25]}
    search = GridSearchCV(geseco.RuleListClassifier(min_covering=3), grid, cv=3).fit(X, y)
    assert [p for p in search.cv_results_["params"]] == [
        {"init": i, "prune": p} for i in ("random", "covering") for p in (0.0, 0.25)]
    assert search.best_params_ in search.cv_results_["params"]


BAD = [
    ("a datetime column", lambda: pd.DataFrame({"when": pd.date_range("2020", periods=10), "x": range(10)}), None,
     "column 'when'"),
    ("an infinite number", lambda: pd.DataFrame({"x": [1.0, np.inf] * 5}), None, "column 'x'"),
    ("two columns of one name", lambda: pd.DataFrame([[1, 2]] * 10, columns=["x", "x"]), None, "'x'"),
    ("a column of too many values", lambda: pd.DataFrame({"id": [f"v{i}" for i in range(300)]}), None,
     "column 'id' has 300 values, more than 255: drop it"),
    ("too many features", lambda: many_columns(101), None, "101 features, more than 100: drop 1"),
    ("too many classes", lambda: pd.DataFrame({"x": range(202)}), lambda n: np.arange(n) // 2, "101 classes"),
    ("a population out of range", lambda: pd.DataFrame({"x": range(10)}), {"pop_size": 1}, "pop_size: must lie in 2..1500"),
    ("a real where a whole number goes", lambda: pd.DataFrame({"x": range(10)}), {"min_covering": 2.5}, "min_covering"),
    ("an unknown start", lambda: pd.DataFrame({"x": range(10)}), {"init": "greedy"}, "init must be one of"),
    ("a pruning share out of range", lambda: pd.DataFrame({"x": range(10)}), {"prune": 0.95}, "prune: must lie in 0..0.9"),
    ("an unknown binning", lambda: pd.DataFrame({"x": range(10)}), {"binning": "log"}, "binning must be"),
    ("an unknown missing policy", lambda: pd.DataFrame({"x": range(10)}), {"missing": "zero"}, "missing must be"),
    ("too many intervals", lambda: pd.DataFrame({"x": range(10)}), {"intervals": 256}, "intervals must lie in 1..255"),
]


@pytest.mark.parametrize("what,X,extra,message", BAD, ids=[b[0] for b in BAD])
def test_bad_input_is_a_value_error_that_names_it(what, X, extra, message):
    X = X()
    params = extra if isinstance(extra, dict) else {}
    y = extra(len(X)) if callable(extra) else np.arange(len(X)) % 2
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(".", r"\.")):
        geseco.RuleListClassifier(**params).fit(X, y)


def test_cases_unlike_the_fit_are_refused_and_an_unfitted_model_says_so(fitted):
    model, X, y = fitted
    with pytest.raises(ValueError):
        model.predict(X.drop(columns=["flag"]))
    with pytest.raises(ValueError, match="size.cm"):
        model.predict(X.assign(**{"size.cm": "big"}))
    fresh = geseco.RuleListClassifier()
    for call in (lambda: fresh.predict(X), fresh.to_sql, lambda: fresh.report(X, y)):
        with pytest.raises(NotFittedError):
            call()


def test_the_readmes_example_runs(monkeypatch, capsys):
    source = os.path.dirname(os.environ.get("GESECO_EXAMPLES", "")) or pytest.skip("GESECO_EXAMPLES unset")
    with open(os.path.join(source, "README.md")) as f:
        code = f.read().split("\n## Python\n", 1)[1].split("```python\n", 1)[1].split("```", 1)[0]
    monkeypatch.chdir(source)
    exec(code, {})
    printed = capsys.readouterr().out
    assert "R1 IF" in printed and "CASE" in printed
