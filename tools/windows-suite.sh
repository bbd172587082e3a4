#!/bin/sh
# Builds kolvard for Windows with the mingw-w64 toolchain and runs its suite
# under wine, in a scratch wine prefix started once up front (the first start
# of a prefix takes seconds; every test after it reuses the wine server).
#   tools/windows-suite.sh [WINDOWS_BUILD [POSIX_BUILD]]
# POSIX_BUILD (default build) is the native build the Windows one is compared with.
set -eu
cd "$(dirname "$0")/.."
winbuild=${1:-build-win}
posix=$(cd "${2:-build}" && pwd)
jobs=${KOLVARD_JOBS:-$(nproc)}
WINEPREFIX=$(mktemp -d /tmp/kolvard-wine-XXXXXX)
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
start=$(date +%s)
# One wine server for the whole suite, then the prefix; no Mono or Gecko
# install: nothing here needs .NET or a browser.
wineserver -p
WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
echo "wine prefix ready in $(($(date +%s) - start)) s"
cmake -S . -B "$winbuild" --toolchain cmake/mingw-w64.cmake -DKOLVARD_LINUX_BUILD="$posix"
cmake --build "$winbuild" -j"$jobs"
ctest --test-dir "$winbuild" -j"$jobs" --output-on-failure
tools/package-windows.sh "$winbuild"
echo "Windows build and suite under wine: $(($(date +%s) - start)) s"
