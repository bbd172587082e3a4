#!/bin/sh
# A full disk under the Windows build: a 64 KB tmpfs (mounted by root, so the
# test skips elsewhere) takes the target; wine reports ENOSPC as
# ERROR_DISK_FULL, and the run ends as the POSIX build ends on the same disk.
#   full_disk_test.sh WINE KOLVARD_EXE [LINUX_KOLVARD]
set -eu
wine=$1 exe=$2 linux=${3:-}
dir=$(mktemp -d /tmp/kolvard-full-XXXXXX)
cleanup() { umount "$dir/full" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
mkdir "$dir/full"
if ! mount -t tmpfs -o size=64k tmpfs "$dir/full" 2>/dev/null; then
  echo "cannot mount a small tmpfs here (needs root): skipped"
  exit 77
fi
# A PWAD of one 150 KB lump: header, the lump, one directory entry.
{
  printf 'PWAD\001\000\000\000\014\130\002\000'
  head -c 153600 /dev/zero | tr '\0' '\7'
  printf '\014\000\000\000\000\130\002\000DATA\000\000\000\000'
} > "$dir/in.wad"
printf '[THINGS]\r\n14=14\r\n' > "$dir/HEXEN.CS"
cd "$dir"
status=0
"$wine" "$exe" in.wad full/out.wad > win.out || status=$?
if [ "$status" != 101 ]; then
  echo "exit code $status, not 101"; cat win.out; exit 1
fi
if ! tail -c 33 win.out | grep -q 'Runtime error 101 at 0003:000[0-9A-F]\.'; then
  echo "no runtime error 101 at the target:"; cat win.out; exit 1
fi
if [ -n "$linux" ] && [ -x "$linux" ]; then
  umount full && mount -t tmpfs -o size=64k tmpfs full
  rm -f '$TMPWAD$.WAD'
  "$linux" in.wad full/out.wad > linux.out || true
  if ! cmp -s win.out linux.out; then
    echo "the Windows build printed otherwise than the POSIX build:"; od -c win.out | tail -5; od -c linux.out | tail -5
    exit 1
  fi
fi
echo "full disk: exit 101, $(tail -c 33 win.out | tr -d '\r\n')"
