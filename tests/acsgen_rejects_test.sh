#!/bin/sh
# acsgen must refuse a listing whose script outgrows its slot, a wrong
# string length, an unknown p-code and malformed operands, each time naming
# the listing's line, and accept the real listing.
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
  # Every refusal names the line: "<listing>:<line>: <what>".
  if ! grep -q "^$scratch/bad.acs:[1-9][0-9]*: " "$scratch/err"; then
    echo "no line number for $2: $(cat "$scratch/err")"; exit 1
  fi
  echo "refused $2: $(cat "$scratch/err")"
}
# script 6 has a 4-byte slot: a second instruction cannot fit
expect_refusal '/^script 6 closed/a\    NOP' "a script past its slot"
expect_refusal 's/^string "Ready"/string "Ready!"/' "a string of the wrong length"
expect_refusal 's/^    GAMESKILL$/    GAMESKILLS/' "an unknown p-code"
expect_refusal 's/^    DELAYDIRECT 105$/    DELAYDIRECT/' "a missing operand"
expect_refusal 's/^script 9 closed args 1/script 9 closed args 0/' "a wrong argument count"
expect_refusal 's/^    PUSHNUMBER 7$/    PUSHNUMBER x7/' "an operand that is not a number"
expect_refusal 's/^    PUSHNUMBER 7$/    PUSHNUMBER 7x/' "an operand with trailing characters"
expect_refusal 's/^    PUSHNUMBER 7$/    PUSHNUMBER 4294967303/' "an operand past 32 bits"
expect_refusal '$d' "a last script without its end"
