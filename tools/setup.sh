#!/bin/sh
# Installs what building, testing and the bundled sample need, when missing.
set -e
packages="build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
freedoom python3-omg glbsp clang libfuzzer-14-dev libclang-rt-14-dev valgrind strace
dsda-doom chocolate-doom xvfb xauth chromium
g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 googletest zip unzip groff-base"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
