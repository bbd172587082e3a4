#!/usr/bin/python3
"""Finishes a converted Heretic PWAD with kolvard-finish and reads the result
back with an independent reader (omgifol, Debian's python3-omg).

The source is the given PWAD with its first map also stored as the next
map, so the first map's exit has a map to go to. Checked per map: exits
(74 to the next map, 75 where it is missing), key doors, scrollers, restored
secrets and winds, thing option bits, every other record and lump as
kolvard wrote it. Exit code 77 (skipped) when the reader or the source is
missing, 1 on any mismatch.
"""
import argparse
import copy
import os
import shutil
import struct
import subprocess
import sys
import tempfile

KEYS = {73, 79, 80}
KEY_DOORS = {26: 79, 32: 79, 27: 80, 34: 80, 28: 73, 33: 73}
CHANGED = {"THINGS", "LINEDEFS", "SECTORS"}


def raw_lumps(path):
    raw = open(path, "rb").read()
    count, offset = struct.unpack_from("<ii", raw, 4)
    out = []
    for i in range(count):
        pos, size, name = struct.unpack_from("<ii8s", raw, offset + 16 * i)
        out.append((name.split(b"\0")[0].decode("latin-1"), raw[pos:pos + size]))
    return out


def table_things(path):
    things, section = {}, None
    for line in open(path, encoding="latin-1"):
        line = line.strip()
        if line.startswith("["):
            section = line
        elif section == "[THINGS]" and "=" in line and not line.startswith("#"):
            a, b = line.split("=", 1)
            things[int(a)] = int(b.split()[0])
    return things


def lock_of(hexen_type):
    if 8030 <= hexen_type <= 8039:
        return hexen_type - 8029
    return 11 if hexen_type == 8200 else None


