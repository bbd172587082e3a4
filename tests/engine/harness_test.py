#!/usr/bin/python3
"""The engine harness (play.py) catches a broken map: converts a Heretic
PWAD with kolvard, breaks its first map in one way per case and expects
play.py to fail with the reason the case names. Exit 77 (skipped) when
play.py skips, 1 when a broken map passes or fails for another reason.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

PLAY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "play.py")
LINEDEF_SIZE = 16
LINEDEF_FRONT = 12  # front sidedef index, 16 bits
NODE_SIZE = 28
NODE_CHILDREN = 24  # right and left child, 16 bits each


def read_wad(path):
    raw = open(path, "rb").read()
    count, offset = struct.unpack_from("<ii", raw, 4)
    lumps = []
    for i in range(count):
        position, size, name = struct.unpack_from("<ii8s", raw, offset + 16 * i)
        lumps.append([name, raw[position:position + size]])
    return raw[:4], lumps


def write_wad(path, magic, lumps):
    body, directory = b"", b""
    for name, data in lumps:
        directory += struct.pack("<ii8s", 12 + len(body), len(data), name)
        body += data
    with open(path, "wb") as f:
        f.write(magic + struct.pack("<ii", len(lumps), 12 + len(body)) + body + directory)


def first_map_lump(lumps, lump):
    """The index of the named lump of the first map."""
    start = next(i for i, (name, _) in enumerate(lumps) if name.startswith(b"MAP"))
    return next(i for i in range(start + 1, len(lumps)) if lumps[i][0].rstrip(b"\0") == lump)


def without(lump):
    def edit(lumps):
        del lumps[first_map_lump(lumps, lump)]
    return edit


def changed(lump, change):
    def edit(lumps):
        i = first_map_lump(lumps, lump)
        data = bytearray(lumps[i][1])
        change(data)
        lumps[i][1] = bytes(data)
    return edit


def front_out_of_range(data):
    struct.pack_into("<H", data, LINEDEF_FRONT, 0x7FFF)


def root_child_out_of_range(data):
    # The root node is the last; a child below 0x8000 names a node.
    struct.pack_into("<HH", data, len(data) - NODE_SIZE + NODE_CHILDREN, 0x7000, 0x7000)


def half_the_lines(data):
    del data[len(data) // LINEDEF_SIZE // 2 * LINEDEF_SIZE:]


# name, edit of the lumps, map to play, text play.py must print
CASES = [
    ("map missing", None, "MAP30", "holds no MAP30"),  # a map the sample does not hold
    ("BEHAVIOR missing", without(b"BEHAVIOR"), "MAP01", "has no BEHAVIOR lump"),
    ("node child out of range", changed(b"NODES", root_child_out_of_range), "MAP01",
     "engine said: The game has crashed!"),
    ("sidedef out of range", changed(b"LINEDEFS", front_out_of_range), "MAP01",
     "engine said: P_LoadLineDefs: linedef 0 has out-of-range sidedef number"),
    ("half the lines gone", changed(b"LINEDEFS", half_the_lines), "MAP01", "the engine exited with 255"),
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="kolvard-harness-") as scratch:
        shutil.copy(args.source, os.path.join(scratch, "SOURCE.WAD"))
        shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
        run = subprocess.run([os.path.abspath(args.kolvard), "SOURCE.WAD", "CONVERTED.WAD"], cwd=scratch,
                             capture_output=True)
        if run.returncode != 0:
            print("kolvard failed with %d: %s" % (run.returncode, run.stdout.decode("latin-1")))
            return 1
        magic, lumps = read_wad(os.path.join(scratch, "CONVERTED.WAD"))
        plays = []
        for number, (name, edit, map_name, _) in enumerate(CASES):
            broken = [[n, d] for n, d in lumps]
            if edit:
                edit(broken)
            path = os.path.join(scratch, "BROKEN%d.WAD" % number)
            write_wad(path, magic, broken)
            # All at once: the cases also show that parallel runs find their own displays.
            plays.append(subprocess.Popen(["/usr/bin/python3", PLAY, "--tics", "100", path, map_name],
                                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT))
        failures = 0
        for (name, _, _, expected), play in zip(CASES, plays):
            out = play.communicate()[0].decode("latin-1")
            if play.returncode == 77:
                print(out, end="")
                return 77
            if play.returncode != 1 or expected not in out:
                failures += 1
                print("%s: expected exit 1 saying %r, got %d:\n%s" % (name, expected, play.returncode, out))
            else:
                print("%s: caught" % name)
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
