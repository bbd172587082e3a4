#!/usr/bin/python3
"""Finishes a converted Heretic PWAD with kolvard-finish and reads the result
back with an independent reader (omgifol, Debian's python3-omg).

Two sources: the given PWAD itself, and its first map alone, so an exit
goes to the next map where the PWAD holds it and ends the game where it
does not. Checked per map: exits where Heretic goes (74 to the map, 75
after ExM8 or where the map is missing, each listed with its reason; use
activation for switches, cross for walk-over lines, secret exits too), key
doors, scrollers, stairs, restored secrets, winds and currents, thing
option bits, the bosses of ExM8 with the scripts their deaths start run
through a small interpreter (the massacre and the 666 floors, for every
number of bosses spawned), every other record and lump as kolvard wrote
it. With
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


# Where Heretic's exits go (H/g_game.c G_DoCompleted): a secret exit to
# ExM9; from ExM9 back to afterSecret's map of the episode; from ExM8 to the
# end (ga_victory); otherwise to the next map. END ends the game.
AFTER_SECRET = {1: 7, 2: 5, 3: 5, 4: 5, 5: 4}
END = "end"


def heretic_destination(name, secret):
    """The map (episode, map) Heretic goes to from the named map, END, or
    None where the engine reads past afterSecret (ExM9 past episode 5)."""
    episode, number = int(name[1]), int(name[3])
    if secret:
        return episode, 9
    if number == 9:
        return (episode, AFTER_SECRET[episode]) if episode in AFTER_SECRET else None
    if number == 8:
        return END
    return episode, number + 1


def hexen_number(episode, number):
    """kolvard's MAPxx marker of ExMy."""
    return (episode - 1) * 9 + number


def exit_reason(name, destination, names):
    """The finished exit (special, map) and the note kolvard-finish lists it
    with: 74 Teleport_NewMap to a map of the PWAD, 75 Teleport_EndGame where
    Heretic ends the game or the map is missing."""
    if destination == END:
        return (75, 0), "ends the game, as Heretic does after " + name
    target = "E%dM%d" % destination
    if target not in names:
        return (75, 0), "ends the game: map not in this PWAD"
    number = hexen_number(*destination)
    return (74, number), "to %s (MAP%02d)" % (target, number)


def listed_notes(out):
    """kolvard-finish's notes per map and line: {(map, line): [note, ...]}, from
    "Map ExMy (becomes MAPnn):" and the indented lines under "line N (...)"."""
    notes, current, line = {}, None, None
    for text in out.split("\r\n"):
        if text.startswith("Map ") and "(becomes " in text:
            current, line = text.split()[1], None
        elif current and text.startswith("    line ") and text.split()[1].isdigit():
            line = int(text.split()[1])
            notes.setdefault((current, line), [])
        elif current and line is not None and text.startswith("        ") and notes[(current, line)]:
            notes[(current, line)][-1] += " " + text.strip()  # a note wrapped onto the next line
        elif current and line is not None and text.startswith("      ") and not text.startswith("       "):
            notes[(current, line)].append(text.strip())
        else:
            line = None
    return notes


def map_sections(out):
    """kolvard-finish's list per map, its lines joined by spaces:
    {ExMy: text}."""
    sections, current = {}, None
    for text in out.split("\r\n"):
        if text.startswith("Map ") and "(becomes " in text:
            current = text.split()[1]
            sections[current] = ""
        elif current and text.startswith(" "):
            sections[current] += " " + text.strip()
        else:
            current = None
    return sections


def current_of(heretic):
    """The Hexen current for a Heretic one by the speeds both engines have:
    per direction the first three speeds, the faster two as the fastest."""
    base = {20: 204, 25: 201, 30: 207, 35: 210}[heretic - (heretic - 20) % 5]
    return base + min((heretic - 20) % 5, 2)


