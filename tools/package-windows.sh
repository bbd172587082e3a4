#!/bin/sh
# Packs the Windows build into one zip: the three .exe files, the default
# table HEXEN.CS, the sample SAMPLE.WAD and the manual pages as text.
#   tools/package-windows.sh [BUILD_DIR [ZIP]]
# BUILD_DIR is a build made with --toolchain cmake/mingw-w64.cmake (default
# build-win); ZIP defaults to BUILD_DIR/kolvard-VERSION-windows-x86_64.zip.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-win}" && pwd)
version=$(sed -n 's/^project(kolvard VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=kolvard-$version-windows-x86_64
zip=${2:-$build/$name.zip}
case $zip in /*) ;; *) zip=$(pwd)/$zip ;; esac

for exe in kolvard kolvard-report kolvard-finish; do
  [ -f "$build/$exe.exe" ] || { echo "no $build/$exe.exe: build with the mingw-w64 toolchain first" >&2; exit 1; }
done
stage=$(mktemp -d /tmp/kolvard-package-XXXXXX)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for exe in kolvard kolvard-report kolvard-finish; do
  # The debug information stays in the build; the .exe files carry none.
  x86_64-w64-mingw32-strip -o "$stage/$name/$exe.exe" "$build/$exe.exe"
done
cp "$root/data/HEXEN.CS" "$root/data/sample/SAMPLE.WAD" "$stage/$name/"
# The manual pages as plain text with CR LF line ends, for any Windows editor.
for page in kolvard kolvard-report kolvard-finish; do
  groff -man -Tascii -P-cbou "$root/doc/$page.1" | sed 's/$/\r/' > "$stage/$name/$page.txt"
done
rm -f "$zip"
(cd "$stage" && zip -q -X -r "$zip" "$name")
echo "$zip"
