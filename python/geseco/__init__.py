"""Ordered classification rules learned by a genetic algorithm, as a scikit-learn estimator.

The learning is geseco's own core (the extension ``geseco._geseco``): a DataFrame goes
through the same import as ``geseco-cli import`` of the same data written as CSV, then
through the same learning run as ``geseco-cli learn``, so that the same data and
settings give the same rules.
"""

import json
import numbers
import os

import numpy as np
import pandas as pd
from sklearn.base import BaseEstimator, ClassifierMixin
from sklearn.utils.multiclass import check_classification_targets
from sklearn.utils.validation import check_array, check_is_fitted, column_or_1d

from ._geseco import Frame as _Frame
from ._geseco import Model as _Model
from ._geseco import assign_folds as _assign_folds

__all__ = ["RuleListClassifier", "StratifiedFolds", "Rule", "Condition", "read_material"]
__version__ = "1.06"

# The estimator's learning settings: the parameter, the core's name of the
# setting, and whether it is a whole number.
_SETTINGS = [
    ("random_state", "seed", True),
    ("bit_chance", "bitchance", False),
    ("pop_size", "pop", True),
    ("max_generations", "maxgen", True),
    ("patience", "patience", True),
    ("min_fitness", "minfit", False),
    ("min_covering", "mincover", True),
    ("cover_share", "covershare", False),
    ("prune", "prune", False),
]
# The learner's choices: the parameter, the core's name, and its names, the
# first the default.
_CHOICES = [
    ("init", "init", ("random", "covering")),
    ("fitness", "fitness", ("plain", "laplace")),
]


def _default_threads():
    """The threads of the count when the threads parameter is None: joblib's worker
    processes get OMP_NUM_THREADS (the cores over the processes), and a run in one of
    them takes no more; elsewhere the count picks as it measures (0)."""
    text = os.environ.get("OMP_NUM_THREADS", "")
    return max(int(text), 1) if text.isdigit() else 0


def _texts(values):
    """The values as the texts of a symbolic column, and how each of them maps to the
    first of equal texts (1 and '1' are one value)."""
    texts = [str(v) for v in values]
    first = dict.fromkeys(texts)
    if len(first) == len(texts):
        return texts, None
    order = list(first)
    place = {t: i for i, t in enumerate(order)}
    return order, np.array([place[t] for t in texts] + [-1], dtype=np.int64)


def _symbolic(column):
    """Codes (-1 where missing), texts and whether the texts are the column's declared
    list (a categorical column)."""
    if isinstance(column.dtype, pd.CategoricalDtype):
        codes = column.cat.codes.to_numpy(dtype=np.int64)
        values, declared = column.cat.categories, True
    else:
        codes, values = pd.factorize(column, use_na_sentinel=True)
        codes, declared = codes.astype(np.int64), False
    texts, remap = _texts(values)
    if remap is not None:
        codes = remap[codes]
    return codes, texts, declared


def _is_symbolic(dtype):
    return (
        isinstance(dtype, pd.CategoricalDtype)
        or pd.api.types.is_bool_dtype(dtype)
        or pd.api.types.is_object_dtype(dtype)
        or pd.api.types.is_string_dtype(dtype)
    )


def _is_numeric(dtype):
    return pd.api.types.is_numeric_dtype(dtype) and not pd.api.types.is_complex_dtype(dtype)


def _numbers(column, name):
    if column.dtype != np.float64:
        try:
            column = pd.to_numeric(column, errors="raise")
        except (ValueError, TypeError) as e:
            raise ValueError(f"column {name!r} was numeric when the model was fitted: {e}") from None
    values = column.to_numpy(dtype=np.float64, na_value=np.nan)
    if np.isinf(values).any():
        raise ValueError(f"column {name!r} holds an infinite number; only NaN stands for missing")
    return values


class Condition:
    """What one feature must hold for a rule to match: a symbolic feature one of
    `values`, a continuous feature a number in one of `ranges` ((lo, hi): lo <= x < hi,
    -inf or inf at an open end, exactly the numbers of the intervals the rule accepts).
    `text` is the condition as the rule report writes it."""

    def __init__(self, d):
        self.feature = d["feature"]
        self.continuous = d["continuous"]
        self.values = list(d["values"])
        self.ranges = [tuple(r) for r in d["ranges"]]
        self.text = d["text"]

    def __repr__(self):
        return f"Condition({self.text!r})"

    def __str__(self):
        return self.text


