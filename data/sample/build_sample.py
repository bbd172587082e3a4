#!/usr/bin/python3
"""Builds SAMPLE.WAD, two small Heretic maps (E1M1, E1M2) for trying kolvard.

Sectors are drawn as loops of vertices with their inside on the right-hand
side (clockwise, y up; holes run the other way). Edges that two sectors share
become two-sided lines. The nodes, BLOCKMAP and REJECT come from glbsp, a real
node builder, so a game engine can load the map.

Rebuild: /usr/bin/python3 data/sample/build_sample.py data/sample/SAMPLE.WAD
"""
import os
import struct
import subprocess
import sys
import tempfile

WALL, DOOR, TRACK, SWITCH, METAL, TELE = "GRSTNPB", "DOORSTON", "METL2", "SW1OFF", "METL1", "CSTLRCK"
LAVAFALL, EXIT_SIGN = "LAVAFL1", "DOOREXIT"

# E1M1. Sectors by name: loops, floor, ceiling, floor flat, ceiling flat, light, special, tag
SECTORS = {
    "start":   ([[(0, 0), (0, 224), (0, 288), (0, 512), (224, 512), (288, 512), (512, 512), (512, 0), (288, 0), (224, 0)],
                 ], 0, 192, "FLOOR00", "FLAT504", 176, 0, 0),
    "west":    ([[(-528, 0), (-528, 512), (-16, 512), (-16, 288), (-16, 224), (-16, 0)],
                 [(-400, 96), (-272, 96), (-272, 224), (-400, 224)],
                 [(-400, 288), (-272, 288), (-272, 416), (-400, 416)]], 0, 192, "FLOOR03", "FLAT504", 160, 0, 0),
    "crusher": ([[(-400, 96), (-400, 224), (-272, 224), (-272, 96)]], 0, 128, "FLOOR10", "FLAT504", 160, 0, 8),
    "dark":    ([[(-400, 288), (-400, 416), (-272, 416), (-272, 288)]], 0, 192, "FLOOR01", "FLAT504", 64, 9, 9),
    "door3":   ([[(-16, 224), (-16, 288), (0, 288), (0, 224)]], 0, 0, "FLOOR00", "FLAT504", 176, 0, 5),
    "door1":   ([[(224, 512), (224, 528), (288, 528), (288, 512)]], 0, 0, "FLOOR00", "FLAT504", 176, 0, 0),
    "north":   ([[(0, 528), (0, 1040), (512, 1040), (512, 816), (512, 752), (512, 528), (288, 528), (224, 528)],
                 [(192, 848), (320, 848), (320, 976), (192, 976)]], 0, 192, "FLOOR00", "FLAT504", 176, 0, 0),
    "pad":     ([[(192, 848), (192, 976), (320, 976), (320, 848)]], 8, 192, "FLTTELE1", "FLAT504", 224, 0, 0),
    "door2":   ([[(512, 752), (512, 816), (528, 816), (528, 752)]], 0, 0, "FLOOR00", "FLAT504", 176, 0, 0),
    "east":    ([[(528, 528), (528, 752), (528, 816), (528, 1040), (1040, 1040), (1040, 816), (976, 816),
                  (976, 752), (1040, 752), (1040, 528)]], 0, 256, "FLOOR04", "FLAT506", 160, 0, 0),
    "lift":    ([[(976, 752), (976, 816), (1040, 816), (1040, 752)]], 128, 256, "FLOOR16", "FLAT506", 160, 0, 6),
    "ledge":   ([[(1040, 528), (1040, 752), (1040, 816), (1040, 1040), (1296, 1040), (1296, 784), (1296, 720),
                  (1296, 528)]], 128, 256, "FLOOR05", "FLAT506", 192, 0, 7),
}

