"""Reads what a test asks of a Hexen save (chocolate-doom's src/hexen
sv_save.c): the game file hex6.hxs (SV_SaveGame: map, skill, the player's
health, keys and last message) and the map file hex6MM.hxs (SV_SaveMap:
sector heights, line specials, every thing with its position and the
player's). The engine writes slot 6 first and copies it to the slot asked
for, so a save in any slot leaves both here.

The map file's records have no sizes of their own: reading its world needs
the map's sector and line counts and which lines have a back side, taken
from the PWAD the game played.
"""
import os
import struct

HXS_DESCRIPTION_LENGTH = 24
HXS_VERSION_TEXT = b"HXS Ver 2.37"
HXS_VERSION_TEXT_LENGTH = 16
ASEG_GAME_HEADER, ASEG_MAP_HEADER, ASEG_WORLD, ASEG_POLYOBJS, ASEG_MOBJS, ASEG_THINKERS = range(101, 107)
ASEG_PLAYERS = 108
MAX_PLAYERS = 8
MAX_ACS_WORLD_VARS = 64
ACS_STORE_SIZE = (20 + 1) * 12  # MAX_ACS_STORE + 1 records of map, script, four args

# StreamOut_player_t field offsets from the record's start: mo, playerstate,
# ticcmd (10), class, viewz, viewheight, deltaviewheight, bob, flyheight,
# lookdir, centering, health, armorpoints[4], inventory[33] (8 each),
# readyArtifact, artifactCount, inventorySlotNum, powers[9], keys, ...
PLAYER_HEALTH = 50
PLAYER_KEYS = 382
PLAYER_MESSAGE = 482  # 80 bytes, after pieces, frags[8], weapons, mana and seven counters
MESSAGE_LENGTH = 80

# StreamOut_mobj_t: a fixed record of 176 bytes.
MOBJ_SIZE = 176
MOBJ_X, MOBJ_Y, MOBJ_Z, MOBJ_ANGLE = 12, 16, 20, 32
MOBJ_TYPE = 92
MOBJ_FLAGS = 112
MF_COUNTKILL = 0x400000  # h2def.h: a monster, counted for the kill score
MOBJ_HEALTH = 128
MOBJ_PLAYER = 152  # player number + 1, 0 for no player
MOBJ_TID = 168

SECTOR_RECORD = 16  # floor, ceiling, floorpic, ceilingpic, light, special, tag, seqType (words)
LINE_RECORD = 8     # flags (word), special, five args
SIDE_RECORD = 10    # texture offset, row offset, top, bottom, middle (words)


class SaveError(Exception):
    pass


class Reader:
    def __init__(self, data, name):
        self.data, self.name, self.at = data, name, 0

    def take(self, size):
        if self.at + size > len(self.data):
            raise SaveError("%s ends at byte %d, %d more expected" % (self.name, len(self.data), size))
        chunk = self.data[self.at:self.at + size]
        self.at += size
        return chunk

    def long(self):
        return struct.unpack("<i", self.take(4))[0]

    def byte(self):
        return self.take(1)[0]

    def segment(self, marker):
        got = self.long()
        if got != marker:
            raise SaveError("%s: segment %d expected at byte %d, found %d" % (self.name, marker, self.at - 4, got))


def map_shape(pwad_lumps, map_number):
    """Sector count and, per line, whether it has a back side: from the
    Hexen-format map's SECTORS and LINEDEFS (16-byte lines, back side at 14)."""
    if "MAP%02d" % map_number not in [name for name, _ in pwad_lumps]:
        raise SaveError("the PWAD holds no MAP%02d" % map_number)
    lumps = map_lumps(pwad_lumps, map_number)
    sectors = len(lumps["SECTORS"]) // 26
    lines = lumps["LINEDEFS"]
    two_sided = [struct.unpack_from("<H", lines, i + 14)[0] != 0xFFFF for i in range(0, len(lines) - 15, 16)]
    return sectors, two_sided


def read_game(path):
    """hex6.hxs: map number, skill and the first player's record."""
    with open(path, "rb") as f:
        r = Reader(f.read(), os.path.basename(path))
    description = r.take(HXS_DESCRIPTION_LENGTH).split(b"\0")[0].decode("latin-1")
    if r.take(HXS_VERSION_TEXT_LENGTH).split(b"\0")[0] != HXS_VERSION_TEXT:
        raise SaveError("%s is not a Hexen save of version %s" % (path, HXS_VERSION_TEXT.decode()))
    r.segment(ASEG_GAME_HEADER)
    game = {"description": description, "map": r.byte(), "skill": r.byte()}
    r.take(4 * MAX_ACS_WORLD_VARS + ACS_STORE_SIZE)
    r.segment(ASEG_PLAYERS)
    present = [r.byte() for _ in range(MAX_PLAYERS)]
    if not present[0]:
        raise SaveError("%s has no first player" % path)
    game["class"] = r.byte()
    player = r.take(PLAYER_MESSAGE + MESSAGE_LENGTH)
    game["health"] = struct.unpack_from("<i", player, PLAYER_HEALTH)[0]
    game["keys"] = struct.unpack_from("<i", player, PLAYER_KEYS)[0]
    game["message"] = player[PLAYER_MESSAGE:].split(b"\0")[0].decode("latin-1")
    return game