class Rule:
    """One rule of the list: its number (1-based, R1 first), its conditions (none for a
    default rule), the class it predicts (`klass`), its counts when it was taken (`ok`
    of `match` uncovered learning examples), and its figures on the learning examples
    as a decision list (`learn`: matched, correct, precision, coverage, lift) with the
    classes of the learning examples it decides (`class_counts`)."""

    def __init__(self, d, klass, class_counts):
        self.number = d["number"]
        self.conditions = [Condition(c) for c in d["conditions"]]
        self.klass = klass
        self.is_default = d["default"]
        self.never_fires = d["never_fires"]
        self.ok = d["ok"]
        self.match = d["match"]
        self.learn = dict(d["learn"])
        self.class_counts = class_counts
        self.bits = d["bits"]

    def __repr__(self):
        return f"Rule({str(self)!r})"

    def __str__(self):
        condition = " AND ".join(c.text for c in self.conditions) or "true"
        return f"R{self.number} IF {condition} THEN {self.klass}"


class RuleListClassifier(ClassifierMixin, BaseEstimator):
    """An ordered list of classification rules learned by geseco's genetic algorithm.

    One search per rule breeds a population of random rules; the fittest rule of a
    settled population joins the list, the learning examples it matches are set
    aside, and a default rule closes the list. A case is decided by the first rule
    that matches it.

    Parameters (the command line's learning options, with its defaults):

    random_state : int, default 1 -- the learner's random seed (--seed); a
        numpy RandomState draws one.
    bit_chance : float in 0..1 or None -- the chance of a '1' in a random rule
        (--bitchance). None: as the command line does, 0.9 with more than 8
        features (a random rule then still matches examples), else 0.5.
    pop_size : int in 2..1500, default 500 -- the population size (--pop).
    max_generations : int >= 1, default 500 -- the most generations of one
        search (--maxgen).
    patience : int >= 1, default 25 -- a search ends when the best fitness
        stayed the same this many generations (--patience).
    min_fitness : float in 0..100, default 50 -- the fitness in percent a rule
        needs to be taken (--minfit); fitness is OK / (Match + 1) * 100.
    min_covering : int >= 0 or None -- the fewest uncovered learning examples a
        rule must match (--mincover). None: as the command line does, a fiftieth
        of the learning examples, at least 2.
    init : 'random' or 'covering', default 'random' -- a search's first rules
        are random, or each made from an uncovered learning example, which it
        then matches (--init).
    fitness : 'plain' or 'laplace', default 'plain' -- the fitness rules are
        bred by: OK / (Match + 1), or (OK + 1) / (Match + classes) (--fitness).
    cover_share : float in 0..1, default 0 (off) -- each search's minimum
        covering is this share of the learning examples still uncovered (at
        least 1), in place of min_covering (--covershare).
    prune : float in 0..0.9, default 0 (off) -- this share of the learning
        examples is held back, the rules are learnt on the rest and pruned where
        the held-back examples say they do not help (--prune).
    use_default : bool, default False -- random rules leave out the default
        class (--usedefault).
    threads : int >= 0 or None -- threads of the bit-parallel count (0: it picks
        as it measures). None: OMP_NUM_THREADS where that is set (joblib sets it
        in its worker processes to the cores over the processes), else 0. The
        rules are the same for any number.
    intervals : int in 1..255, default 10 -- the equal intervals of a
        continuous feature between its least and greatest value in X, or the
        ranges of a binned one (import --intervals).
    binning : None, 'width', 'frequency' or 'mdl' -- continuous features become
        symbolic ranges: of equal width, of about equal counts of examples, or
        by the entropy cuts with the MDL stop (import --binning).
    missing : 'value', 'mode' or 'drop', default 'value' -- a missing symbol
        becomes the value 'missing', or the most frequent value; a missing
        number takes the median; 'drop' leaves the example out (import
        --missing). A missing value of a case to predict is filled the same
        way from the learning examples; under 'drop' it is no value, and only
        rules that leave its feature out match the case.

    Fitted attributes: classes_, n_features_in_, feature_names_in_ (for a
    DataFrame), rules_ (a list of Rule), learning_curve_ (rule, generation,
    max_fit, avg_fit per generation), fitted_settings_ (the settings taken from
    the data, with why), import_summary_ (the import's summary lines).
    """

    def __init__(
        self,
        random_state=1,
        bit_chance=None,
        pop_size=500,
        max_generations=500,
        patience=25,
        min_fitness=50.0,
        min_covering=None,
        init="random",
        fitness="plain",
        cover_share=0.0,
        prune=0.0,
        use_default=False,
        threads=None,
        intervals=10,
        binning=None,
        missing="value",
    ):
        self.random_state = random_state
        self.bit_chance = bit_chance
        self.pop_size = pop_size
        self.max_generations = max_generations
        self.patience = patience
        self.min_fitness = min_fitness
        self.min_covering = min_covering
        self.init = init
        self.fitness = fitness
        self.cover_share = cover_share
        self.prune = prune
        self.use_default = use_default
        self.threads = threads
        self.intervals = intervals
        self.binning = binning
        self.missing = missing

    # ------------------------------------------------------------ settings

    def _settings(self):
        given = {}
        for param, name, whole in _SETTINGS:
            value = getattr(self, param)
            if param == "random_state":
                if value is None:
                    value = 1
                elif isinstance(value, np.random.RandomState):
                    value = int(value.randint(np.iinfo(np.int32).min, np.iinfo(np.int32).max))
            if value is None:
                continue
            given[name] = self._setting_value(param, value, whole)
        for param, name, names in _CHOICES:
            value = getattr(self, param)
            if not isinstance(value, str) or value not in names:
                raise ValueError(f"{param} must be one of {', '.join(map(repr, names))}, not {value!r}")
            given[name] = value
        return given

    @staticmethod
    def _setting_value(param, value, whole):
        if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
            raise ValueError(f"{param} must be a {'whole ' if whole else ''}number, not {value!r}")
        if whole:
            if isinstance(value, numbers.Integral):
                return int(value)
            if float(value).is_integer():
                return int(value)
            raise ValueError(f"{param} must be a whole number, not {value!r}")
        return float(value)

    def _threads(self):
        if self.threads is None:
            return _default_threads()
        if not isinstance(self.threads, numbers.Integral) or isinstance(self.threads, bool):
            raise ValueError(f"threads must be a whole number or None, not {self.threads!r}")
        if not 0 <= self.threads <= 4096:
            raise ValueError(f"threads must lie in 0..4096, not {self.threads}")
        return int(self.threads)

    def _import_options(self):
        if not isinstance(self.intervals, numbers.Integral) or isinstance(self.intervals, bool):
            raise ValueError(f"intervals must be a whole number, not {self.intervals!r}")
        binning = "none" if self.binning is None else self.binning
        if not isinstance(binning, str):
            raise ValueError(f"binning must be None, 'width', 'frequency' or 'mdl', not {binning!r}")
        if not isinstance(self.missing, str):
            raise ValueError(f"missing must be 'value', 'mode' or 'drop', not {self.missing!r}")
        return int(self.intervals), binning, self.missing

    # ------------------------------------------------------------ data

    def _frame(self, X, reset):
        """The columns of X as the core reads them; at fit the kind of each column
        (numeric or symbolic) is taken from X, later from the fit."""
        if isinstance(X, pd.DataFrame):
            self._check_feature_names(X, reset=reset)
            if X.shape[0] == 0:
                raise ValueError("X holds no example: 0 sample(s) (shape=(0, %d))" % X.shape[1])
            if X.shape[1] == 0:
                raise ValueError("X holds no feature: 0 feature(s) (shape=(%d, 0))" % X.shape[0])
            names = [str(c) for c in X.columns]
            if len(set(names)) != len(names):
                twice = sorted({n for n in names if names.count(n) > 1})
                raise ValueError(f"X has two columns named {twice[0]!r}: rename or drop one")
            self._check_n_features(X, reset=reset)
            columns = [X.iloc[:, j] for j in range(X.shape[1])]
            kinds = [self._kind(n, c.dtype) for n, c in zip(names, columns)] if reset else self._numeric
            return self._columns(names, columns, kinds), names, kinds
        self._check_feature_names(X, reset=reset)
        if reset or all(self._numeric):
            X = check_array(X, dtype=np.float64, force_all_finite="allow-nan")
            self._check_n_features(X, reset=reset)
            names = [f"x{j}" for j in range(X.shape[1])] if reset else self._names
            frame = _Frame()
            for j, name in enumerate(names):
                frame.add_numbers(name, np.ascontiguousarray(X[:, j]))
            return frame, names, [True] * len(names)
        # An array of cases for a model fitted on a DataFrame with symbolic columns.
        X = check_array(X, dtype=None, force_all_finite=False)
        self._check_n_features(X, reset=False)
        columns = [pd.Series(X[:, j]) for j in range(X.shape[1])]
        return self._columns(self._names, columns, self._numeric), self._names, self._numeric

    @staticmethod
    def _kind(name, dtype):
        """True for a numeric (continuous) column, False for a symbolic one."""
        if _is_symbolic(dtype):
            return False
        if _is_numeric(dtype):
            return True
        raise ValueError(
            f"column {name!r}: its type {dtype} is neither symbolic "
            "(object, string, bool, category) nor numeric; convert it"
        )

    @staticmethod
    def _columns(names, columns, kinds):
        frame = _Frame()
        for name, column, numeric in zip(names, columns, kinds):
            if numeric:
                frame.add_numbers(name, _numbers(column, name))
            else:
                frame.add_symbols(name, *_symbolic(column))
        return frame

    def _labels(self, y):
        """classes_, each example's class as a code into the classes (its categories, or
        in order of their first appearance), the classes, their texts and whether they
        are declared (a categorical y: the material's classes keep their order; else
        the import orders them as it meets them, after it dropped examples)."""
        declared = None
        if isinstance(y, (pd.Series, pd.Categorical)) and isinstance(y.dtype, pd.CategoricalDtype):
            declared = list(pd.Series(y).cat.remove_unused_categories().cat.categories)
        y = column_or_1d(y, warn=True)
        check_classification_targets(y)
        if y.dtype.kind in "fc" and not np.isfinite(y).all():
            raise ValueError("Input y contains NaN or infinity.")
        codes, order = pd.factorize(y, use_na_sentinel=True)
        if (codes < 0).any():
            raise ValueError("Input y contains NaN: every example needs its class.")
        classes = np.unique(order)
        if declared is not None:
            # The categories' order, for the codes too.
            place = {c: i for i, c in enumerate(declared)}
            codes = np.array([place[c] for c in order], dtype=np.int64)[codes]
            order = declared
        codes = codes.astype(np.int64)
        texts = [str(c) for c in order]
        if len(set(texts)) != len(texts):
            raise ValueError("y holds two classes written alike (such as 1 and '1'): merge them")
        return classes, codes, order, texts, declared is not None

    # ------------------------------------------------------------ fit

    def fit(self, X, y):
        """Learns the rule list from X (a DataFrame: object, string, bool and category
        columns are symbolic, numeric ones continuous; or an array of numbers, all
        continuous) and the classes y."""
        given = self._settings()
        threads = self._threads()
        intervals, binning, missing = self._import_options()
        if y is None:
            raise ValueError("requires y to be passed, but the target y is None")
        frame, names, kinds = self._frame(X, reset=True)
        classes, class_numbers, order, texts, declared = self._labels(y)
        if frame.rows != len(class_numbers):
            raise ValueError(f"X has {frame.rows} rows, y {len(class_numbers)}")
        labels = _Frame()
        labels.add_symbols("class", class_numbers, texts, declared)
        try:
            model = _Model.fit(frame, labels, intervals, binning, missing, given, bool(self.use_default), threads)
        except ValueError as e:
            raise ValueError(self._in_own_names(str(e))) from None
        self._model = model
        self._names = names
        self._numeric = kinds
        self.classes_ = classes
        # The column of classes_ of each of the material's classes.
        own = {t: i for i, t in enumerate(texts)}
        self._class_label = [order[own[t]] for t in model.class_names]
        self._class_column = np.searchsorted(classes, np.array(self._class_label, dtype=classes.dtype))
        # The rules as objects, made when first asked for.
        self._memo = {}
        figures = model.figures()
        self.learning_curve_ = list(figures["trace"])
        self.fitted_settings_ = {self._in_own_names(k + ": ")[:-2]: v for k, v in figures["fitted"].items()}
        self.import_summary_ = list(figures["summary"])
        self.covered_ = figures["covered"]
        self.to_cover_ = figures["to_cover"]
        return self

    @staticmethod
    def _in_own_names(message):
        for param, name, _ in _SETTINGS:
            if message.startswith(name + ": "):
                return param + message[len(name) :]
        return message

    @property
    def _counts(self):
        """The learning examples by the rule that decides them (row 0: none) and by
        classes_ (a class whose examples were all dropped has none)."""
        counts = self._model.class_counts()
        by_class = np.zeros((counts.shape[0], len(self.classes_)), dtype=np.int64)
        by_class[:, self._class_column] = counts
        return by_class

    @property
    def rules_(self):
        """The rule list, a Rule per rule in order."""
        check_is_fitted(self, "_model")
        if "rules" not in self._memo:
            counts = self._model.class_counts()
            rules = []
            for d in self._model.rules():
                klass = self._class_label[d["klass"] - 1] if d["klass"] > 0 else None
                row = counts[d["number"]]
                by_class = {self._class_label[c]: int(row[c]) for c in range(len(row))}
                rules.append(Rule(d, klass, by_class))
            self._memo["rules"] = rules
        return self._memo["rules"]

    # ------------------------------------------------------------ deciding

    def _decide(self, X):
        check_is_fitted(self, "_model")
        frame, _, _ = self._frame(X, reset=False)
        return self._model.decide(frame)

    def apply(self, X):
        """The index into rules_ of the rule that decides each case; -1 where no rule
        matches (only possible when the list has no default rule)."""
        rules, _ = self._decide(X)
        return rules.astype(np.intp) - 1

    def predict(self, X):
        """The class of the rule that decides each case. A case that no rule matches
        (only possible without a default rule) gets the most frequent class of the
        learning examples; score counts it as wrong."""
        _, predicted = self._decide(X)
        return self._predicted(predicted)

    def _predicted(self, predicted):
        fallback = int(np.argmax(self._counts.sum(axis=0))) if (predicted == 0).any() else 0
        columns = np.where(predicted > 0, self._class_column[np.maximum(predicted, 1) - 1], fallback)
        return self.classes_[columns]

    def predict_proba(self, X):
        """For each case, the classes of the learning examples that its deciding rule
        decides (the rules taken in order), smoothed by Laplace:
        p(c) = (n_c + 1) / (n + K), with n_c of the n examples of class c and K classes;
        a case that no rule matches takes the counts of all learning examples.
        Columns as classes_."""
        rules, _ = self._decide(X)
        counts = self._counts.astype(np.float64)
        whole = counts.sum(axis=0)
        rows = np.where(rules[:, None] > 0, counts[rules], whole[None, :])
        k = counts.shape[1]
        return (rows + 1.0) / (rows.sum(axis=1, keepdims=True) + k)

    def predict_log_proba(self, X):
        return np.log(self.predict_proba(X))

    def score(self, X, y):
        """The share of cases whose class the list predicts, a case that no rule matches
        counting as wrong: the test score of the command line, as a share of 1."""
        y = column_or_1d(y, warn=True)
        rules, predicted = self._decide(X)
        right = (rules > 0) & (self._predicted(predicted) == y)
        return float(np.mean(right)) if len(y) else 0.0

    # ------------------------------------------------------------ the rules as text and code

    def __str__(self):
        if not hasattr(self, "_model"):
            return repr(self)
        return self._model.rule_text()

    def report(self, X, y, format="dict"):
        """The rule report on the learning examples and on X, y as the test examples: as
        a dict of the JSON report's structure, or with format 'text', 'csv' or 'json' as
        its text."""
        check_is_fitted(self, "_model")
        frame, _, _ = self._frame(X, reset=False)
        y = column_or_1d(y, warn=True)
        if len(y) != frame.rows:
            raise ValueError(f"X has {frame.rows} rows, y {len(y)}")
        number = {}
        for c, label in enumerate(self._class_label):
            number.setdefault(label, c + 1)
        classes = np.fromiter((number.get(v, 0) for v in y), dtype=np.int32, count=len(y))
        text = self._model.report(frame, classes, "json" if format == "dict" else format)
        return json.loads(text) if format == "dict" else text

    def to_sql(self):
        """The rules as one SQL CASE expression over the columns of X."""
        check_is_fitted(self, "_model")
        return self._model.export("sql")

    def to_python(self):
        """The rules as the source of a function classify(case: dict) -> str | None over
        a dict from column name to value."""
        check_is_fitted(self, "_model")
        return self._model.export("python")

    def to_pmml(self):
        """The rules as a PMML 4.4 RuleSetModel."""
        check_is_fitted(self, "_model")
        return self._model.export("pmml")

    def _more_tags(self):
        return {"allow_nan": True}


