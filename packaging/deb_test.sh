#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks it: the programs,
# and with the Python module its package under usr/lib/python3/dist-packages
# with python3, numpy, pandas and scikit-learn declared, importable from the
# unpacked tree.
#   packaging/deb_test.sh BUILD_DIR [PYTHON]
set -eu
build=$1 python=${2:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
if ! command -v dpkg-deb >/dev/null 2>&1; then
  echo "skipped: no dpkg-deb"
  exit 77
fi
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
grep -q '\./usr/bin/geseco-cli$' <<<"$contents" || fail "the package holds no usr/bin/geseco-cli"
if [ -n "$python" ]; then
  depends=$(dpkg-deb -f "$deb" Depends)
  for p in 'python3 (>= ' python3-numpy python3-pandas python3-sklearn; do
    grep -qF "$p" <<<"$depends" || fail "Depends does not name $p: $depends"
  done
  dpkg-deb -x "$deb" "$out/root"
  site=$out/root/usr/lib/python3/dist-packages
  [ -f "$site/geseco/__init__.py" ] || fail "the package holds no usr/lib/python3/dist-packages/geseco"
  (cd / && PYTHONPATH=$site "$python" -c '
import geseco, numpy as np
X = np.arange(40.0).reshape(20, 2)
print(geseco.RuleListClassifier().fit(X, X[:, 0] > 19).score(X, X[:, 0] > 19))') >/dev/null ||
    fail "the packaged module does not learn"
fi
[ $status -eq 0 ] && echo "package: $(basename "$deb"), $(wc -l <<<"$contents") entries, as expected"
exit $status
