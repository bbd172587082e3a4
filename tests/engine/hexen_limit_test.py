#!/usr/bin/python3
"""A map too large for vanilla Hexen is told apart from a broken one: a
Heretic map built here (a hall of 256 pillars, each lit its own way, so
that every pillar's floor and ceiling is a visplane of its own in view of
the start: more than the renderer's 160, r_local.h MAXVISPLANES) is
converted by kolvard and played by hexen_play.py, which must name the
limit as the engine states it ("R_FindPlane: no more visplanes") and the
map, and count it as no failure; the same map with 16 pillars plays. Both
play in dsda-doom's Hexen mode, which has no such limit, where installed.

    hexen_limit_test.py --kolvard K --table HEXEN.CS

Exit 0 when both came out so, 1 when not, 77 when chocolate-hexen,
xvfb-run, freedoom or glbsp (the node builder) is missing.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "data", "sample"))
import build_sample  # noqa: E402
import hexen_demo  # noqa: E402
import hexen_engine  # noqa: E402
import hexen_play  # noqa: E402

LIMIT = "R_FindPlane: no more visplanes"


def pillar_hall(side):
    """A square hall with side x side pillars ahead of the player start,
    each a sector of floor 0 and ceiling 128 with a light level of its own."""
    pitch, size, width = 48, 16, 48 * side + 64
    sectors, holes = {}, []
    for row in range(side):
        for column in range(side):
            x, y = 32 + column * pitch, 256 + row * pitch
            loop = [(x, y), (x, y + size), (x + size, y + size), (x + size, y)]
            holes.append(list(reversed(loop)))
            sectors["p%d_%d" % (row, column)] = ([loop], 0, 128, "FLOOR00", "FLAT504",
                                                 255 - (row * side + column) % 240, 0, 0)
    outer = [(0, 0), (0, 256 + width), (width, 256 + width), (width, 0)]
    sectors = dict({"hall": ([outer] + holes, 0, 128, "FLOOR00", "FLAT504", 160, 0, 0)}, **sectors)
    things = [(width // 2, 32, 90, 1, 7)]
    return build_sample.build_map("E1M1", sectors, {}, things, set())


def build_source(scratch, side):
    raw, built = os.path.join(scratch, "raw%d.wad" % side), os.path.join(scratch, "built%d.wad" % side)
    build_sample.write_wad(raw, pillar_hall(side))
    subprocess.run(["glbsp", "-q", "-xp", "-normal", raw, "-o", built], check=True, stdout=subprocess.DEVNULL)
    source = os.path.join(scratch, "HALL%d.WAD" % side)
    build_sample.write_wad(source, [lump for lump in build_sample.read_wad(built) if not lump[0].startswith("GL_")])
    return source


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--table", required=True)
    args = parser.parse_args()
    missing = hexen_engine.missing_programs() + ([] if shutil.which("glbsp") else ["glbsp"])
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return hexen_engine.SKIPPED
    failures = 0
    with tempfile.TemporaryDirectory(prefix="kolvard-limit-") as scratch:
        shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
        for side, expected in ((16, "stopped at vanilla Hexen's limit \"%s\"" % LIMIT), (4, "played 200 tics")):
            source = build_source(scratch, side)
            target = "HEXEN%d.WAD" % side
            run = subprocess.run([os.path.abspath(args.kolvard), os.path.basename(source), target], cwd=scratch,
                                 capture_output=True)
            if run.returncode != 0:
                print("kolvard failed with %d: %s" % (run.returncode, run.stdout.decode("latin-1")))
                return 1
            lines, failed = hexen_play.play(os.path.join(scratch, target), [1], 200, args.table)
            out = "\n".join(lines)
            good = not failed and out.startswith("MAP01 of %s %s" % (target, expected))
            failures += not good
            print("%d pillars: %s: %s" % (side * side, "as expected" if good else "WRONG", out))
            if hexen_engine.find_dsda():
                # The map itself is sound: an engine without the limit plays it.
                iwad, demo = os.path.join(scratch, "TEST.WAD"), os.path.join(scratch, "IDLE.lmp")
                hexen_engine.make_iwad(iwad, [os.path.join(scratch, target)], args.table)
                hexen_demo.Demo(1, 0, 0, 0).wait(200).write(demo)
                played, output = hexen_engine.run_dsda(scratch, iwad, [os.path.join(scratch, target)], demo)
                failures += not played
                print("%d pillars in dsda-doom: %s" % (side * side, "played 200 tics" if played
                                                       else "WRONG: did not play:\n" + output))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
