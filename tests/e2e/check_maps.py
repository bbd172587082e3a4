#!/usr/bin/python3
"""Converts a Heretic-format PWAD with kolvard and reads the target back with
an independent reader (omgifol, Debian's python3-omg) as Hexen-format maps.

For every map it checks record counts, the lumps that must stay byte-equal,
references, teleport lines against landing thing ids, door arguments against
the tags their back sectors carry, and tag arguments against line tags; then
prints the map's figures. Exit code 77 (skipped) when the reader or the
source is missing, 1 on any mismatch.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

MANUAL_DOORS = {1, 26, 27, 28, 31, 32, 33, 34, 46}
TELEPORTS = {39, 97}
TRANSLATED = {1, 2, 3, 4, 6, 10, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33,
              34, 35, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 49, 50, 55, 56, 57, 58, 59, 60, 61, 62, 63,
              65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 79, 81, 82, 83, 84, 86, 88, 90, 92, 93, 94,
              95, 96, 97, 98, 100, 102, 103}
SAME_LUMPS = ["VERTEXES", "SEGS", "SSECTORS", "NODES", "REJECT", "BLOCKMAP"]


def sector_at(m, px, py):
    """The sector holding (px, py) by a ray towards increasing x: the nearest
    line that exactly one end of lies above the point."""
    best, found = 32767, None
    for line in m.linedefs:
        a, b = m.vertexes[line.vx_a], m.vertexes[line.vx_b]
        if (a.y > py) == (b.y > py):
            continue
        num = (b.x - a.x) * (py - a.y)
        den = b.y - a.y
        q = abs(num) // abs(den) * (1 if (num >= 0) == (den > 0) else -1)
        xi = a.x + q
        if px <= xi < best:
            best, found = xi, (line, a.y > b.y)
    if found is None:
        return -1
    line, front = found
    side = line.front if front else line.back
    if side in (-1, 0xFFFF):
        return -1
    return m.sidedefs[side].sector


def point_on_side(x, y, node):
    """Heretic's R_PointOnSide for a point of whole map units: 0 on the
    partition's front (right) side, 1 on its back."""
    if node.x_vector == 0:
        return int(node.y_vector > 0) if x <= node.x_start else int(node.y_vector < 0)
    if node.y_vector == 0:
        return int(node.x_vector < 0) if y <= node.y_start else int(node.x_vector > 0)
    dx, dy = x - node.x_start, y - node.y_start
    if ((node.y_vector < 0) + (node.x_vector < 0) + (dx < 0) + (dy < 0)) % 2:
        return int((node.y_vector < 0) != (dx < 0))
    return 0 if dy * node.x_vector < node.y_vector * dx else 1


def sector_by_nodes(m, px, py):
    """The sector the engine puts (px, py) in (R_PointInSubsector): down the
    nodes to a subsector, then the sector of its first seg's side; None for a
    map without nodes."""
    if not m.nodes or not m.ssectors or not m.segs:
        return None
    n = len(m.nodes) - 1
    for _ in range(len(m.nodes) + 1):
        node = m.nodes[n]
        child = node.right_index if point_on_side(px, py, node) == 0 else node.left_index
        if child & 0x8000:
            seg = m.segs[m.ssectors[child & 0x7FFF].seg_a]
            line = m.linedefs[seg.line]
            return m.sidedefs[line.front if seg.side == 0 else line.back].sector
        n = child
    return None


def strictly_inside(m, facing, index, px, py):
    """Whether (px, py) lies inside the sector's outline (an odd number of
    its edges, each counted once, cross a ray towards increasing x) and on
    none of the lines that face it."""
    edges = set()
    for line in facing.get(index, []):
        a, b = m.vertexes[line.vx_a], m.vertexes[line.vx_b]
        cross = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)
        if cross == 0 and min(a.x, b.x) <= px <= max(a.x, b.x) and min(a.y, b.y) <= py <= max(a.y, b.y):
            return False
        sides = [m.sidedefs[s].sector for s in (line.front, line.back) if s not in (-1, 0xFFFF)]
        if len(sides) == 2 and sides[0] == sides[1]:
            continue
        edges.add(tuple(sorted([(a.x, a.y), (b.x, b.y)])))
    odd = False
    for (ax, ay), (bx, by) in edges:
        if (ay > py) == (by > py):
            continue
        cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax)
        if (cross > 0) if by > ay else (cross < 0):
            odd = not odd
    return odd


