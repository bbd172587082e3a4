#!/bin/sh
# Converts a Heretic PWAD with kolvard in a scratch directory and plays the
# given maps of every PWAD made from it in a real engine (play.py beside this
# script).
# Usage: engine_test.sh <kolvard> <HEXEN.CS> <source_wad> <"MAPxx ..."> [<kolvard-finish>]
# The maps are one argument, separated by spaces. With kolvard-finish, the
# finished PWAD is played too.
# Exit 0 when every PWAD played, 1 when one did not, 77 when the engine is
# not installed.
set -u
kolvard=$1
table=$2
source=$3
maps=$4
finish=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kolvard-engine-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
cp "$source" "$scratch/SOURCE.WAD" && cp "$table" "$scratch/HEXEN.CS" || exit 1
if ! (cd "$scratch" && "$kolvard" SOURCE.WAD CONVERTED.WAD > kolvard.log); then
  echo "kolvard failed:"
  cat "$scratch/kolvard.log"
  exit 1
fi

# The PWADs to play, each made above in $scratch.
pwads="CONVERTED.WAD"
if [ -n "$finish" ]; then
  if ! (cd "$scratch" && "$finish" SOURCE.WAD CONVERTED.WAD FINISHED.WAD > finish.log); then
    echo "kolvard-finish failed:"
    cat "$scratch/finish.log"
    exit 1
  fi
  pwads="$pwads FINISHED.WAD"
fi

status=0
for pwad in $pwads; do
  for map in $maps; do
    /usr/bin/python3 "$here/play.py" --tics 350 "$scratch/$pwad" "$map"
    case $? in
      0) ;;
      77) exit 77 ;;
      *) status=1 ;;
    esac
  done
done
exit $status
