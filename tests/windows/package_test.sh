#!/bin/sh
# The Windows zip: packed by tools/package-windows.sh, unpacked, and the
# sample converted, reported (text, JSON, page), finished and reported as
# finished under wine with the zip's own table, each printing and writing
# exactly what the POSIX build does.
#   package_test.sh SOURCE_DIR WINDOWS_BUILD POSIX_BUILD WINE
set -eu
: "${WINEDEBUG:=-all}"
export WINEDEBUG
source=$1 winbuild=$2 posix=$3 wine=$4
if [ ! -x "$posix/kolvard" ] || [ ! -x "$posix/kolvard-report" ] || [ ! -x "$posix/kolvard-finish" ]; then
  echo "no POSIX build in $posix to compare with: skipped"
  exit 77
fi
dir=$(mktemp -d /tmp/kolvard-package-test-XXXXXX)
trap 'rm -rf "$dir"' EXIT
zip=$(sh "$source/tools/package-windows.sh" "$winbuild" "$dir/kolvard.zip")
(cd "$dir" && unzip -q kolvard.zip)
unpacked=$(ls -d "$dir"/kolvard-*-windows-x86_64)
for f in kolvard.exe kolvard-report.exe kolvard-finish.exe HEXEN.CS SAMPLE.WAD kolvard.txt kolvard-report.txt kolvard-finish.txt; do
  [ -s "$unpacked/$f" ] || { echo "$f missing from $zip"; exit 1; }
done
cmp "$unpacked/HEXEN.CS" "$source/data/HEXEN.CS"
cmp "$unpacked/SAMPLE.WAD" "$source/data/sample/SAMPLE.WAD"
grep -q "kolvard - convert a Heretic PWAD into a Hexen PWAD" "$unpacked/kolvard.txt"

# The same steps in two folders: the zip's programs under wine, the POSIX build.
mkdir "$dir/win" "$dir/posix"
for side in win posix; do cp "$unpacked/HEXEN.CS" "$unpacked/SAMPLE.WAD" "$dir/$side/"; done
steps() {  # steps RUN SUFFIX: RUN prefixes each program, SUFFIX ends its name
  run=$1 sfx=$2 n=0
  for step in "kolvard$sfx SAMPLE.WAD CONVERTED.WAD" "kolvard-report$sfx SAMPLE.WAD" \
              "kolvard-report$sfx --json --all SAMPLE.WAD" "kolvard-report$sfx --html SAMPLE.html SAMPLE.WAD" \
              "kolvard-finish$sfx SAMPLE.WAD CONVERTED.WAD FINISHED.WAD" \
              "kolvard-report$sfx --finished FINISHED.WAD SAMPLE.WAD"; do
    n=$((n + 1))
    status=0
    # shellcheck disable=SC2086
    $run$step > "step$n.out" 2> "step$n.err" || status=$?
    echo "$status" > "step$n.status"
  done
}
(cd "$dir/win" && steps "$wine $unpacked/" .exe)
(cd "$dir/posix" && steps "$posix/" "")
failed=0
# Standard error is wine's as well (its start-up notes), so it is only
# checked empty on POSIX: the programs write nothing there.
for f in "$dir"/posix/*.err; do [ -s "$f" ] && { echo "$f not empty"; failed=1; }; done
for f in $(cd "$dir/posix" && ls | grep -v '\.err$'); do
  if ! cmp -s "$dir/win/$f" "$dir/posix/$f"; then
    echo "the zip's programs differ from the POSIX build in $f"; failed=1
  fi
done
[ "$(cd "$dir/win" && ls | wc -l)" = "$(cd "$dir/posix" && ls | wc -l)" ] || { echo "other files written"; failed=1; }
[ "$(cat "$dir/win/step1.status")" = 0 ] && [ "$(cat "$dir/win/step5.status")" = 0 ] || { echo "a step failed"; failed=1; }
[ -s "$dir/win/FINISHED.WAD" ] && [ -s "$dir/win/SAMPLE.html" ] || { echo "no finished PWAD or page"; failed=1; }
[ "$failed" = 0 ] && echo "the zip's programs print and write what the POSIX build does: $(cd "$dir/win" && ls | tr '\n' ' ')"
exit "$failed"