# Specials by edge (either direction): special, tag, the sector in front,
# a texture for the front side, and optionally extra line flags.
EDGES = {
    # manual doors: back side in the door sector
    ((224, 512), (288, 512)): (1, 0, "start", DOOR),
    ((224, 528), (288, 528)): (1, 0, "north", DOOR),
    ((512, 752), (512, 816)): (31, 0, "north", DOOR),
    ((528, 752), (528, 816)): (31, 0, "east", DOOR),
    # a switch on the start room's south wall opens the west door (tag 5)
    ((224, 0), (288, 0)): (103, 5, "start", SWITCH),
    ((-16, 224), (-16, 288)): (0, 0, "west", DOOR),
    ((0, 224), (0, 288)): (0, 0, "start", DOOR),
    # stepping into the crusher starts it; the dark room lights up
    ((-272, 96), (-272, 224)): (6, 8, "west", None),
    ((-272, 288), (-272, 416)): (13, 9, "west", None),
    # the teleporter pad sends to the ledge (tag 7), which holds the landing
    ((192, 848), (320, 848)): (97, 7, "north", None),
    ((320, 848), (320, 976)): (97, 7, "north", None),
    ((192, 976), (320, 976)): (97, 7, "north", None),
    ((192, 848), (192, 976)): (97, 7, "north", None),
    # using the lift's face lowers it (tag 6): a walk-over line there could
    # never be crossed from below, the lift standing 128 units high
    ((976, 752), (976, 816)): (62, 6, "east", METAL),
    # Heretic's exit switch: Hexen has no such special
    ((1296, 720), (1296, 784)): (11, 0, "ledge", SWITCH),
}

THINGS = [  # x, y, angle, type, options
    (256, 128, 90, 1, 7), (192, 128, 90, 2, 7), (320, 128, 90, 3, 7), (256, 64, 90, 4, 7),
    (96, 96, 45, 11, 7), (416, 96, 135, 11, 7), (96, 416, 315, 11, 7), (-272, 480, 270, 11, 7),
    (16, 256, 0, 50, 7), (496, 256, 180, 50, 7), (16, 784, 0, 50, 7), (256, 784, 0, 28, 7),
    (128, 384, 0, 10, 7), (384, 384, 0, 12, 7), (-100, 100, 0, 85, 7), (800, 900, 0, 81, 7),
    (400, 680, 0, 2001, 7), (1200, 900, 0, 82, 7), (1200, 600, 0, 19, 7),
    (400, 940, 270, 66, 7), (100, 940, 270, 66, 12), (800, 640, 180, 68, 7), (700, 960, 180, 68, 6),
    (-460, 460, 0, 64, 4), (-300, 360, 0, 69, 7), (1240, 980, 180, 15, 7), (-460, 60, 0, 5, 16),
    (1168, 784, 180, 14, 7),
]


# E1M2: a hall with a current pool and a scrolling lava fall; a hidden door
# to a secret room that holds the blue key; a switch that raises four steps
# to a windy platform; the blue door to a vault and its walk-over exit.
SECTORS2 = {
    "hall":     ([[(0, 0), (0, 224), (0, 288), (0, 512), (192, 512), (320, 512), (384, 512), (448, 512),
                   (512, 512), (512, 320), (512, 192), (512, 0)],
                  [(320, 256), (448, 256), (448, 384), (320, 384)]], 0, 160, "FLOOR00", "FLAT504", 176, 0, 0),
    "pool":     ([[(320, 256), (320, 384), (448, 384), (448, 256)]], -8, 160, "FLTWAWA1", "FLAT504", 176, 21, 0),
    "sdoor":    ([[(-16, 224), (-16, 288), (0, 288), (0, 224)]], 0, 0, "FLOOR00", "FLAT504", 176, 0, 0),
    "secret":   ([[(-144, 176), (-144, 336), (-16, 336), (-16, 288), (-16, 224), (-16, 176)]],
                 0, 128, "FLOOR01", "FLAT504", 112, 9, 0),
    "step1":    ([[(192, 512), (192, 576), (320, 576), (320, 512)]], 0, 160, "FLOOR03", "FLAT504", 160, 0, 3),
    "step2":    ([[(192, 576), (192, 640), (320, 640), (320, 576)]], 0, 160, "FLOOR03", "FLAT504", 160, 0, 0),
    "step3":    ([[(192, 640), (192, 704), (320, 704), (320, 640)]], 0, 160, "FLOOR03", "FLAT504", 160, 0, 0),
    "step4":    ([[(192, 704), (192, 768), (320, 768), (320, 704)]], 0, 160, "FLOOR03", "FLAT504", 160, 0, 0),
    "platform": ([[(0, 768), (0, 1024), (512, 1024), (512, 928), (512, 864), (512, 768), (320, 768), (192, 768)]],
                 32, 192, "FLOOR05", "FLAT504", 160, 43, 0),
    "bdoor":    ([[(512, 864), (512, 928), (528, 928), (528, 864)]], 32, 32, "FLOOR05", "FLAT504", 160, 0, 0),
    "vault":    ([[(528, 768), (528, 864), (528, 928), (528, 1024), (784, 1024), (784, 928), (784, 864),
                   (784, 768)]], 32, 192, "FLOOR04", "FLAT506", 160, 0, 0),
    "exitpad":  ([[(784, 864), (784, 928), (848, 928), (848, 864)]], 32, 128, "FLOOR16", "FLAT506", 224, 8, 0),
}

