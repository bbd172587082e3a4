#!/bin/sh
# Installs into a temporary prefix and runs the installed programs on the
# sample. Usage: install_test.sh <build-dir> <source-dir>
set -eu
build=$1
root=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-install-XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kolvard bin/kolvard-report bin/kolvard-finish share/kolvard/HEXEN.CS share/kolvard/hexen-textures.txt \
         share/kolvard/hexen-flats.txt share/kolvard/hexen-things.tsv share/man/man1/kolvard.1 \
         share/man/man1/kolvard-report.1 share/man/man1/kolvard-finish.1; do
  [ -e "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
mkdir "$prefix/work"
cd "$prefix/work"
cp "$root/data/sample/SAMPLE.WAD" .
cp "$prefix/share/kolvard/HEXEN.CS" .
"$prefix/bin/kolvard" SAMPLE.WAD HEXSAMPL.WAD > convert.log
grep -q 'Adding Lump "BEHAVIOR"... done!' convert.log
[ ! -e '$TMPWAD$.WAD' ]
"$prefix/bin/kolvard-report" SAMPLE.WAD > report.txt
grep -q '^Total over 2 maps:' report.txt
"$prefix/bin/kolvard-report" --json SAMPLE.WAD > report.json
/usr/bin/python3 -c 'import json, sys; json.load(open(sys.argv[1]))' report.json
"$prefix/bin/kolvard-finish" SAMPLE.WAD HEXSAMPL.WAD FINISHED.WAD > finish.log
grep -q 'Writing "FINISHED.WAD"... done!' finish.log
grep -q 'special 74 Teleport_NewMap(2, 0), use' finish.log
[ -s FINISHED.WAD ]
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/kolvard.1" 2>&1 | grep -q "convert a Heretic PWAD"
  MANWIDTH=80 man -l "$prefix/share/man/man1/kolvard-report.1" 2>&1 | grep -q "JSON"
  MANWIDTH=80 man -l "$prefix/share/man/man1/kolvard-finish.1" 2>&1 | grep -q "Teleport_NewMap"
fi
echo "installed programs work"
