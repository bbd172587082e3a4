#!/usr/bin/python3
"""Finishes a converted Heretic PWAD with kolvard-finish and reads the result
back with an independent reader (omgifol, Debian's python3-omg).

Two sources: the given PWAD itself, and its first map alone, so an exit
goes to the next map where the PWAD holds it and ends the game where it
does not. Checked per map: exits (74 to the next map, 75 where it is
missing; use activation for switches, cross for walk-over lines), key
doors, scrollers, stairs, restored secrets, winds and currents, thing
option bits, every other record and lump as kolvard wrote it. With
--sample, the source is the bundled sample and what it holds is asserted
too: E1M1's exit switch goes to E1M2 as 74 Teleport_NewMap(2, 0), and each
kind of fix is met. Exit code 77 (skipped) when the reader or the source is
missing, 1 on any mismatch.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile

omg = None  # python3-omg, imported in main

KEYS = {73, 79, 80}
KEY_DOORS = {26: 79, 32: 79, 27: 80, 34: 80, 28: 73, 33: 73}
CHANGED = {"THINGS", "LINEDEFS", "SECTORS"}
STAIRS = {7: 8, 8: 8, 106: 16, 107: 16}  # step height
WALK_OVER = {52, 105, 8, 106}  # the rest of the exits and stairs are switches


# Heretic's line specials as its engine runs them (choco src/heretic
# p_spec.c, p_switch.c, p_doors.c, p_floor.c, p_plats.c, p_ceilng.c,
# p_lights.c) and the Hexen record that does the same: special, arguments
# (T the line's tag; a name where the map gives the value), trigger (0 cross,
# 1 use, 3 impact), repeat. Speeds in eighths of a unit a tic: doors 16,
# floors and ceilings 8, lifts 32, the changing plats 4.
T = "tag"
RECORDS = {
    2: (11, (T, 16), 0, 0), 3: (10, (T, 16), 0, 0), 4: (12, (T, 16, 150), 0, 0), 5: (24, (T, 8), 0, 0),
    6: (42, (T, 16, 10), 0, 0), 10: (63, (T, 32, 105, "drop"), 0, 0), 12: (112, (T, "brightest"), 0, 0),
    13: (112, (T, 255), 0, 0), 14: (23, (T, 4, 32), 1, 0), 15: (23, (T, 4, 24), 1, 0), 18: (25, (T, 8), 1, 0),
    19: (22, (T, 8), 0, 0), 20: (25, (T, 4), 1, 0), 21: (63, (T, 32, 105, "drop"), 1, 0), 22: (25, (T, 4), 0, 0),
    23: (21, (T, 8), 1, 0), 24: (24, (T, 8), 3, 0), 25: (42, (T, 8, 10), 0, 0), 29: (12, (T, 16, 150), 1, 0),
    35: (112, (T, 35), 0, 0), 36: (20, (T, 32, "turbo"), 0, 0), 37: (21, (T, 8), 0, 0), 38: (21, (T, 8), 0, 0),
    41: (40, (T, 8, "height"), 1, 0), 42: (10, (T, 16), 1, 1), 44: (43, (T, 8, 0), 0, 0), 45: (22, (T, 8), 1, 1),
    46: (11, (T, 16), 3, 1), 47: (25, (T, 4), 3, 0), 49: (43, (T, 8, 0), 1, 0), 50: (10, (T, 16), 1, 0),
    55: (28, (T, 8, 10), 1, 0), 56: (28, (T, 8, 10), 0, 0), 57: (44, (T,), 0, 0), 58: (23, (T, 8, 24), 0, 0),
    59: (23, (T, 8, 24), 0, 0), 60: (21, (T, 8), 1, 1), 61: (11, (T, 16), 1, 1), 62: (63, (T, 32, 105, "drop"), 1, 1),
    63: (12, (T, 16, 150), 1, 1), 64: (24, (T, 8), 1, 1), 65: (28, (T, 8, 10), 1, 1), 66: (23, (T, 4, 24), 1, 1),
    67: (23, (T, 4, 32), 1, 1), 68: (25, (T, 4), 1, 1), 69: (25, (T, 8), 1, 1), 71: (20, (T, 32, "turbo"), 1, 0),
    72: (43, (T, 8, 0), 0, 1), 73: (42, (T, 8, 10), 0, 1), 74: (44, (T,), 0, 1), 75: (10, (T, 16), 0, 1),
    77: (42, (T, 16, 10), 0, 1), 79: (112, (T, 35), 0, 1), 80: (112, (T, "brightest"), 0, 1),
    81: (112, (T, 255), 0, 1), 82: (21, (T, 8), 0, 1), 83: (22, (T, 8), 0, 1), 84: (21, (T, 8), 0, 1),
    86: (11, (T, 16), 0, 1), 88: (63, (T, 32, 105, "drop"), 0, 1), 90: (12, (T, 16, 150), 0, 1),
    91: (24, (T, 8), 0, 1), 92: (23, (T, 8, 24), 0, 1), 93: (23, (T, 8, 24), 0, 1), 94: (28, (T, 8, 10), 0, 1),
    95: (25, (T, 4), 0, 1), 100: (12, (T, 48, 150), 0, 1), 101: (24, (T, 8), 1, 0), 102: (22, (T, 8), 1, 0),
    103: (11, (T, 16), 1, 0), 104: (112, (T, "darkest"), 0, 0),
}
MANUAL = {1: (12, (0, 16, 150), 1, 1), 31: (11, (0, 16), 1, 0)}


def neighbours(m, sector):
    """Heretic's getNextSector over the sector's two-sided lines."""
    out = []
    for l in m.linedefs:
        if not l.two_sided or not 0 <= l.front < len(m.sidedefs) or not 0 <= l.back < len(m.sidedefs):
            continue
        a, b = m.sidedefs[l.front].sector, m.sidedefs[l.back].sector
        if sector in (a, b):
            out.append(b if a == sector else a)
    return out


def value_of(m, name, tag):
    """The value every sector with the tag gives, or None where they differ."""
    sectors = [i for i, s in enumerate(m.sectors) if s.tag == tag]
    values, bright = [], 0
    for i in sectors:
        s, near = m.sectors[i], [m.sectors[n] for n in neighbours(m, i)]
        if name == "drop":
            v = s.z_floor - min([s.z_floor] + [n.z_floor for n in near])
            v = v // 8 if v % 8 == 0 else None
        elif name == "brightest":  # the first tagged sector's, for all
            if bright == 0:
                bright = max([0] + [n.light for n in near])
            v = bright
        elif name == "darkest":
            v = min([s.light] + [n.light for n in near])
        elif name == "turbo":
            v = s.z_floor - (max([-500] + [n.z_floor for n in near]) + 8)
        else:  # height
            v = s.z_ceil - s.z_floor
        values.append(v)
    if not values or any(v != values[0] for v in values) or values[0] is None or not 0 <= values[0] <= 255:
        return None
    return values[0]


def sector_at(m, px, py):
    """The sector holding (px, py) by kolvard's landing rule: a ray towards
    increasing x, the nearest line that exactly one end of lies above the
    point, its side facing the point."""
    best, found = 32767, None
    for line in m.linedefs:
        a, b = m.vertexes[line.vx_a], m.vertexes[line.vx_b]
        if (a.y > py) == (b.y > py):
            continue
        num, den = (b.x - a.x) * (py - a.y), b.y - a.y
        xi = a.x + abs(num) // abs(den) * (1 if (num >= 0) == (den > 0) else -1)
        if px <= xi < best:
            best, found = xi, (line, a.y > b.y)
    if found is None:
        return -1
    side = found[0].front if found[1] else found[0].back
    return -1 if side in (-1, 0xFFFF) or side >= len(m.sidedefs) else m.sidedefs[side].sector


def landing_of(m, tag, landings):
    """Heretic's EV_Teleport: through the sectors with the tag in order, the
    first landing (thing 14, in THINGS order) standing in one."""
    if tag not in landings:
        where = [(i, sector_at(m, t.x, t.y)) for i, t in enumerate(m.things) if t.type == 14]
        found = [(s, i) for i, s in where if 0 <= s < len(m.sectors) and m.sectors[s].tag == tag]
        landings[tag] = min(found)[1] if found else None
    return landings[tag]


def expected_record(m, sl, things_table, cl=None, things=None, landings=None):
    """The finished record of a line: (special, args, trigger, repeat), or
    None where it stays as kolvard converted it."""
    if sl.action in (39, 97) and cl is not None:
        if cl.action == 70:
            return 70, (cl.arg0, 0, 0, 0, 0), 0, 1 if sl.action == 97 else 0
        landing = landing_of(m, sl.tag, landings)
        if landing is None:
            return None
        tid = things[landing].tid
        if not 0 < tid <= 255 or sum(1 for t in things if t.tid == tid) != 1:
            return None
        return 70, (tid, 0, 0, 0, 0), 0, 1 if sl.action == 97 else 0
    tagged = [i for i, x in enumerate(m.sectors) if x.tag == sl.tag]
    if sl.action in (55, 56, 65, 94):
        # Heretic's floor crusher stops at its lowest neighbouring ceiling - 8, Hexen's at its own - 8.
        if any(min([1 << 30] + [m.sectors[n].z_ceil for n in neighbours(m, i)]) < m.sectors[i].z_ceil for i in tagged):
            return None
    if sl.action in (18, 20, 22, 47, 68, 69, 95):
        # Hexen's P_FindNextHighestFloor gives height 0 where no neighbouring floor is higher, and holds 20.
        for i in tagged:
            higher = sum(1 for n in neighbours(m, i) if m.sectors[n].z_floor > m.sectors[i].z_floor)
            if not 1 <= higher <= 20:
                return None
    if sl.action in (57, 74) and len(tagged) != 1:
        return None  # Hexen's Ceiling_CrushStop stops one crusher of the tag
    if sl.action in MANUAL or sl.action in KEY_DOORS:
        if sl.back in (-1, 0xFFFF):
            return None
        if sl.action in MANUAL:
            special, args, trigger, repeat = MANUAL[sl.action]
            return special, args + (0,) * (5 - len(args)), trigger, repeat
        lock = lock_of(things_table.get(KEY_DOORS[sl.action], 0))
        if lock is None:
            return None
        return 13, (0, 16, 150 if sl.action < 32 else 0, lock, 0), 1, 1 if sl.action < 32 else 0
    if sl.action not in RECORDS or not 0 < sl.tag <= 255:
        return None
    special, template, trigger, repeat = RECORDS[sl.action]
    args = []
    for a in template:
        if a == T:
            args.append(sl.tag)
        elif isinstance(a, str):
            v = value_of(m, a, sl.tag)
            if v is None:
                return None
            args.append(v)
        else:
            args.append(a)
    return special, tuple(args + [0] * (5 - len(args))), trigger, repeat


def current_of(heretic):
    """The Hexen current for a Heretic one by the speeds both engines have:
    per direction the first three speeds, the faster two as the fastest."""
    base = {20: 204, 25: 201, 30: 207, 35: 210}[heretic - (heretic - 20) % 5]
    return base + min((heretic - 20) % 5, 2)


def check_mapinfo(text, names, name):
    """Every map an entry of its own, as Hexen's InitMapInfo reads it: map N
    "NAME", a cluster each from 6 up, warptrans 1, 2, ... in Heretic's order,
    sky1 not scrolling."""
    failures = []
    entries = []
    for line in text.splitlines():
        words = line.split(";")[0].split()
        if not words:
            continue
        if words[0] == "map":
            entries.append({"map": int(words[1])})
        elif entries:
            entries[-1][words[0]] = words[1:]
    order = sorted(names, key=lambda m: (int(m[1]), int(m[3])))
    wanted = [(int(m[1]) - 1) * 9 + int(m[3]) for m in order]
    if [e["map"] for e in entries] != wanted:
        failures.append("%s: MAPINFO maps %r, expected %r" % (name, [e["map"] for e in entries], wanted))
    for i, e in enumerate(entries):
        if e.get("cluster") != [str(6 + i)] or e.get("warptrans") != [str(i + 1)]:
            failures.append("%s: MAPINFO entry %d has cluster %r, warptrans %r" %
                            (name, e["map"], e.get("cluster"), e.get("warptrans")))
        if len(e.get("sky1", [])) != 2 or e["sky1"][1] != "0":
            failures.append("%s: MAPINFO entry %d has sky1 %r" % (name, e["map"], e.get("sky1")))
    return failures


# Heretic's sector specials that kolvard-finish's open script starts, and the
# Hexen specials that may start them (Light_Flicker, Light_Strobe,
# Light_ChangeToValue and Light_Glow, Door_Close, Door_Raise).
SCRIPTED = {1: {115}, 2: {116}, 3: {116}, 12: {116}, 13: {116}, 8: {112, 114}, 10: {10}, 14: {12}}
# Operand counts of the p-codes the scripts use.
OPERANDS = {1: 0, 3: 1, 9: 2, 10: 3, 11: 4, 12: 5, 13: 6, 21: 0, 29: 1, 47: 1, 56: 1, 79: 1}


def read_object(data):
    """The scripts of a compiled ACS lump: {stored number: (offset, args)}."""
    def i32(at):
        return struct.unpack_from("<i", data, at)[0]
    directory = i32(4)
    scripts = {}
    for k in range(i32(directory)):
        number, offset, argc = struct.unpack_from("<iii", data, directory + 4 + 12 * k)
        scripts[number] = (offset, argc)
    return directory, scripts


def decode_calls(data, offset):
    """The line specials a script of constant calls runs, up to TERMINATE."""
    calls, at = [], offset
    while True:
        op = struct.unpack_from("<i", data, at)[0]
        if op not in OPERANDS:
            raise ValueError("p-code %d at %d" % (op, at))
        operands = struct.unpack_from("<%di" % OPERANDS[op], data, at + 4)
        at += 4 * (1 + OPERANDS[op])
        if 9 <= op <= 13:
            calls.append((operands[0], operands[1:]))
        if op == 1:
            return calls


def check_behavior(conv, fin, src_map, fin_map, out, name, seen):
    """kolvard's scripts unchanged; every light and door timer of the source
    started on its sector's finished tag, or listed."""
    failures = []
    cdir, cscripts = read_object(conv)
    fdir, fscripts = read_object(fin)
    if fin[8:cdir] != conv[8:cdir] or any(fscripts.get(n) != v for n, v in cscripts.items()):
        return ["%s: kolvard's scripts changed in BEHAVIOR" % name]
    calls = decode_calls(fin, fscripts[1201][0]) if 1201 in fscripts else []
    for i, (ss, fs) in enumerate(zip(omg.MapEditor(src_map).sectors, omg.MapEditor(fin_map).sectors)):
        if ss.type not in SCRIPTED:
            continue
        if any(special in SCRIPTED[ss.type] and args[0] == fs.tag != 0 for special, args in calls):
            seen["scripted sectors"] = seen.get("scripted sectors", 0) + 1
        elif ("sector %d " % i) not in out:
            failures.append("%s: sector %d (special %d) neither started nor listed" % (name, i, ss.type))
    return failures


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