def facing_lines(m):
    """Sector: the lines with a side facing it."""
    out = {}
    for line in m.linedefs:
        for s in {s for s in (line.front, line.back) if s not in (-1, 0xFFFF)}:
            out.setdefault(m.sidedefs[s].sector, []).append(line)
    return out


def raw_directory(path):
    import struct
    raw = open(path, "rb").read()
    count, offset = struct.unpack_from("<ii", raw, 4)
    entries = [struct.unpack_from("<ii8s", raw, offset + 16 * i) for i in range(count)]
    return raw, offset, entries


def check_directory(source_path, target_path):
    """Every source lump reaches the target in order: copied lumps byte for
    byte under their own name bytes, converted ones at their new sizes, a
    BEHAVIOR behind each BLOCKMAP; the lumps lie back to back."""
    failures = []
    src, _, sentries = raw_directory(source_path)
    dst, doffset, dentries = raw_directory(target_path)
    position, t = 12, 0
    for pos, size, name in dentries:
        if pos != position:
            failures.append("target entry at %d, expected %d" % (pos, position))
        position += size
    if position != doffset or len(dst) != doffset + 16 * len(dentries):
        failures.append("target directory does not end the file")
    for pos, size, name in sentries:
        text = name.split(b"\0")[0].decode("latin-1").upper()
        if t >= len(dentries):
            return failures + ["target has too few entries"]
        tpos, tsize, tname = dentries[t]
        data, tdata = src[pos:pos + size], dst[tpos:tpos + tsize]
        if len(text) >= 3 and text[0] == "E" and text[2] == "M":
            if tdata != b"version 2.3\0" or not tname.startswith(b"MAP"):
                failures.append("marker %s became %r" % (text, tname))
        elif text in ("THINGS", "LINEDEFS"):
            per = (10, 20) if text == "THINGS" else (14, 16)
            if tname != name or tsize != size // per[0] * per[1]:
                failures.append("%s size %d became %d" % (text, size, tsize))
        elif text in ("SIDEDEFS", "SECTORS"):
            if tname != name or tsize != size:
                failures.append("%s size %d became %d" % (text, size, tsize))
        elif tname != name or tdata != data:
            failures.append("lump %d %s not copied unchanged" % (t + 1, text))
        t += 1
        if text == "BLOCKMAP":
            if t >= len(dentries) or dentries[t][2] != b"BEHAVIOR" or dentries[t][1] != 7424:
                failures.append("no BEHAVIOR behind BLOCKMAP at entry %d" % t)
            t += 1
    if t != len(dentries):
        failures.append("target has %d entries, expected %d" % (len(dentries), t))
    return failures


def table_keys(path):
    """The Heretic names and types that HEXEN.CS maps, read by its rules."""
    text = open(path, "rb").read().split(b"\x1a")[0].decode("latin-1")
    keys = {"[TEXTURES]": set(), "[FLATS]": set(), "[THINGS]": set()}
    section = None
    for line in text.replace("\r\n", "\n").replace("\r", "\n").split("\n"):
        line = line[:255]
        if not line or line[0] == "#":
            continue
        if line[0] == "[":
            if line in ("[DEFAULTS]", "[TEXTURES]", "[FLATS]", "[THINGS]"):
                section = line
            continue
        key = line.lstrip(" ").split("=", 1)[0] if "=" in line else ""
        key = key.replace(" ", "").upper()
        if section == "[THINGS]":
            keys[section].add(int(key) if key.lstrip("-").isdigit() else 0)
        elif section in keys:
            keys[section].add(key[:8])
    return keys