def read_map(path, sectors, two_sided):
    """hex6MM.hxs: sector heights and specials, line specials and args,
    every thing (type, position, tid, player)."""
    with open(path, "rb") as f:
        r = Reader(f.read(), os.path.basename(path))
    r.segment(ASEG_MAP_HEADER)
    result = {"leveltime": r.long(), "sectors": [], "lines": [], "things": []}
    r.segment(ASEG_WORLD)
    for _ in range(sectors):
        floor, ceiling, _, _, light, special, tag, _ = struct.unpack("<8h", r.take(SECTOR_RECORD))
        result["sectors"].append({"floor": floor, "ceiling": ceiling, "light": light, "special": special,
                                  "tag": tag})
    for back in two_sided:
        flags, special, *args = struct.unpack("<H6B", r.take(LINE_RECORD))
        sides = [struct.unpack("<5h", r.take(SIDE_RECORD)) for _ in range(2 if back else 1)]
        result["lines"].append({"flags": flags, "special": special, "args": args,
                                "offsets": [(s[0], s[1]) for s in sides]})
    r.segment(ASEG_POLYOBJS)
    r.take(16 * r.long())
    r.segment(ASEG_MOBJS)
    for _ in range(r.long()):
        mobj = r.take(MOBJ_SIZE)
        x, y, z = (v / 65536 for v in struct.unpack_from("<3i", mobj, MOBJ_X))
        thing = {"x": x, "y": y, "z": z, "angle": struct.unpack_from("<I", mobj, MOBJ_ANGLE)[0] * 360 / 2 ** 32,
                 "type": struct.unpack_from("<i", mobj, MOBJ_TYPE)[0],
                 "health": struct.unpack_from("<i", mobj, MOBJ_HEALTH)[0],
                 "monster": bool(struct.unpack_from("<i", mobj, MOBJ_FLAGS)[0] & MF_COUNTKILL),
                 "player": struct.unpack_from("<i", mobj, MOBJ_PLAYER)[0],
                 "tid": struct.unpack_from("<h", mobj, MOBJ_TID)[0]}
        result["things"].append(thing)
    # The mobjs end where the thinkers begin: a check that every record was read at its size.
    r.segment(ASEG_THINKERS)
    players = [t for t in result["things"] if t["player"] == 1]
    result["player"] = players[0] if players else None
    return result


def read(save_dir, pwad_lumps, slot=6):
    """The game and its current map as the save in the slot holds them
    (slot 6, the base, holds the last save of any slot)."""
    game = read_game(os.path.join(save_dir, "hex%d.hxs" % slot))
    sectors, two_sided = map_shape(pwad_lumps, game["map"])
    game.update(read_map(os.path.join(save_dir, "hex%d%02d.hxs" % (slot, game["map"])), sectors, two_sided))
    return game


MAP_LUMPS = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
             "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"}


def map_lumps(pwad_lumps, map_number):
    """The lumps of a map by name: those after its marker, up to the first
    that belongs to no map."""
    names = [name for name, _ in pwad_lumps]
    lumps = {}
    for name, data in pwad_lumps[names.index("MAP%02d" % map_number) + 1:]:
        if name not in MAP_LUMPS or name in lumps:
            break
        lumps[name] = data
    return lumps


def sector_at(pwad_lumps, map_number, x, y):
    """The index of the sector holding the point, found as the engine finds
    it: down the BSP tree to a subsector, then its first seg's side
    (r_main.c R_PointInSubsector, R_PointOnSide)."""
    lumps = map_lumps(pwad_lumps, map_number)
    nodes, subsectors, segs = lumps["NODES"], lumps["SSECTORS"], lumps["SEGS"]
    lines, sides = lumps["LINEDEFS"], lumps["SIDEDEFS"]
    child = len(nodes) // 28 - 1
    while not child & 0x8000:
        nx, ny, dx, dy = struct.unpack_from("<4h", nodes, 28 * child)
        left = (y - ny) * dx - (x - nx) * dy >= 0
        child = struct.unpack_from("<2H", nodes, 28 * child + 24)[1 if left else 0]
    first_seg = struct.unpack_from("<HH", subsectors, 4 * (child & 0x7FFF))[1]
    line, side = struct.unpack_from("<HH", segs, 12 * first_seg + 6)
    sidedef = struct.unpack_from("<H", lines, 16 * line + 12 + 2 * side)[0]
    return struct.unpack_from("<H", sides, 30 * sidedef + 28)[0]


def line_between(pwad_lumps, map_number, a, b):
    """The index of the line joining two vertexes, either way round."""
    lumps = map_lumps(pwad_lumps, map_number)
    vertexes, lines = lumps["VERTEXES"], lumps["LINEDEFS"]
    points = [struct.unpack_from("<hh", vertexes, i) for i in range(0, len(vertexes) - 3, 4)]
    for i in range(len(lines) // 16):
        v1, v2 = struct.unpack_from("<HH", lines, 16 * i)
        if {points[v1], points[v2]} == {tuple(a), tuple(b)}:
            return i
    raise SaveError("no line from %s to %s in MAP%02d" % (a, b, map_number))
