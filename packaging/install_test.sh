#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what landed there: the
# programs and nothing else in bin/, the desktop entry (valid) and its icon, and
# every example folder with its files as they are in the source, the manual
# pages, geseco-cli's bash completion, the copyright file and the changelog,
# and with the Python module its package where PYTHON imports it from.
#   packaging/install_test.sh CMAKE BUILD_DIR EXAMPLES_DIR HAS_GUI HAS_CLI [PYTHON PYTHON_DIR]
set -eu
cmake=$1 build=$2 examples=$3 has_gui=$4 has_cli=$5 python=${6:-} python_dir=${7:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# The names in a folder, sorted, on one line.
names_in() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | LC_ALL=C sort | paste -sd ' ' -; }
sorted() { printf '%s\n' "$@" | LC_ALL=C sort | paste -sd ' ' -; }

expected_bin=""
[ "$has_gui" = 1 ] && expected_bin="geseco"
[ "$has_cli" = 1 ] && expected_bin="${expected_bin:+$expected_bin }geseco-cli"
installed_bin=$(names_in "$prefix/bin")
[ "$installed_bin" = "$expected_bin" ] || fail "bin/ holds '$installed_bin', expected '$expected_bin'"

if [ "$has_gui" = 1 ]; then
  [ -x "$prefix/bin/geseco" ] || fail "bin/geseco is not executable"
  desktop=$prefix/share/applications/geseco.desktop
  icon=$prefix/share/icons/hicolor/scalable/apps/geseco.svg
  [ -f "$desktop" ] || fail "no $desktop"
  [ -s "$icon" ] || fail "no $icon"
  grep -q '<svg' "$icon" || fail "$icon is no SVG"
  if [ -f "$desktop" ]; then
    grep -qx 'Exec=geseco' "$desktop" || fail "the desktop entry does not start geseco"
    grep -qx 'Icon=geseco' "$desktop" || fail "the desktop entry does not name the installed icon"
    if command -v desktop-file-validate >/dev/null 2>&1; then
      desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    else
      echo "desktop-file-validate is missing (Debian package desktop-file-utils): the desktop entry is not validated"
    fi
  fi
fi

if [ "$has_cli" = 1 ]; then
  "$prefix/bin/geseco-cli" --help >/dev/null || fail "the installed geseco-cli --help exits with $?"
  completion=$prefix/share/bash-completion/completions/geseco-cli
  [ -s "$completion" ] || fail "no $completion"
  bash -n "$completion" || fail "$completion is no bash script"
fi
for program in $expected_bin; do
  page=$prefix/share/man/man1/$program.1.gz
  gzip -t "$page" 2>/dev/null || fail "no manual page $page"
  zcat "$page" 2>/dev/null | grep -q "^\.SH NAME" || fail "$page has no NAME section"
done
for file in copyright changelog.Debian.gz; do
  [ -s "$prefix/share/doc/geseco/$file" ] || fail "no share/doc/geseco/$file"
done

if [ -n "$python" ]; then
  package=$prefix/$python_dir/geseco
  [ -f "$package/__init__.py" ] || fail "no $package/__init__.py"
  ls "$package"/_geseco*.so >/dev/null 2>&1 || fail "no extension in $package"
  found=$(cd / && PYTHONPATH=$prefix/$python_dir "$python" -c 'import geseco; print(geseco.__file__)') ||
    fail "the installed module does not import"
  [ "$found" = "$package/__init__.py" ] || fail "geseco was imported from '$found', not from $package"
else
  [ ! -e "$prefix/lib" ] || fail "lib/ is installed without the Python module"
fi

installed_examples=$prefix/share/geseco/examples
for folder in "$examples"/*/; do
  name=$(basename "$folder")
  for file in "$name.nam" "$name.dat" "$name.tes" README.md; do
    cmp -s "$folder$file" "$installed_examples/$name/$file" || fail "examples/$name/$file is not installed as it is"
  done
  expected=$(sorted "$name.nam" "$name.dat" "$name.tes" README.md)
  installed=$(names_in "$installed_examples/$name")
  [ "$installed" = "$expected" ] || fail "examples/$name holds '$installed', expected '$expected'"
done
[ "$(names_in "$installed_examples")" = "$(names_in "$examples")" ] ||
  fail "share/geseco/examples holds '$(names_in "$installed_examples")', expected the folders of examples/"

[ $status -eq 0 ] && echo "installed: $(cd "$prefix" && find . -type f | wc -l) files, as expected"
exit $status