class StratifiedFolds:
    """The folds of ``geseco-cli cv --folds n_splits --cv-seed seed``, as a scikit-learn
    splitter: each class's examples (the classes in the order the model takes them:
    a categorical y's categories, else their first appearance in y) are shuffled from
    the seed and dealt to the folds in turn. Fold k is the test part of split k; the
    training part keeps the order of the examples. `repeat` (0-based) takes the folds
    of that repeat of ``--repeat``."""

    def __init__(self, n_splits=10, seed=1, repeat=0):
        self.n_splits = n_splits
        self.seed = seed
        self.repeat = repeat

    def get_n_splits(self, X=None, y=None, groups=None):
        return self.n_splits

    def _folds(self, y):
        if y is None:
            raise ValueError("StratifiedFolds needs y: the folds are stratified by class")
        if isinstance(y, (pd.Series, pd.Categorical)) and isinstance(y.dtype, pd.CategoricalDtype):
            classes = pd.Series(y).cat.remove_unused_categories().cat.codes.to_numpy() + 1
        else:
            classes = pd.factorize(column_or_1d(y))[0] + 1
        if self.n_splits > len(classes):
            raise ValueError(f"n_splits={self.n_splits} is more than the {len(classes)} examples")
        return np.asarray(_assign_folds(classes.tolist(), int(self.n_splits), int(self.seed), int(self.repeat)))

    def split(self, X, y=None, groups=None):
        folds = self._folds(y)
        every = np.arange(len(folds))
        for k in range(1, self.n_splits + 1):
            yield every[folds != k], every[folds == k]

    def __repr__(self):
        return f"StratifiedFolds(n_splits={self.n_splits}, seed={self.seed}, repeat={self.repeat})"


