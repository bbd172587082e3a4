#!/usr/bin/python3
"""Converts a Heretic source with kolvard, finishes it with kolvard-finish
(in a scratch directory with the table beside them) and plays maps of the
finished PWAD, and with --converted-too of the unfinished one, in
chocolate-hexen (hexen_play.py).

    hexen_maps_test.py --kolvard K --finish F --table HEXEN.CS --source WAD
                       [--tics N] [--maps-only] [--converted-too] [MAPxx ...]

Exit 0 when no map failed (a map stopped at one of vanilla Hexen's limits
is named but no failure), 1 when one did, 77 when chocolate-hexen,
xvfb-run or freedoom is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import hexen_engine  # noqa: E402
import hexen_play  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--finish", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--tics", type=int, default=350)
    parser.add_argument("--maps-only", action="store_true", help="play the maps without the PWAD's other lumps")
    parser.add_argument("--converted-too", action="store_true", help="play the unfinished conversion too")
    parser.add_argument("maps", nargs="*", type=hexen_play.map_argument, help="default: every map")
    args = parser.parse_args()
    missing = hexen_engine.missing_programs() + ([] if os.path.isfile(args.source) else [args.source])
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return hexen_engine.SKIPPED
    with tempfile.TemporaryDirectory(prefix="kolvard-maps-") as scratch:
        shutil.copy(args.source, os.path.join(scratch, "SOURCE.WAD"))
        shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
        for command in ([args.kolvard, "SOURCE.WAD", "CONVERTED.WAD"],
                        [args.finish, "SOURCE.WAD", "CONVERTED.WAD", "FINISHED.WAD"]):
            run = subprocess.run([os.path.abspath(command[0])] + command[1:], cwd=scratch, capture_output=True)
            if run.returncode != 0:
                print("%s failed with %d:\n%s" % (os.path.basename(command[0]), run.returncode,
                                                  run.stdout.decode("latin-1")))
                return 1
        failures = 0
        for pwad in ["FINISHED.WAD"] + (["CONVERTED.WAD"] if args.converted_too else []):
            lines, failed = hexen_play.play(os.path.join(scratch, pwad), args.maps, args.tics,
                                            os.path.join(scratch, "HEXEN.CS"), only_maps=args.maps_only)
            print("\n".join(lines))
            failures += failed
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
