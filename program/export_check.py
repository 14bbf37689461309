#!/usr/bin/env python3
"""Runs a rule set exported by geseco-cli over cases, for the export tests.

    export_check.py sql|python|pmml CODE CASES.json

CASES.json: {"features": [{"name": ..., "continuous": bool}, ...],
             "cases": [{"line": N, "values": [...]}, ...]}
A value null is missing: NULL in SQLite, None in Python, a missing field in
PMML. Prints one line "N,class" per case, the class empty when the rules give
none. The SQL expression runs in SQLite over a table of the cases, the Python
function is called on each case as a dict, and the PMML rule set is evaluated
here (first hit, the predicates the export writes, a predicate on a missing
field unknown as PMML has it: a rule fires only on true)."""

import json
import re
import sqlite3
import sys
import xml.etree.ElementTree as ET


def sql_identifier(name):
    return '"' + name.replace('"', '""') + '"'


def run_sql(code, features, cases):
    db = sqlite3.connect(":memory:")
    columns = ", ".join(sql_identifier(f["name"]) + (" REAL" if f["continuous"] else " TEXT")
                        for f in features)
    db.execute("CREATE TABLE cases (line INTEGER, " + columns + ")")
    marks = ", ".join("?" * (len(features) + 1))
    db.executemany("INSERT INTO cases VALUES (" + marks + ")",
                   [[c["line"]] + c["values"] for c in cases])
    return db.execute("SELECT line, (\n" + code + "\n) FROM cases ORDER BY line").fetchall()


def run_python(code, features, cases):
    scope = {}
    exec(compile(code, "exported.py", "exec"), scope)
    classify = scope["classify"]
    names = [f["name"] for f in features]
    return [(c["line"], classify(dict(zip(names, c["values"])))) for c in cases]


def run_pmml(code, features, cases):
    ns = "{http://www.dmg.org/PMML-4_4}"
    root = ET.fromstring(code.encode("utf-8"))
    rule_set = root.find(ns + "RuleSetModel/" + ns + "RuleSet")
    assert rule_set.find(ns + "RuleSelectionMethod").get("criterion") == "firstHit"
    rules = rule_set.findall(ns + "SimpleRule")

    def holds(predicate, case):
        """True, False, or None for unknown."""
        tag = predicate.tag[len(ns):]
        if tag == "SimplePredicate":
            x, op, value = case[predicate.get("field")], predicate.get("operator"), predicate.get("value")
            if x is None:
                return None
            if op == "equal":
                return x == value
            if op == "lessThan":
                return x < float(value)
            if op == "lessOrEqual":
                return x <= float(value)
            if op == "greaterThan":
                return x > float(value)
            if op == "greaterOrEqual":
                return x >= float(value)
            raise ValueError("operator " + op)
        if tag == "SimpleSetPredicate":
            assert predicate.get("booleanOperator") == "isIn"
            array = predicate.find(ns + "Array")
            values = [v.replace('\\"', '"') for v in re.findall(r'"((?:[^"\\]|\\.)*)"', array.text)]
            assert len(values) == int(array.get("n"))
            x = case[predicate.get("field")]
            return None if x is None else x in values
        if tag == "CompoundPredicate":
            parts = [holds(p, case) for p in predicate]
            if predicate.get("booleanOperator") == "and":
                return False if False in parts else None if None in parts else True
            return True if True in parts else None if None in parts else False
        raise ValueError("predicate " + tag)

    names = [f["name"] for f in features]
    result = []
    for c in cases:
        case = dict(zip(names, c["values"]))
        score = rule_set.get("defaultScore")
        for rule in rules:
            if holds(rule[0], case) is True:
                score = rule.get("score")
                break
        result.append((c["line"], score))
    return result


def main():
    target, code_file, cases_file = sys.argv[1:4]
    with open(code_file, encoding="utf-8") as f:
        code = f.read()
    with open(cases_file, encoding="utf-8") as f:
        data = json.load(f)
    run = {"sql": run_sql, "python": run_python, "pmml": run_pmml}[target]
    out = sys.stdout
    for line, cls in run(code, data["features"], data["cases"]):
        out.write(str(line) + "," + ("" if cls is None else cls) + "\n")


if __name__ == "__main__":
    main()