def check_mapinfo(text, names, name):
    """Every map an entry of its own, as Hexen's InitMapInfo reads it: map N
    "NAME", a cluster each from 6 up, warptrans 1, 2, ... in Heretic's order,
    next the warptrans of the map Heretic's exit goes to (none where it ends
    the game or the map is missing; X/p_tick.c P_Ticker translates it when
    -timer runs out), sky1 not scrolling."""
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
        destination = heretic_destination(order[i], False) if i < len(order) else None
        if destination is not None:
            target = None if destination == END else "E%dM%d" % destination
            want = [str(order.index(target) + 1)] if target in order else None
            if e.get("next") != want:
                failures.append("%s: MAPINFO entry %d has next %r, expected %r" % (name, e["map"], e.get("next"), want))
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
    # The scripts added keep off kolvard's map variables and off the world's,
    # which go with the player from map to map.
    kolvard_vars = set().union(*(variables_of(conv, offset)[0] for offset, _ in cscripts.values()))
    for number, (offset, _) in sorted(fscripts.items()):
        if number not in cscripts:
            used, world = variables_of(fin, offset)
            if used & kolvard_vars or world:
                failures.append("%s: script %d uses map variables %r (kolvard's %r) and world variables %r"
                                % (name, number, sorted(used), sorted(kolvard_vars), sorted(world)))
    calls = decode_calls(fin, fscripts[1201][0]) if 1201 in fscripts else []
    for i, (ss, fs) in enumerate(zip(omg.MapEditor(src_map).sectors, omg.MapEditor(fin_map).sectors)):
        if ss.type not in SCRIPTED:
            continue
        if any(special in SCRIPTED[ss.type] and args[0] == fs.tag != 0 for special, args in calls):
            seen["scripted sectors"] = seen.get("scripted sectors", 0) + 1
        elif ("sector %d " % i) not in out:
            failures.append("%s: sector %d (special %d) neither started nor listed" % (name, i, ss.type))
    return failures


# p-code operand counts, in the order of Hexen's PCodeCmds (X/p_acs.c).
PCODE_OPERANDS = dict([(0, 0), (1, 0), (2, 0), (3, 1)] + [(op, 1) for op in range(4, 9)] +
                      [(op, op - 7) for op in range(9, 14)] + [(op, 0) for op in range(14, 25)] +
                      [(op, 1) for op in range(25, 54)] +
                      [(54, 0), (55, 0), (56, 1), (57, 0), (58, 2), (59, 0), (60, 2), (61, 0), (62, 1),
                       (63, 0), (64, 1), (65, 0), (66, 2), (67, 0), (68, 2), (69, 0)] +
                      [(op, 0) for op in range(70, 79)] + [(79, 1), (80, 0), (81, 0), (82, 1), (83, 0), (84, 2)] +
                      [(op, 0) for op in range(85, 102)])
ARITHMETIC = {14: lambda a, b: a + b, 15: lambda a, b: a - b, 16: lambda a, b: a * b,
              19: lambda a, b: int(a == b), 20: lambda a, b: int(a != b), 21: lambda a, b: int(a < b),
              22: lambda a, b: int(a > b), 23: lambda a, b: int(a <= b), 24: lambda a, b: int(a >= b),
              70: lambda a, b: int(bool(a) and bool(b)), 71: lambda a, b: int(bool(a) or bool(b))}