def check_report(report, text, source_path, target_path, table_path, omg):
    """The report's counts equal what the converted target shows, and its
    text and JSON forms agree."""
    failures = []
    keys = table_keys(table_path)
    maps = [m for m in report["maps"] if m["marker"]]
    pairs = list(zip(maps_in_order(source_path, omg), maps_in_order(target_path, omg)))
    if len(maps) != len(pairs):
        return ["report has %d maps, the target %d" % (len(maps), len(pairs))]
    name = lambda n: n.upper()
    for found, ((sname, sgroup), (tname, tgroup)) in zip(maps, pairs):
        src, dst = omg.MapEditor(sgroup), omg.MapEditor(tgroup)
        shown = {
            "inertTeleports": sum(1 for a, b in zip(src.linedefs, dst.linedefs) if a.action in TELEPORTS and b.action == 0),
            "inertDoors": sum(1 for a, b in zip(src.linedefs, dst.linedefs) if a.action in MANUAL_DOORS and b.action == 0),
            "unknownSpecials": sum(1 for a in src.linedefs if a.action != 0 and a.action not in TRANSLATED),
            "defaultThings": sum(1 for t in src.things if t.type not in keys["[THINGS]"]),
            "defaultTextures": sum(1 for sd in src.sidedefs for n in (sd.tx_up, sd.tx_low, sd.tx_mid)
                                   if name(n) not in keys["[TEXTURES]"]),
            "defaultFlats": sum(1 for sc in src.sectors for n in (sc.tx_floor, sc.tx_ceil)
                                if name(n) not in keys["[FLATS]"]),
            "clearedSectorSpecials": sum(1 for sc in src.sectors if sc.type != 0),
        }
        for key, value in shown.items():
            if found["summary"][key] != value:
                failures.append("%s: report says %s %d, the target shows %d" % (sname, key, found["summary"][key], value))
        failures += check_places(sname, found, src, dst, report["defaults"])
    # The text's summary rows by kind of finding, as the JSON's "kinds" counts them.
    labels = {"default things": "default-thing", "things made the default": "thing-to-default",
              "things Hexen lacks": "missing-thing", "default textures": "default-texture",
              "textures Hexen lacks": "missing-texture", "default flats": "default-flat",
              "flats Hexen lacks": "missing-flat", "untranslated specials": "untranslated-special",
              "exits": "exit", "key doors": "key-door", "wall scrollers": "scroller", "stairs": "stairs",
              "inert teleports": "inert-teleport", "inert doors": "inert-door",
              "sector specials cleared": "sector-special", "boss sectors": "boss-sector", "wide tags": "wide-tag",
              "reused landing ids": "reused-landing-id", "multiplayer-only things": "multiplayer-thing",
              "things out of deathmatch": "deathmatch-thing", "maps sharing a MAPxx": "same-hexen-map",
              "specials otherwise": "line-special"}
    lines = text.split("\r\n")
    for line in lines:
        if len(line) > 80:
            failures.append("text line of %d columns: %r" % (len(line), line[:90]))
    # Each summary: its rows "words  count" (the total's "words  count  maps")
    # hold the non-zero counts; "nothing to do" when there are none.
    summaries = []
    for i, line in enumerate(lines):
        if line.startswith("  Summary:") or line.startswith("Total over "):
            rows = {}
            if not line.endswith(":"):
                summaries.append(rows)
                continue
            for row in lines[i + 1 + line.startswith("Total"):]:
                if not row.strip():
                    break
                label, _, rest = row.strip().rpartition("  ")
                if line.startswith("Total"):
                    label, _, rest = label.strip().rpartition("  ")
                rows[labels.get(label.strip(), label.strip())] = int(rest)
            summaries.append(rows)
    expected = [m["kinds"] for m in report["maps"]] + [report["totalKinds"]]
    if len(summaries) != len(expected):
        failures.append("text has %d summaries, JSON %d" % (len(summaries), len(expected)))
    for rows, summary in zip(summaries, expected):
        want = {k: v for k, v in summary.items() if v}
        if rows != want:
            failures.append("text summary %r does not match JSON %r" % (rows, want))
    return failures