def check_map(omg, src, conv, fin, name, next_present, things_table, failures, seen):
    """Checks one finished map against its source and conversion; counts in
    seen what it met (by kind) and returns the exit lines as
    (index, special, args, trigger)."""
    s, c, f = omg.MapEditor(src), omg.MapEditor(conv), omg.MapEditor(fin)
    fail = lambda text: failures.append("%s: %s" % (name, text))
    if len(f.linedefs) != len(s.linedefs) or len(f.things) != len(s.things) or len(f.sectors) != len(s.sectors):
        fail("record counts differ")
        return []
    met = lambda kind: seen.__setitem__(kind, seen.get(kind, 0) + 1)
    exits, landings = [], {}
    for i, (sl, cl, fl) in enumerate(zip(s.linedefs, c.linedefs, f.linedefs)):
        got = (fl.action, fl.arg0, fl.arg1, fl.arg2, fl.arg3, fl.arg4)
        if sl.action in (11, 52):
            met("switch exits" if sl.action == 11 else "walk-over exits")
            exits.append((i, fl.action, got[1:], fl.trigger))
            want = (74, next_present, 0, 0, 0, 0) if next_present else (75, 0, 0, 0, 0, 0)
            trigger = 0 if sl.action in WALK_OVER else 1
            if got != want or fl.trigger != trigger or fl.repeat:
                fail("exit line %d is %r trigger %d repeat %d, expected %r trigger %d"
                     % (i, got, fl.trigger, fl.repeat, want, trigger))
        elif expected_record(s, sl, things_table, cl, c.things, landings) is not None:
            special, args, trigger, repeat = expected_record(s, sl, things_table, cl, c.things, landings)
            met("key doors" if sl.action in KEY_DOORS else "manual doors" if sl.action in MANUAL
                else "teleports" if sl.action in (39, 97) else "line specials")
            if got != (special,) + args or fl.trigger != trigger or bool(fl.repeat) != bool(repeat):
                fail("line %d (special %d) is %r trigger %d repeat %d, expected %r trigger %d repeat %d"
                     % (i, sl.action, got, fl.trigger, fl.repeat, (special,) + args, trigger, repeat))
        elif sl.action in (48, 99):
            met("scrollers")
            if got != (100 if sl.action == 48 else 101, 64, 0, 0, 0, 0) or fl.flags != cl.flags:
                fail("scroller line %d is %r" % (i, got))
        elif sl.action in STAIRS and fl.action != 0:
            # An ambiguous chain stays as kolvard made it (the unit tests hold those).
            met("stairs")
            trigger = 0 if sl.action in WALK_OVER else 1
            if got != (27, sl.tag & 0xFF, 8, STAIRS[sl.action], 0, 0) or fl.trigger != trigger or fl.repeat:
                fail("stairs line %d is %r trigger %d repeat %d" % (i, got, fl.trigger, fl.repeat))
        elif sl.action in STAIRS or sl.action in (51, 105):
            pass  # secret exits have a table of their own in the unit tests
        elif (cl.action, cl.arg0, cl.arg1, cl.arg2, cl.arg3, cl.arg4, cl.flags) != got + (fl.flags,):
            fail("line %d changed" % i)
    for i, (ss, cs, fs) in enumerate(zip(s.sectors, c.sectors, f.sectors)):
        if ss.type == 9 or 40 <= ss.type <= 51:
            met("secrets" if ss.type == 9 else "winds")
            if fs.type != ss.type:
                fail("sector %d special %d, expected %d" % (i, fs.type, ss.type))
        elif 20 <= ss.type <= 39:
            met("currents")
            if fs.type != current_of(ss.type):
                fail("sector %d special %d, expected current %d" % (i, fs.type, current_of(ss.type)))
        elif fs.type in (26, 27):
            met("stair steps")
        elif fs.type != cs.type:
            fail("sector %d special changed to %d" % (i, fs.type))
    for i, (st, ct, ft) in enumerate(zip(s.things, c.things, f.things)):
        mp = bool(st.multiplayer)
        if st.type in (1, 2, 3, 4, 11):
            # Both engines place starts before reading any option: kept as converted.
            if ft.flags != ct.flags:
                fail("start %d (type %d) options changed" % (i, st.type))
            continue
        if st.type in KEYS:
            met("keys")
            want = (0 if mp else 1, 1, 0)
        else:
            want = (0 if mp else 1, 1, 1)
        if (ft.solo, ft.multiplayer, ft.deathmatch) != want or (mp and ft.dormant):
            fail("thing %d (type %d) modes %r, expected %r" % (i, st.type, (ft.solo, ft.multiplayer, ft.deathmatch), want))
        if (ft.x, ft.y, ft.type, ft.tid, ft.angle) != (ct.x, ct.y, ct.type, ct.tid, ct.angle):
            fail("thing %d changed beyond its options" % i)
    return exits