def read_material(stem, part="dat", categorical=False):
    """X and y of the program's own files: STEM.nam with STEM.dat (part 'dat') or
    STEM.tes (part 'tes'). Continuous features become numbers, the others text; with
    `categorical`, symbolic features and the class become categories in the order of
    STEM.nam, so that a model learns on the material's own value lists."""
    with open(stem + ".nam", encoding="latin-1") as f:
        lines = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    classes = [c.strip() for c in lines[0].rstrip(".").split(",")]
    names, kinds = [], []
    for line in lines[1:]:
        name, rest = line.split(":", 1)
        values = [v.strip() for v in rest.strip().rstrip(".").split(",")]
        names.append(name.strip())
        kinds.append(None if values[0] == "continuous" else values)
    data = pd.read_csv(f"{stem}.{part}", header=None, dtype=str, keep_default_na=False, encoding="latin-1")
    X = pd.DataFrame({name: data[j].str.strip() for j, name in enumerate(names)})
    for name, values in zip(names, kinds):
        if values is None:
            X[name] = X[name].astype(float)
        elif categorical:
            X[name] = pd.Categorical(X[name], categories=values)
    y = data[len(names)].str.strip()
    if categorical:
        y = pd.Series(pd.Categorical(y, categories=classes))
    return X, y