INERT_KINDS = {"exit", "scroller", "stairs", "untranslated-special", "inert-teleport", "inert-door"}
SLOTS = {"upper": "tx_up", "middle": "tx_mid", "lower": "tx_low"}


def check_places(sname, found, src, dst, defaults):
    """Every located place of the report is where the source and the target
    have it: lines with their vertexes, special and tag, sectors with their
    tag and a point inside, sidedefs on their line, things at their spot; and
    the target shows what the finding says the conversion did there."""
    failures = []
    checked = set()  # sectors whose point was looked up: a ray costs a pass over all lines, so a few per map
    facing = facing_lines(src)
    inside_checked = set()
    for finding in found["findings"]:
        kind = finding["kind"]
        def fail(text):
            failures.append("%s %s: %s" % (sname, kind, text))
        for place in finding["places"]:
            index = place.get("index")
            if place["kind"] == "line":
                a = src.linedefs[index]
                v1, v2 = src.vertexes[a.vx_a], src.vertexes[a.vx_b]
                if (place["v1"], place["v2"]) != ({"x": v1.x, "y": v1.y}, {"x": v2.x, "y": v2.y}):
                    fail("line %d vertexes %r %r" % (index, place["v1"], place["v2"]))
                if (place["special"], place["tag"]) != (a.action, a.tag if a.tag < 32768 else a.tag - 65536):
                    fail("line %d special %d tag %d" % (index, place["special"], place["tag"]))
                if kind in INERT_KINDS and dst.linedefs[index].action != 0:
                    fail("line %d is special %d in the target" % (index, dst.linedefs[index].action))
                if kind == "key-door" and dst.linedefs[index].action not in (0, 11, 12):  # 0: inert, no door tag left
                    fail("key door line %d is special %d" % (index, dst.linedefs[index].action))
            elif place["kind"] == "sector":
                sector = src.sectors[index]
                tag = sector.tag if sector.tag < 32768 else sector.tag - 65536
                if place["tag"] != tag:
                    fail("sector %d tag %r, the source has %d" % (index, place["tag"], tag))
                inside = place["inside"]
                # Where the map has nodes, they place the point (checked below).
                if inside is not None and not src.nodes and index not in checked and len(checked) < 16:
                    checked.add(index)
                    if sector_at(src, inside["x"], inside["y"]) != index:
                        fail("sector %d: the point %r lies in sector %d" % (index, inside, sector_at(src, inside["x"], inside["y"])))
                if inside is not None and index not in inside_checked:
                    inside_checked.add(index)
                    if not strictly_inside(src, facing, index, inside["x"], inside["y"]):
                        fail("sector %d: the point %r is not strictly inside its outline" % (index, inside))
                    by_nodes = sector_by_nodes(src, inside["x"], inside["y"])
                    if by_nodes is not None and by_nodes != index:
                        fail("sector %d: the point %r lies in sector %d by the nodes" % (index, inside, by_nodes))
                box = place["box"]
                if inside is not None and not (box["min"]["x"] <= inside["x"] <= box["max"]["x"]
                                               and box["min"]["y"] <= inside["y"] <= box["max"]["y"]):
                    fail("sector %d: the point %r lies outside its box" % (index, inside))
                if kind == "sector-special" and (sector.type == 0 or dst.sectors[index].type != 0):
                    fail("sector %d special %d became %d" % (index, sector.type, dst.sectors[index].type))
            elif place["kind"] == "sidedef":
                line = src.linedefs[place["line"]] if place["line"] >= 0 else None
                if line is None or index not in (line.front, line.back):
                    fail("sidedef %d is not on line %d" % (index, place["line"]))
                if kind == "default-texture" and getattr(dst.sidedefs[index], SLOTS[place["slot"]]) != defaults["texture"]:
                    fail("sidedef %d %s is %s in the target" % (index, place["slot"],
                                                                getattr(dst.sidedefs[index], SLOTS[place["slot"]])))
            elif place["kind"] == "thing":
                thing = src.things[index]
                if (place["type"], place["x"], place["y"]) != (thing.type, thing.x, thing.y):
                    fail("thing %d is type %d at (%d,%d)" % (index, thing.type, thing.x, thing.y))
        if not finding["places"] or not finding["fix"]:
            fail("no places or no fix")
    return failures


