#!/bin/sh
# acsgen must refuse a listing whose script outgrows its slot, a wrong
# string length and an unknown p-code, and accept the real listing.
set -eu
acsgen=$1
listing=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-acsgen-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$acsgen" "$listing" "$scratch/ok.cpp" "$scratch/ok.lmp"
[ "$(stat -c %s "$scratch/ok.lmp")" -eq 7424 ]
expect_refusal() { # sed expression, what
  sed "$1" "$listing" > "$scratch/bad.acs"
  if "$acsgen" "$scratch/bad.acs" "$scratch/bad.cpp" "$scratch/bad.lmp" 2>"$scratch/err"; then
    echo "acsgen accepted: $2"; exit 1
  fi
  echo "refused $2: $(cat "$scratch/err")"
}
# script 6 has a 4-byte slot: a second instruction cannot fit
expect_refusal '/^script 6 closed/a\    NOP' "a script past its slot"
expect_refusal 's/^string "Ready"/string "Ready!"/' "a string of the wrong length"
expect_refusal 's/^    GAMESKILL$/    GAMESKILLS/' "an unknown p-code"
expect_refusal 's/^    DELAYDIRECT 105$/    DELAYDIRECT/' "a missing operand"
expect_refusal 's/^script 9 closed args 1/script 9 closed args 0/' "a wrong argument count"