def run_script(data, offset, map_vars, count_tid):
    """Runs a script as Hexen's interpreter does (X/p_acs.c), a delay being
    no more than a pause, in single player on skill 2 (0-based). Changes
    map_vars; returns the line specials it calls, as (special, 5 args).
    count_tid(tid) is what ThingCount(0, tid) finds."""
    stack, calls, at, script_vars = [], [], offset, {}
    for _ in range(100000):
        op = struct.unpack_from("<i", data, at)[0]
        if op not in PCODE_OPERANDS:
            raise ValueError("p-code %d at %d" % (op, at))
        ops = struct.unpack_from("<%di" % PCODE_OPERANDS[op], data, at + 4)
        at += 4 * (1 + PCODE_OPERANDS[op])
        if op in (1, 2):  # TERMINATE, SUSPEND
            return calls
        elif op == 3:
            stack.append(ops[0])
        elif 4 <= op <= 8:  # LSPEC1..5: the arguments from the stack
            n = op - 3
            args, stack = stack[-n:], stack[:-n]
            calls.append((ops[0], tuple(args + [0] * (5 - n))))
        elif 9 <= op <= 13:  # LSPEC1DIRECT..5DIRECT
            calls.append((ops[0], tuple(list(ops[1:]) + [0] * (5 - len(ops) + 1))))
        elif op in ARITHMETIC:
            b, a = stack.pop(), stack.pop()
            stack.append(ARITHMETIC[op](a, b))
        elif op in (25, 26, 28, 29):  # assign and push script and map variables
            where = script_vars if op in (25, 28) else map_vars
            if op < 28:
                where[ops[0]] = stack.pop()
            else:
                stack.append(where.get(ops[0], 0))
        elif 31 <= op <= 51 and (op - 31) % 3 != 2:  # add, sub, mul, div, mod, inc, dec: script and map
            where = script_vars if (op - 31) % 3 == 0 else map_vars
            kind, old = (op - 31) // 3, where.get(ops[0], 0)
            value = None if kind > 4 else stack.pop()
            where[ops[0]] = [old + (value or 0), old - (value or 0), old * (value or 0), None, None,
                             old + 1, old - 1][kind]
            if where[ops[0]] is None:
                raise ValueError("division in a script")
        elif op == 52:
            at = ops[0]
        elif op in (53, 79):  # IFGOTO, IFNOTGOTO
            if bool(stack.pop()) == (op == 53):
                at = ops[0]
        elif op in (54, 55):  # DROP, DELAY
            stack.pop()
        elif op == 56:  # DELAYDIRECT
            pass
        elif op == 60:  # THINGCOUNTDIRECT(type, tid)
            if ops[0] != 0:
                raise ValueError("ThingCount by type")
            stack.append(count_tid(ops[1]))
        elif op == 90:
            stack.append(1)  # PLAYERCOUNT
        elif op == 91:
            stack.append(0)  # GAMETYPE: single player
        elif op == 92:
            stack.append(2)  # GAMESKILL
        elif op != 0:
            raise ValueError("p-code %d at %d not run here" % (op, at))
    raise ValueError("script at %d runs on" % offset)


def variables_of(data, offset):
    """The map and world variables a script can reach, following every
    branch from its start (X/p_acs.c: GOTO and RESTART jump, IFGOTO,
    IFNOTGOTO and CASEGOTO may, TERMINATE ends): ({map}, {world})."""
    used, world, todo, seen = set(), set(), [offset], set()
    while todo:
        at = todo.pop()
        if at in seen:
            continue
        seen.add(at)
        op = struct.unpack_from("<i", data, at)[0]
        if op not in PCODE_OPERANDS:
            raise ValueError("p-code %d at %d" % (op, at))
        ops = struct.unpack_from("<%di" % PCODE_OPERANDS[op], data, at + 4)
        group = (op - 25) % 3 if 25 <= op <= 30 else (op - 31) % 3 if 31 <= op <= 51 else None
        if group == 1:
            used.add(ops[0])
        elif group == 2:
            world.add(ops[0])
        following = at + 4 * (1 + PCODE_OPERANDS[op])
        if op == 52:
            todo.append(ops[0])
        elif op == 69:
            todo.append(offset)
        elif op in (53, 79, 84):
            todo += [ops[-1], following]
        elif op != 1:
            todo.append(following)
    return used, world


# The boss of each episode's ExM8 (H/p_enemy.c A_BossDeath bossType): the
# Iron Lich (6), the Maulotaur (9), D'Sparil, whose map thing 7 rises as the
# second form A_BossDeath waits for (A_SorcererRise).
BOSS_KIND = {1: 6, 2: 9, 3: 7, 4: 6, 5: 9}
# Heretic's MF_COUNTKILL things with a map number (H/info.c): what P_Massacre kills.
HERETIC_MONSTERS = {5, 6, 7, 9, 15, 45, 46, 64, 65, 66, 68, 69, 70, 90, 92}
SORCBOSS = 10080  # Hexen's MT_SORCBOSS (X/info.c): its special is the script to start (X/p_inter.c P_KillMobj)


