#!/bin/sh
# Converts the bundled sample maps with the default table in a scratch
# directory, reports on them (text, and the HTML page) and shows where the
# results are. Usage: tools/run-sample.sh [build-dir]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-sample-XXXXXX")
cp "$root/data/sample/SAMPLE.WAD" "$root/data/HEXEN.CS" "$scratch/"
cd "$scratch"
status=0
"$build/kolvard" SAMPLE.WAD HEXSAMPL.WAD || status=$?
if [ "$status" -eq 0 ] && [ -x "$build/kolvard-report" ]; then
  echo
  "$build/kolvard-report" --html SAMPLE.html SAMPLE.WAD
fi
echo
echo "Converted map: $scratch/HEXSAMPL.WAD"
if [ -f SAMPLE.html ]; then
  echo "Report page:   $scratch/SAMPLE.html (open it in a browser)"
fi
exit "$status"
