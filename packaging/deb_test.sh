#!/usr/bin/env bash
# Builds the Debian package into a scratch folder and checks it: the programs
# with their manual pages and geseco-cli's bash completion, the copyright file
# and the changelog, whose top entry is the package's version; with the Python
# module its package under usr/lib/python3/dist-packages with python3, numpy,
# pandas and scikit-learn declared, importable from the unpacked tree. Where
# lintian is installed, it must find nothing in the package (no error, no
# warning).
#   packaging/deb_test.sh BUILD_DIR CHANGELOG [PYTHON]
set -eu
build=$1 changelog=$2 python=${3:-}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: no $tool (Debian package dpkg-dev)"
    exit 77
  fi
done
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log" >&2
  exit 1
}
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/geseco-cli usr/share/man/man1/geseco-cli.1.gz \
  usr/share/bash-completion/completions/geseco-cli usr/share/doc/geseco/copyright \
  usr/share/doc/geseco/changelog.Debian.gz; do
  grep -q " \./$file\$" <<<"$contents" || fail "the package holds no $file"
done
if grep -q ' \./usr/bin/geseco$' <<<"$contents"; then
  grep -q ' \./usr/share/man/man1/geseco\.1\.gz$' <<<"$contents" || fail "the package holds geseco without its manual page"
fi
top=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$changelog")
version=$(dpkg-deb -f "$deb" Version)
[ "$version" = "$top" ] || fail "the package's version is $version, the top entry of $changelog $top"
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
if command -v lintian >/dev/null 2>&1; then
  # lintian warns when it runs as root; that says nothing about the package.
  rc=0
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || rc=$?
  report=$(grep -v '^running with root privileges is not recommended!$' <<<"$report" || true)
  if [ "$rc" -ne 0 ] || [ -n "$report" ]; then
    fail "lintian on $(basename "$deb") (exit $rc):"$'\n'"$report"
  else
    echo "lintian finds nothing in $(basename "$deb")"
  fi
else
  echo "lintian is missing (Debian package lintian): the package is not checked by it"
fi
[ $status -eq 0 ] && echo "package: $(basename "$deb"), $(wc -l <<<"$contents") entries, as expected"
exit $status