# What the bundled sample holds, in its maps together: each kind is met.
SAMPLE_KINDS = ["switch exits", "walk-over exits", "key doors", "manual doors", "line specials", "keys",
                "scrollers", "stairs", "stair steps", "secrets", "winds", "currents"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--finish", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--sample", action="store_true", help="the source is the bundled sample")
    args = parser.parse_args()
    global omg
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
        shutil.copy(args.source, os.path.join(work, "ALL.WAD"))
        source = omg.WAD(args.source)
        first = sorted(source.maps.keys())[0]
        one = omg.WAD()
        one.maps[first] = source.maps[first]
        one.to_file(os.path.join(work, "ONE.WAD"))
        for name in ("ALL", "ONE"):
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
            exits, seen = {}, {}
            for i, m in enumerate(names):
                hexen = "MAP%02d" % ((int(m[1]) - 1) * 9 + int(m[3]))
                following = "E%sM%d" % (m[1], int(m[3]) + 1)
                next_number = (int(m[1]) - 1) * 9 + int(m[3]) + 1 if following in names else 0
                exits[m] = check_map(omg, src.maps[m], conv.maps[hexen], fin.maps[hexen], m, next_number,
                                     things_table, failures, seen)
            if not exits[first]:
                failures.append("%s: no exit in %s checked" % (name, first))
            if any(special == 75 for m in names for _, special, _, _ in exits[m]) and \
                    "ends the game: map not in this PWAD" not in out:
                failures.append("%s: the exit to a missing map is not listed" % name)
            if name == "ONE" and not any(special == 75 for _, special, _, _ in exits[first]):
                failures.append("ONE: %s alone does not end the game" % first)
            if args.sample and name == "ALL":
                # The sample's E1M1 exit switch goes to E1M2 (MAP02).
                if (first, [e[1:] for e in exits[first]]) != ("E1M1", [(74, (2, 0, 0, 0, 0), 1)]):
                    failures.append("sample: E1M1's exits are %r, expected one 74 (2, 0) by use" % exits[first])
                if "special 74 Teleport_NewMap(2, 0), use" not in out:
                    failures.append("sample: the exit to E1M2 is not listed")
                for kind in SAMPLE_KINDS:
                    if not seen.get(kind):
                        failures.append("sample: no %s checked" % kind)
            # Every other lump byte for byte, in the converted order.
            clumps = raw_lumps(os.path.join(work, name + "C.WAD"))
            flumps = raw_lumps(os.path.join(work, name + "F.WAD"))
            # The source brings no MAPINFO: kolvard-finish adds one at the end.
            if flumps and flumps[-1][0] == "MAPINFO" and all(n != "MAPINFO" for n, _ in clumps):
                failures.extend(check_mapinfo(flumps.pop()[1].decode("latin-1"), names, name))
            else:
                failures.append("%s: no MAPINFO added" % name)
            if [n for n, _ in clumps] != [n for n, _ in flumps]:
                failures.append("%s: directories differ" % name)
            marker = None
            for (cn, cd), (fn, fd) in zip(clumps, flumps):
                if cn.startswith("MAP"):
                    marker = cn
                if cn == "BEHAVIOR" and marker:
                    smap = next((m for m in names if "MAP%02d" % ((int(m[1]) - 1) * 9 + int(m[3])) == marker), None)
                    if smap:
                        failures.extend(check_behavior(cd, fd, src.maps[smap], fin.maps[marker], out,
                                                       "%s %s" % (name, smap), seen))
                    continue
                if cn not in CHANGED and cd != fd:
                    failures.append("%s: lump %s changed" % (name, cn))
                if len(cd) != len(fd):
                    failures.append("%s: lump %s changed size" % (name, cn))
            if args.sample and name == "ALL" and not seen.get("scripted sectors"):
                failures.append("sample: no light started by script checked")
            print("%s: %d maps, checked %s" % (name, len(names), ", ".join("%s %d" % kv for kv in seen.items())))
    finally:
        shutil.rmtree(work)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