def check_bosses(s, c, f, behavior, kolvard_scripts, name, listed, fail):
    """Heretic's A_BossDeath in ExM8: when the last boss of the episode's
    kind dies, every other monster is killed (E2 on, P_Massacre) and the
    floors tagged 666 lower to their highest neighbouring floor at 1 unit a
    tic (EV_DoFloor lowerFloor, FLOORSPEED). In Hexen a dying monster runs
    its thing special (X/p_inter.c P_KillMobj). Returns the indexes of the
    things whose id and special this explains."""
    episode, number = int(name[1]), int(name[3])
    if number != 8 or episode not in BOSS_KIND:
        return set()
    bosses = [i for i, t in enumerate(s.things) if t.type == BOSS_KIND[episode]]
    others = [i for i, t in enumerate(s.things) if t.type in HERETIC_MONSTERS and i not in bosses
              and c.things[i].tid == 0] if episode > 1 else []
    floors = sorted(k for k, sector in enumerate(s.sectors) if sector.tag == 666)
    thing_record = lambda t: (t.tid, t.action, t.arg0, t.arg1, t.arg2, t.arg3, t.arg4)
    if not any(thing_record(f.things[i]) != thing_record(c.things[i]) for i in bosses):
        # Hexen cannot always hold it (thing ids, tags or script numbers
        # run out, a boss has an id of its own): then it must be listed.
        if bosses and (others or floors) and "; no script: " not in listed:
            fail("the bosses run nothing when they die: Heretic kills %d monsters and lowers %d floors"
                 % (len(others), len(floors)))
        return set()
    explained = set(bosses) | set(others)
    tid = f.things[bosses[0]].tid
    if not 0 < tid <= 255 or any((t.tid == tid) != (i in bosses) for i, t in enumerate(f.things)):
        fail("the bosses do not share a thing id of their own")
        return explained
    scripts = []
    for i in bosses:
        ft = f.things[i]
        if c.things[i].type == SORCBOSS:
            scripts.append(ft.action)
        elif (ft.action, ft.arg1) == (80, 0):  # ACS_Execute(script, this map)
            scripts.append(ft.arg0)
        else:
            fail("boss %d has special %d (%d, %d): no script on its death" % (i, ft.action, ft.arg0, ft.arg1))
            return explained
    # Hexen starts no script already running (X/p_acs.c P_StartACS): bosses
    # dying in one tic would count once with one script between them.
    if len(set(scripts)) != len(scripts):
        fail("bosses share a death script: %r" % scripts)
    massacre = f.things[others[0]].tid if others else None
    if others and (not 0 < massacre <= 255 or massacre == tid or
                   any((t.tid == massacre) != (i in others) for i, t in enumerate(f.things))):
        fail("the other monsters do not share a thing id of their own")
        return explained
    for i in others:
        if thing_record(f.things[i])[1:] != thing_record(c.things[i])[1:]:
            fail("monster %d's special changed" % i)
    _, stored = read_object(behavior)
    finish_open = sorted(n for n in stored if n >= 1000 and n not in kolvard_scripts)  # open: 1000 up
    if any(n not in stored for n in scripts):
        fail("a boss's death script %r is not in BEHAVIOR" % scripts)
        return explained
    # Every number of the bosses the game spawns (skill and game type leave
    # some out), killed one after the other.
    # Left out: E3 with more than one D'Sparil spawned. A_BossDeath looks only
    # for living second forms, so Heretic's massacre and floors come when the
    # first D'Sparil is killed in both forms while another still rides its
    # serpent; kolvard-finish's scripts wait for the last boss.
    for spawned in range(1, 2 if episode == 3 else len(bosses) + 1):
        map_vars = {}
        for n in finish_open:
            run_script(behavior, stored[n][0], map_vars, lambda t: spawned if t == tid else 0)
        for k in range(spawned):
            calls = run_script(behavior, stored[scripts[k]][0], map_vars, lambda t: 0)
            want_massacre = [(133, (massacre, 0, 0, 0, 0))] if others else []
            lowered = [a for sp, a in calls if sp == 22]
            if k + 1 < spawned:
                if calls:
                    fail("with %d bosses, the death of boss %d calls %r" % (spawned, k + 1, calls))
                continue
            tag = lowered[0][0] if lowered else "tag"
            want = sorted(want_massacre + ([(22, (tag, 8, 0, 0, 0))] if floors else []))
            if sorted(calls) != want:
                fail("with %d bosses, the last death calls %r, expected %r" % (spawned, calls, want))
            elif floors and sorted(k2 for k2, x in enumerate(f.sectors) if x.tag == tag) != floors:
                fail("the boss floors' tag %d names sectors %r, not the 666 sectors %r" % (
                    tag, [k2 for k2, x in enumerate(f.sectors) if x.tag == tag], floors))
    return explained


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