EDGES2 = {
    # a hidden door (drawn as a wall, also on the automap) into the secret room
    ((0, 224), (0, 288)): (1, 0, "hall", WALL, 0x20),
    ((-16, 224), (-16, 288)): (1, 0, "secret", DOOR),
    # the lava fall on the hall's east wall scrolls left
    ((512, 320), (512, 192)): (48, 0, "hall", LAVAFALL),
    # the switch beside the steps builds the stairs from the first step (tag 3)
    ((384, 512), (448, 512)): (7, 3, "hall", SWITCH),
    # each step in front of the next one, as the stair builder walks them
    ((192, 576), (320, 576)): (0, 0, "step1", None),
    ((192, 640), (320, 640)): (0, 0, "step2", None),
    ((192, 704), (320, 704)): (0, 0, "step3", None),
    # the blue key door, from either side
    ((512, 864), (512, 928)): (26, 0, "platform", DOOR),
    ((528, 864), (528, 928)): (26, 0, "vault", DOOR),
    # walking into the exit nook ends the map
    ((784, 864), (784, 928)): (52, 0, "vault", None),
    ((848, 864), (848, 928)): (0, 0, "exitpad", EXIT_SIGN),
}

# Sectors whose floors rise: their edges get lower textures from the start.
RISING2 = {"step1", "step2", "step3", "step4"}

THINGS2 = [  # x, y, angle, type, options
    (256, 96, 90, 1, 7), (192, 96, 90, 2, 7), (320, 96, 90, 3, 7), (256, 48, 90, 4, 7),
    (96, 416, 315, 11, 7), (256, 960, 270, 11, 7), (656, 960, 270, 11, 7),
    (16, 96, 0, 50, 7), (496, 96, 180, 50, 7),
    (-80, 256, 0, 79, 7), (-80, 200, 0, 81, 7), (128, 256, 0, 10, 7),
    (256, 900, 270, 66, 7), (656, 832, 180, 68, 7), (80, 460, 315, 69, 6),
    (720, 1000, 0, 85, 7), (400, 960, 0, 2001, 23),
]

MAPS = [("E1M1", SECTORS, EDGES, THINGS, set()), ("E1M2", SECTORS2, EDGES2, THINGS2, RISING2)]


