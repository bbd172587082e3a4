#!/usr/bin/python3
"""The chocolate-hexen harness (hexen_play.py) catches a broken map:
converts the sample with kolvard, breaks its first map one way per case
(and all three ways at once) and expects the play to fail with the reason
the case names, while the unbroken map plays. Exit 77 (skipped) when the
engine is missing, 1 when a broken map passes or fails for another reason.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import hexen_engine  # noqa: E402
import hexen_play  # noqa: E402
import test_iwad  # noqa: E402

THING_SIZE, THING_TYPE = 20, 10  # Hexen things: tid, x, y, height, angle, type, ...
LINEDEF_FRONT = 12  # front sidedef, 16 bits, of a 16-byte Hexen line
UNKNOWN_TYPE = 4242


def unknown_thing(lumps):
    edit(lumps, "THINGS", lambda data: struct.pack_into("<H", data, THING_TYPE, UNKNOWN_TYPE))


def missing_sidedef(lumps):
    edit(lumps, "LINEDEFS", lambda data: struct.pack_into("<H", data, LINEDEF_FRONT, 0x7FFF))


def missing_behavior(lumps):
    del lumps[first_map_lump(lumps, "BEHAVIOR")]


def first_map_lump(lumps, lump):
    start = next(i for i, (name, _) in enumerate(lumps) if name.startswith("MAP"))
    return next(i for i in range(start + 1, len(lumps)) if lumps[i][0] == lump)


def edit(lumps, lump, change):
    i = first_map_lump(lumps, lump)
    data = bytearray(lumps[i][1])
    change(data)
    lumps[i] = (lumps[i][0], bytes(data))


# name, edits, text the play must print (None: it must play)
CASES = [
    ("unbroken", [], None),
    ("unknown thing type", [unknown_thing], "engine said: P_SpawnMapThing: Unknown type %d at" % UNKNOWN_TYPE),
    ("line on a missing sidedef", [missing_sidedef], "the engine was killed by signal 11"),
    ("BEHAVIOR missing", [missing_behavior], "MAP01 has no BEHAVIOR lump"),
    ("broken three ways", [unknown_thing, missing_sidedef, missing_behavior], "MAP01 has no BEHAVIOR lump"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    missing = hexen_engine.missing_programs()
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return hexen_engine.SKIPPED
    failures = 0
    with tempfile.TemporaryDirectory(prefix="kolvard-harness-") as scratch:
        shutil.copy(args.source, os.path.join(scratch, "SOURCE.WAD"))
        shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
        run = subprocess.run([os.path.abspath(args.kolvard), "SOURCE.WAD", "CONVERTED.WAD"], cwd=scratch,
                             capture_output=True)
        if run.returncode != 0:
            print("kolvard failed with %d: %s" % (run.returncode, run.stdout.decode("latin-1")))
            return 1
        lumps = test_iwad.read_wad(os.path.join(scratch, "CONVERTED.WAD"))
        for number, (name, edits, expected) in enumerate(CASES):
            broken = list(lumps)
            for change in edits:
                change(broken)
            path = os.path.join(scratch, "CASE%d.WAD" % number)
            hexen_play.write_pwad(path, broken)
            lines, failed = hexen_play.play(path, [1], 100, args.table)
            out = "\n".join(lines)
            if expected is None and failed or expected is not None and (not failed or expected not in out):
                failures += 1
                print("%s: expected %s, got:\n%s" % (name, "it to play" if expected is None
                                                     else "a failure saying %r" % expected, out))
            else:
                print("%s: %s" % (name, "played" if expected is None else "caught"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
