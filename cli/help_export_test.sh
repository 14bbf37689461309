#!/usr/bin/env bash
# The manual page and the bash completion that the build wrote from geseco-cli
# (packaging/geseco-cli.1 and packaging/geseco-cli.bash-completion) say what
# --help says: the page has a section for every command that --help lists and
# nothing else, each naming the arguments and options of that command's --help
# and no others; the completion offers the commands, each command's options and
# the values of an option whose check names them, and file names for arguments.
# Both are what the program writes now, and groff (where it is installed) renders
# the page without a warning.
#   cli/help_export_test.sh BUILD_DIR
set -eu
build=$1
cli=$build/geseco-cli
page=$build/packaging/geseco-cli.1
completion=$build/packaging/geseco-cli.bash-completion
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
lines() { printf '%s\n' "$@" | grep . | LC_ALL=C sort | paste -sd ' ' -; }

source_line=$(sed -n 's/^\.TH [^"]*"" "\([^"]*\)".*/\1/p' "$page")
cmp -s "$page" <("$cli" --export-help man "$source_line") || fail "$page is not what geseco-cli writes now"
cmp -s "$completion" <("$cli" --export-help bash) || fail "$completion is not what geseco-cli writes now"

# --help's entries: those of the Subcommands section, of the Positionals
# section, or of every section of options (any other), one name a line.
help_entries() {
  awk -v want="$1" '
    /^[A-Za-z][^:]*:$/ { section = $0; next }
    /^  [^ ]/ {
      if (want == "commands" && section == "Subcommands:") print $1
      else if (want == "arguments" && section == "Positionals:") print $1
      else if (want == "options" && section != "Subcommands:" && section != "Positionals:" && $1 ~ /^-/) {
        n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i]
      }
    }'
}

# The page's text of one command's section (or of the page before the
# commands), without roff's fonts and escapes.
man_section() {
  awk -v name="$1" '
    /^\.S[SH] / { inside = ($1 == ".SS" && $2 == name) ; next }
    inside' "$page" | sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\&//g'
}
# The names each .TP entry of a section stands for: an option's names, or an
# argument's name.
man_entries() {
  awk -v want="$1" '
    tag { tag = 0
      if ($1 ~ /^-/) { if (want == "options") for (i = 1; i <= NF; i++) if ($i ~ /^-/) { sub(/,$/, "", $i); print $i } }
      else if (want == "arguments") print $1
      next }
    /^\.TP$/ { tag = 1 }'
}

# The completion as bash runs it: the words of the line, the last being the one completed.
. "$completion"
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _geseco_cli
  lines "${COMPREPLY[@]}"
}

top_help=$("$cli" --help)
commands=$(echo "$top_help" | help_entries commands)
[ -n "$commands" ] || fail "geseco-cli --help lists no command"
man_commands=$(sed -n 's/^\.SS //p' "$page")
[ "$(echo "$man_commands" | paste -sd ' ')" = "$(echo "$commands" | paste -sd ' ')" ] ||
  fail "the page's command sections are '$(echo $man_commands)', --help lists '$(echo $commands)'"
[ "$(complete_line geseco-cli "")" = "$(lines $commands)" ] ||
  fail "geseco-cli <TAB> completes '$(complete_line geseco-cli "")', not the commands '$(lines $commands)'"
[ "$(complete_line geseco-cli -)" = "$(lines $(echo "$top_help" | help_entries options))" ] ||
  fail "geseco-cli -<TAB> completes '$(complete_line geseco-cli -)'"

checked_choice=0
for command in $commands; do
  help=$("$cli" "$command" --help)
  options=$(lines $(echo "$help" | help_entries options))
  arguments=$(lines $(echo "$help" | help_entries arguments))
  [ -n "$options" ] || fail "$command --help lists no option"
  section=$(man_section "$command")
  [ "$(lines $(echo "$section" | man_entries options))" = "$options" ] ||
    fail "the page's $command section has the options '$(lines $(echo "$section" | man_entries options))', its --help '$options'"
  [ "$(lines $(echo "$section" | man_entries arguments))" = "$arguments" ] ||
    fail "the page's $command section has the arguments '$(lines $(echo "$section" | man_entries arguments))', its --help '$arguments'"
  # Its description, as --help's first line gives it.
  description=$(echo "$help" | head -n 1)
  echo "$section" | grep -q -F -x -- "$description" || fail "the page's $command section lacks its description"

  [ "$(complete_line geseco-cli "$command" -)" = "$options" ] ||
    fail "geseco-cli $command -<TAB> completes '$(complete_line geseco-cli "$command" -)', its --help lists '$options'"
  # Values named by a check ({a,b,c} in --help): completed after the option and after its '='.
  while read -r option choices; do
    [ -n "$option" ] || continue
    want=$(lines $(echo "$choices" | tr -d '{}' | tr ',' ' '))
    [ "$(complete_line geseco-cli "$command" "$option" "")" = "$want" ] ||
      fail "geseco-cli $command $option <TAB> completes '$(complete_line geseco-cli "$command" "$option" "")', not '$want'"
    [ "$(complete_line geseco-cli "$command" "$option" "=")" = "$want" ] ||
      fail "geseco-cli $command $option=<TAB> completes '$(complete_line geseco-cli "$command" "$option" "=")', not '$want'"
    checked_choice=1
  done < <(echo "$help" | awk '/^  -/ && match($0, /:\{[^}]*\}/) { n = split($1, names, ","); print names[n], substr($0, RSTART + 1, RLENGTH - 1) }')
done
[ "$checked_choice" = 1 ] || echo "no option names its values: the completion of values is not checked"

# An argument completes as a file name.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/iris.nam" "$scratch/iris.dat"
first=$(echo "$commands" | head -n 1)
[ "$(complete_line geseco-cli "$first" "$scratch/iris.n")" = "$scratch/iris.nam" ] ||
  fail "geseco-cli $first FILE<TAB> completes '$(complete_line geseco-cli "$first" "$scratch/iris.n")', not the file"

if command -v groff >/dev/null 2>&1; then
  warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the page: $warnings"
else
  echo "groff is missing: the page's rendering is not checked"
fi

[ $status -eq 0 ] && echo "the page and the completion have $(echo $commands | wc -w) commands, as --help"
exit $status