def build_map(marker, SECTORS, EDGES, THINGS, rising):
    names = list(SECTORS)
    vertices, vindex = [], {}
    def vertex(p):
        if p not in vindex:
            vindex[p] = len(vertices)
            vertices.append(p)
        return vindex[p]
    directed = {}  # (a, b) -> sector index
    for s, name in enumerate(names):
        for loop in SECTORS[name][0]:
            for i, a in enumerate(loop):
                b = loop[(i + 1) % len(loop)]
                assert (a, b) not in directed, (name, a, b)
                directed[(a, b)] = s
    sides, lines, done = [], [], set()
    def side(sector, other, texture):
        s, o = SECTORS[names[sector]], other is not None and SECTORS[names[other]]
        if other is None:
            upper, lower, middle = "-", "-", texture or WALL
        else:
            upper = (texture or WALL) if s[2] > o[2] else "-"
            lower = (texture or WALL) if s[1] < o[1] or {names[sector], names[other]} & rising else "-"
            middle = "-"
        sides.append((0, 0, upper, lower, middle, sector))
        return len(sides) - 1
    for (a, b), s in directed.items():
        key = frozenset((a, b))
        if key in done:
            continue
        done.add(key)
        other = directed.get((b, a))
        special, tag, front, texture, *extra = EDGES.get((a, b)) or EDGES.get((b, a)) or (0, 0, None, None)
        if other is not None and front is not None and names[s] != front:
            a, b, s, other = b, a, other, s  # the named sector stands in front
        # one-sided walls of door sectors are door tracks
        if other is None and SECTORS[names[s]][2] == 0:
            texture = TRACK
        if other is None and names[s] == "pad":
            texture = TELE
        flags = (1 if other is None else 4) | (extra[0] if extra else 0)
        if other is not None and SECTORS[names[other]][2] == 0:
            flags |= 16  # door tracks stay put: upper texture unpegged
        front_side = side(s, other, texture)
        back_side = side(other, s, None) if other is not None else -1
        lines.append((vertex(a), vertex(b), flags, special, tag, front_side, back_side))
    pack = lambda fmt, rows: b"".join(struct.pack(fmt, *r) for r in rows)
    name8 = lambda n: n.encode().ljust(8, b"\0")
    lumps = [
        (marker, b""),
        ("THINGS", pack("<5h", THINGS)),
        ("LINEDEFS", pack("<7h", lines)),
        ("SIDEDEFS", b"".join(struct.pack("<2h8s8s8sh", x, y, name8(u), name8(l), name8(m), s)
                              for x, y, u, l, m, s in sides)),
        ("VERTEXES", pack("<2h", vertices)),
        ("SECTORS", b"".join(struct.pack("<2h8s8s3h", f, c, name8(ff), name8(cf), light, special, tag)
                             for _, f, c, ff, cf, light, special, tag in (SECTORS[n] for n in names))),
    ]
    return lumps


def write_wad(path, lumps):
    data, directory = b"", b""
    for name, content in lumps:
        directory += struct.pack("<ii8s", 12 + len(data), len(content), name.encode().ljust(8, b"\0"))
        data += content
    with open(path, "wb") as f:
        f.write(b"PWAD" + struct.pack("<ii", len(lumps), 12 + len(data)) + data + directory)


def read_wad(path):
    raw = open(path, "rb").read()
    count, offset = struct.unpack_from("<ii", raw, 4)
    lumps = []
    for i in range(count):
        pos, size, name = struct.unpack_from("<ii8s", raw, offset + 16 * i)
        lumps.append((name.rstrip(b"\0").decode(), raw[pos:pos + size]))
    return lumps


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "SAMPLE.WAD")
    with tempfile.TemporaryDirectory() as scratch:
        raw, built = os.path.join(scratch, "raw.wad"), os.path.join(scratch, "built.wad")
        write_wad(raw, [lump for m in MAPS for lump in build_map(*m)])
        subprocess.run(["glbsp", "-q", "-xp", "-normal", raw, "-o", built], check=True,
                       stdout=subprocess.DEVNULL)
        # Heretic engines build GL nodes themselves; keep the classic lumps.
        lumps = [l for l in read_wad(built) if not l[0].startswith("GL_")]
    write_wad(target, lumps)
    print(target, [name for name, _ in lumps])


if __name__ == "__main__":
    main()
