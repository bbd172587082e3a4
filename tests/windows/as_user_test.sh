#!/bin/sh
# Runs tests of a Windows test program under wine as the user nobody, in a
# wine prefix of its own: wine as root writes past read-only attributes.
# Skips where this is not root, or nobody cannot read the build.
#   as_user_test.sh WINE TEST_EXE GTEST_FILTER
set -eu
wine=$1 exe=$2 filter=$3
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
  echo "not root: skipped"; exit 77
fi
home=$(mktemp -d /tmp/kolvard-nobody-XXXXXX)
trap 'rm -rf "$home"' EXIT
chown nobody:nogroup "$home"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH="$PATH" HOME="$home" \
  WINEPREFIX="$home/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" "$@"; }
if ! as_nobody test -r "$exe"; then
  echo "nobody cannot read $exe: skipped"; exit 77
fi
cd "$home"
status=0
as_nobody sh -c 'wineboot --init >/dev/null 2>&1; "$1" "$2" --gtest_filter="$3" 2>&1; s=$?; wineserver -k; exit $s' \
  sh "$wine" "$exe" "$filter" > out.txt || status=$?
cat out.txt
[ "$status" = 0 ] || exit "$status"
# A skipped test is no pass here: as nobody each must run.
if grep -q "SKIPPED" out.txt || ! grep -q "^\[  PASSED  \] [1-9]" out.txt; then exit 1; fi