def check_map(omg, src, conv, fin, name, next_present, things_table, failures):
    s, c, f = omg.MapEditor(src), omg.MapEditor(conv), omg.MapEditor(fin)
    fail = lambda text: failures.append("%s: %s" % (name, text))
    if len(f.linedefs) != len(s.linedefs) or len(f.things) != len(s.things) or len(f.sectors) != len(s.sectors):
        fail("record counts differ")
        return 0
    exits = 0
    for i, (sl, cl, fl) in enumerate(zip(s.linedefs, c.linedefs, f.linedefs)):
        got = (fl.action, fl.arg0, fl.arg1, fl.arg2, fl.arg3, fl.arg4)
        if sl.action == 11:
            exits += 1
            want = (74, next_present, 0, 0, 0, 0) if next_present else (75, 0, 0, 0, 0, 0)
            if got != want or fl.trigger != 1 or fl.repeat:
                fail("exit line %d is %r trigger %d repeat %d, expected %r, use" % (i, got, fl.trigger, fl.repeat, want))
        elif sl.action in KEY_DOORS:
            lock = lock_of(things_table.get(KEY_DOORS[sl.action], 0))
            delay = 0 if sl.action >= 32 else cl.arg2
            want = (13, cl.arg0, cl.arg1, delay, lock, 0)
            if lock is not None and (got != want or fl.trigger != 1 or not fl.repeat):
                fail("key door line %d is %r, expected %r" % (i, got, want))
        elif sl.action in (48, 99):
            if got != (100 if sl.action == 48 else 101, 64, 0, 0, 0, 0):
                fail("scroller line %d is %r" % (i, got))
        elif sl.action in (7, 8, 106, 107, 51, 52, 105):
            pass  # stairs and the other exits have tables of their own in the unit tests
        elif (cl.action, cl.arg0, cl.arg1, cl.arg2, cl.arg3, cl.arg4, cl.flags) != got + (fl.flags,):
            fail("line %d changed" % i)
    for i, (ss, cs, fs) in enumerate(zip(s.sectors, c.sectors, f.sectors)):
        if ss.type == 9 or 40 <= ss.type <= 51:
            if fs.type != ss.type:
                fail("sector %d special %d, expected %d" % (i, fs.type, ss.type))
        elif not 20 <= ss.type <= 39 and fs.type not in (cs.type, 26, 27):
            fail("sector %d special changed to %d" % (i, fs.type))
    for i, (st, ct, ft) in enumerate(zip(s.things, c.things, f.things)):
        mp = bool(st.multiplayer)
        if st.type in KEYS:
            want = (0 if mp else 1, 1, 0)
        else:
            want = (0 if mp else 1, 1, 1)
        if (ft.solo, ft.multiplayer, ft.deathmatch) != want or (mp and ft.dormant):
            fail("thing %d (type %d) modes %r, expected %r" % (i, st.type, (ft.solo, ft.multiplayer, ft.deathmatch), want))
        if (ft.x, ft.y, ft.type, ft.tid, ft.angle) != (ct.x, ct.y, ct.type, ct.tid, ct.angle):
            fail("thing %d changed beyond its options" % i)
    return exits


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--finish", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    try:
        import omg
    except ImportError:
        print("python3-omg is not installed")
        return 77
    if not os.path.exists(args.source):
        print("no source " + args.source)
        return 77
    failures = []
    things_table = table_things(args.table)
    work = tempfile.mkdtemp(prefix="kolvard-finished-")
    try:
        shutil.copy(args.table, os.path.join(work, "HEXEN.CS"))
        sample = omg.WAD(args.source)
        first = sorted(sample.maps.keys())[0]
        episode, number = int(first[1]), int(first[3])
        second = "E%dM%d" % (episode, number + 1)
        two = omg.WAD()
        two.maps[first] = sample.maps[first]
        two.maps[second] = copy.deepcopy(sample.maps[first])
        two.to_file(os.path.join(work, "TWO.WAD"))
        shutil.copy(args.source, os.path.join(work, "ONE.WAD"))
        for name in ("ONE", "TWO"):
            run = lambda cmd: subprocess.run(cmd, cwd=work, capture_output=True)
            r = run([args.kolvard, name + ".WAD", name + "C.WAD"])
            if r.returncode != 0:
                failures.append("kolvard on %s: exit %d" % (name, r.returncode))
                continue
            r = run([args.finish, name + ".WAD", name + "C.WAD", name + "F.WAD"])
            out = r.stdout.decode("latin-1")
            if r.returncode != 0 or not out.endswith('Writing "%sF.WAD"... done!\r\n' % name):
                failures.append("kolvard-finish on %s: exit %d\n%s" % (name, r.returncode, out))
                continue
            src = omg.WAD(os.path.join(work, name + ".WAD"))
            conv = omg.WAD(os.path.join(work, name + "C.WAD"))
            fin = omg.WAD(os.path.join(work, name + "F.WAD"))
            names = sorted(src.maps.keys())
            exits = 0
            for i, m in enumerate(names):
                hexen = "MAP%02d" % ((int(m[1]) - 1) * 9 + int(m[3]))
                following = "E%sM%d" % (m[1], int(m[3]) + 1)
                next_number = (int(m[1]) - 1) * 9 + int(m[3]) + 1 if following in names else 0
                exits += check_map(omg, src.maps[m], conv.maps[hexen], fin.maps[hexen], m, next_number, things_table,
                                   failures)
            if exits == 0:
                failures.append("%s: no exit switch checked" % name)
            if name == "ONE" and "ends the game: map not in this PWAD" not in out:
                failures.append("ONE: the exit to a missing map is not listed")
            # Every other lump byte for byte, in the converted order.
            clumps = raw_lumps(os.path.join(work, name + "C.WAD"))
            flumps = raw_lumps(os.path.join(work, name + "F.WAD"))
            if [n for n, _ in clumps] != [n for n, _ in flumps]:
                failures.append("%s: directories differ" % name)
            for (cn, cd), (fn, fd) in zip(clumps, flumps):
                if cn not in CHANGED and cd != fd:
                    failures.append("%s: lump %s changed" % (name, cn))
                if len(cd) != len(fd):
                    failures.append("%s: lump %s changed size" % (name, cn))
            print("%s: %d maps, %d exit switches checked" % (name, len(names), exits))
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
