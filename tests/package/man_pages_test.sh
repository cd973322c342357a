#!/usr/bin/env bash
# The manual pages against the programs: every option a page documents (in
# English and in Chinese) is named by the program's own --help, both
# languages document the same options, and man formats each page without an
# error.
#
# usage: man_pages_test.sh <man page folder> <program>...
set -euo pipefail

mandir=$1; shift
fail=0
bad() { echo "FAIL: $*" >&2; fail=1; }

# The long options of a page's options section (".SH OPTIONS" / ".SH 选项").
page_options() {
  awk '/^\.SH /{ inopts = ($2 == "OPTIONS" || $2 == "选项") } inopts' "$1" \
    | grep -oE '\\-\\-[a-z]([a-z]|\\-)*' | sed 's/\\//g' | sort -u
}

for program in "$@"; do
  name=$(basename "$program")
  help=$("$program" --help) || { bad "$name --help exited $?"; continue; }
  [ -n "$help" ] || bad "$name --help printed nothing"
  for page in "$mandir/$name.1" "$mandir/zh_CN/$name.1"; do
    [ -f "$page" ] || { bad "no page $page"; continue; }
    opts=$(page_options "$page")
    [ -n "$opts" ] || bad "$page documents no option"
    for opt in $opts; do
      grep -q -- "$opt\b" <<<"$help" || bad "$page documents $opt, $name --help does not name it"
    done
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null \
      | grep -v "cannot adjust line\|can't break line" || true)
    [ -z "$warnings" ] || bad "$page: $warnings"
  done
  diff <(page_options "$mandir/$name.1") <(page_options "$mandir/zh_CN/$name.1") >/dev/null \
    || bad "$name: the English and Chinese pages document different options"
  # Every long option the program names is documented too.
  for opt in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    page_options "$mandir/$name.1" | grep -qx -- "$opt" || bad "$name --help names $opt, its page does not"
  done
done
[ $fail -eq 0 ] && echo PASSED
exit $fail
