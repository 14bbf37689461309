"""scikit-learn's own checks of an estimator, each a test of its own."""

from sklearn.utils.estimator_checks import (
    check_dataframe_column_names_consistency,
    parametrize_with_checks,
)

import geseco


@parametrize_with_checks([geseco.RuleListClassifier()])
def test_scikit_learn_checks(estimator, check):
    check(estimator)


def test_dataframe_column_names_are_checked_as_scikit_learn_does():
    check_dataframe_column_names_consistency("RuleListClassifier", geseco.RuleListClassifier())