def check_map(omg, src, conv, fin, name, names, notes, listed, things_table, failures, seen):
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
        if sl.action in (11, 52, 51, 105):
            # 11 and 51 switches (H/p_switch.c P_UseSpecialLine), 52 and 105
            # walk-over lines (H/p_spec.c P_CrossSpecialLine); 51 and 105 secret.
            secret = sl.action in (51, 105)
            met(("secret " if secret else "") + ("walk-over exits" if sl.action in WALK_OVER else "switch exits"))
            exits.append((i, fl.action, got[1:], fl.trigger))
            destination = heretic_destination(name, secret)
            if destination is None:
                continue  # the engine reads past afterSecret: nothing to hold it to
            (special, number), reason = exit_reason(name, destination, names)
            want = (special, number, 0, 0, 0, 0)
            trigger = 0 if sl.action in WALK_OVER else 1
            if got != want or fl.trigger != trigger or fl.repeat:
                fail("exit line %d is %r trigger %d repeat %d, expected %r trigger %d"
                     % (i, got, fl.trigger, fl.repeat, want, trigger))
            elif reason not in notes.get((name, i), []):
                fail("exit line %d is not listed as \"%s\"" % (i, reason))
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
        elif sl.action in STAIRS:
            pass  # an ambiguous chain stays as kolvard made it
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
    try:
        bosses = check_bosses(s, c, f, fin["BEHAVIOR"].data, read_object(conv["BEHAVIOR"].data)[1], name,
                               listed, fail)
    except (ValueError, IndexError, struct.error) as e:
        fail("the boss scripts do not run: %s" % e)
        bosses = set(range(len(f.things)))
    if bosses:
        met("boss maps")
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
        # A boss's and a massacred monster's id and special are held to
        # Heretic's A_BossDeath above.
        kept = (ft.x, ft.y, ft.type, ft.angle) + (() if i in bosses else
                                                  (ft.tid, ft.action, ft.arg0, ft.arg1, ft.arg2, ft.arg3, ft.arg4))
        if kept != (ct.x, ct.y, ct.type, ct.angle) + (() if i in bosses else
                                                      (ct.tid, ct.action, ct.arg0, ct.arg1, ct.arg2, ct.arg3, ct.arg4)):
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
            exits, seen, notes, sections = {}, {}, listed_notes(out), map_sections(out)
            for i, m in enumerate(names):
                hexen = "MAP%02d" % hexen_number(int(m[1]), int(m[3]))
                exits[m] = check_map(omg, src.maps[m], conv.maps[hexen], fin.maps[hexen], m, names, notes,
                                     sections.get(m, ""), things_table, failures, seen)
            if not exits[first]:
                failures.append("%s: no exit in %s checked" % (name, first))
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