def maps_in_order(wad_path, omg):
    wad = omg.WAD(wad_path)
    return [(name, wad.maps[name]) for name in wad.maps]


def check(source_path, target_path, omg):
    failures, totals = [], dict.fromkeys(
        ["maps", "landings", "resolved", "unresolved", "teleports", "aimed", "inert teleports",
         "doors", "door sectors tagged", "inert doors"], 0)
    source_maps = maps_in_order(source_path, omg)
    target_maps = maps_in_order(target_path, omg)
    if len(source_maps) != len(target_maps):
        return ["map count %d != %d" % (len(source_maps), len(target_maps))], totals
    for (sname, sgroup), (tname, tgroup) in zip(source_maps, target_maps):
        def fail(text):
            failures.append("%s/%s: %s" % (sname, tname, text))
        if "BEHAVIOR" not in tgroup or len(tgroup["BEHAVIOR"].data) != 7424:
            fail("no 7,424-byte BEHAVIOR lump")
            continue
        src, dst = omg.MapEditor(sgroup), omg.MapEditor(tgroup)
        for what in ("things", "linedefs", "sidedefs", "sectors", "vertexes"):
            if len(getattr(src, what)) != len(getattr(dst, what)):
                fail("%s count %d != %d" % (what, len(getattr(src, what)), len(getattr(dst, what))))
        for lump in SAME_LUMPS:
            if sgroup[lump].data != tgroup[lump].data:
                fail(lump + " differs")
        nv, ns, nsec = len(dst.vertexes), len(dst.sidedefs), len(dst.sectors)
        for i, line in enumerate(dst.linedefs):
            if not (line.vx_a < nv and line.vx_b < nv):
                fail("line %d vertex out of range" % i)
            for side in (line.front, line.back):
                if side != 0xFFFF and side >= ns:
                    fail("line %d side out of range" % i)
        for i, side in enumerate(dst.sidedefs):
            if side.sector >= nsec:
                fail("sidedef %d sector out of range" % i)
        tids = {t.tid for t in dst.things if t.type == 14}
        landings = [t for t in dst.things if t.type == 14]
        totals["maps"] += 1
        totals["landings"] += len(landings)
        for t in landings:
            if sector_at(src, t.x, t.y) >= 0:
                totals["resolved"] += 1
            else:
                totals["unresolved"] += 1
        for i, (sl, dl) in enumerate(zip(src.linedefs, dst.linedefs)):
            if dl.front != sl.front or dl.back != sl.back or dl.vx_a != sl.vx_a or dl.vx_b != sl.vx_b:
                fail("line %d geometry changed" % i)
            if dl.flags & ~0x1600 & 0xFFFF != sl.flags & 0xFFFF & ~0x1600 or (dl.flags & sl.flags) != sl.flags:
                fail("line %d flags lost bits" % i)
            if sl.action in TELEPORTS:
                totals["teleports"] += 1
                if dl.action == 70:
                    totals["aimed"] += 1
                    if dl.arg0 not in tids:
                        fail("teleport line %d aims at tid %d, no landing has it" % (i, dl.arg0))
                elif dl.action == 0:
                    totals["inert teleports"] += 1
                else:
                    fail("teleport line %d became special %d" % (i, dl.action))
            elif sl.action in MANUAL_DOORS:
                totals["doors"] += 1
                if dl.action in (11, 12):
                    back_sector = dst.sectors[dst.sidedefs[dl.back].sector]
                    if dl.arg0 != back_sector.tag & 0xFF:
                        fail("door line %d names tag %d, its sector carries %d" % (i, dl.arg0, back_sector.tag))
                elif dl.action == 0:
                    totals["inert doors"] += 1
                else:
                    fail("door line %d became special %d" % (i, dl.action))
            elif sl.action in TRANSLATED:
                # A line keeps its own tag, also one that names no sector.
                if dl.arg0 != sl.tag & 0xFF:
                    fail("line %d argument %d for tag %d" % (i, dl.arg0, sl.tag))
            elif dl.action != 0 or (dl.arg0, dl.arg1, dl.arg2, dl.arg3, dl.arg4) != (0, 0, 0, 0, 0):
                fail("line %d with special %d is not inert" % (i, sl.action))
        for i, (ss, ds) in enumerate(zip(src.sectors, dst.sectors)):
            if ds.type != 0:
                fail("sector %d keeps special %d" % (i, ds.type))
            if ds.tag != ss.tag:
                if ss.tag != 0 or not 1 <= ds.tag <= 255:
                    fail("sector %d tag %d became %d" % (i, ss.tag, ds.tag))
                totals["door sectors tagged"] += 1
            if (ds.z_floor, ds.z_ceil, ds.light) != (ss.z_floor, ss.z_ceil, ss.light):
                fail("sector %d heights or light changed" % i)
        for i, (st, dt) in enumerate(zip(src.things, dst.things)):
            if (dt.x, dt.y, dt.angle) != (st.x, st.y, st.angle):
                fail("thing %d moved" % i)
    return failures, totals


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--report", help="kolvard-report, to check against the target")
    args = parser.parse_args()
    args.kolvard = os.path.abspath(args.kolvard)
    try:
        import omg
    except ImportError:
        print("SKIPPED: python3-omg is not installed (apt-get install python3-omg)")
        return 77
    if not os.path.exists(args.source):
        print("SKIPPED: %s is missing (apt-get install freedoom)" % args.source)
        return 77
    with tempfile.TemporaryDirectory() as scratch:
        shutil.copy(args.source, os.path.join(scratch, "SOURCE.WAD"))
        shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
        run = subprocess.run([args.kolvard, "SOURCE.WAD", "TARGET.WAD"], cwd=scratch, capture_output=True)
        if run.returncode != 0 or run.stderr:
            print("kolvard failed with %d: %s" % (run.returncode, run.stdout[-300:]))
            return 1
        if os.path.exists(os.path.join(scratch, "$TMPWAD$.WAD")):
            print("the working copy was left behind")
            return 1
        failures, totals = check(os.path.join(scratch, "SOURCE.WAD"), os.path.join(scratch, "TARGET.WAD"), omg)
        failures += check_directory(os.path.join(scratch, "SOURCE.WAD"), os.path.join(scratch, "TARGET.WAD"))
        if args.report:
            import json
            report = os.path.abspath(args.report)
            as_json = subprocess.run([report, "--json", "SOURCE.WAD"], cwd=scratch, capture_output=True)
            as_text = subprocess.run([report, "SOURCE.WAD"], cwd=scratch, capture_output=True)
            if as_json.returncode or as_text.returncode or as_json.stderr or as_text.stderr:
                print("kolvard-report failed: %d %d" % (as_json.returncode, as_text.returncode))
                return 1
            if sorted(os.listdir(scratch)) != ["HEXEN.CS", "SOURCE.WAD", "TARGET.WAD"]:
                print("kolvard-report wrote files: %s" % os.listdir(scratch))
                return 1
            document = json.loads(as_json.stdout)
            failures += check_report(document, as_text.stdout.decode("latin-1"), os.path.join(scratch, "SOURCE.WAD"),
                                     os.path.join(scratch, "TARGET.WAD"), os.path.join(scratch, "HEXEN.CS"), omg)
            print("report totals: " + ", ".join("%s %d" % kv for kv in document["total"].items()))
    print(", ".join("%s %d" % kv for kv in totals.items()))
    for f in failures[:50]:
        print("FAIL", f)
    if totals["maps"] == 0:
        print("FAIL no maps converted")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
