#!/usr/bin/python3
"""The engine tests' own tools without the engine: the test IWAD, the demo
writer, the save reader and the classification of the engine's output."""
import os
import struct
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import hexen_demo  # noqa: E402
import hexen_engine  # noqa: E402
import hexen_play  # noqa: E402
import hexen_save  # noqa: E402
import test_iwad  # noqa: E402

TABLE = os.path.join(ROOT, "data", "HEXEN.CS")


def fixture_pwad(folder):
    """A PWAD whose one map names a wall texture and a flat the table does not."""
    side = struct.pack("<hh8s8s8sH", 0, 0, b"ODDWALL", b"-", b"STARTAN", 0)
    sector = struct.pack("<hh8s8shhh", 0, 128, b"ODDFLAT", b"F_SKY", 160, 0, 0)
    path = os.path.join(folder, "FIXTURE.WAD")
    hexen_play.write_pwad(path, [("MAP01", b""), ("THINGS", b""), ("LINEDEFS", b""), ("SIDEDEFS", side),
                                 ("VERTEXES", b""), ("SEGS", b""), ("SSECTORS", b""), ("NODES", b""),
                                 ("SECTORS", sector), ("REJECT", b""), ("BLOCKMAP", b""), ("BEHAVIOR", b"ACS\0")])
    return path


@unittest.skipUnless(any(os.path.isfile(p) for p in test_iwad.FREEDOOM), "freedoom is not installed")
class TestIwad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.path = os.path.join(cls.folder.name, "HEXEN.WAD")
        test_iwad.write_wad(cls.path, test_iwad.build(TABLE, [fixture_pwad(cls.folder.name)], 60))
        cls.lumps = test_iwad.read_wad(cls.path)
        cls.names = [name for name, _ in cls.lumps]

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def between(self, start, end):
        return self.names[self.names.index(start) + 1:self.names.index(end)]

    def test_an_iwad_of_28_palettes_and_no_other_game_marker(self):
        with open(self.path, "rb") as f:
            self.assertEqual(f.read(4), b"IWAD")
        self.assertEqual(len(dict(self.lumps)["PLAYPAL"]), 28 * 768)
        for marker in ("POSSA1", "IMPXA1", "AGRDA1"):  # w_main.c W_CheckCorrectIWAD
            self.assertNotIn(marker, self.names)
        self.assertIn("SKY1", self.names)  # else the four-map demo version
        self.assertIn("CLUS1MSG", self.names)

    def test_every_sprite_has_every_frame_up_to_its_last(self):
        sprites = set(self.between("S_START", "S_END"))
        for entry in test_iwad.SPRITES:
            for frame in range(ord(entry[4]) - ord("A") + 1):
                self.assertIn("%s%s0" % (entry[:4], chr(ord("A") + frame)), sprites)

    def test_textures_and_flats_of_the_table_the_maps_and_the_engine(self):
        texture1 = dict(self.lumps)["TEXTURE1"]
        count = struct.unpack_from("<i", texture1)[0]
        textures = set()
        for i in range(count):
            offset = struct.unpack_from("<i", texture1, 4 + 4 * i)[0]
            textures.add(texture1[offset:offset + 8].rstrip(b"\0").decode())
        table_textures, table_flats = test_iwad.table_names(TABLE)
        self.assertLessEqual(table_textures | {"ODDWALL", "STARTAN", "SKY1", "SW_1_UP", "PUZZLE12"}, textures)
        self.assertNotIn("-", textures)
        flats = set(self.between("F_START", "F_END"))
        self.assertLessEqual(table_flats | {"ODDFLAT", "F_SKY"}, flats)

    def test_runs_found_by_their_first_name(self):
        for first, count in (("CHAIN", 3), ("LIFEGEM", 24), ("FONTA_S", 60), ("TRANTBL0", 21), ("IN0", 10)):
            start = self.names.index(first)
            self.assertEqual(len(self.names[start:start + count]), count)
        self.assertEqual(self.names[self.names.index("FONTB_S") + 16], "FONTB16")

    def test_equal_lumps_are_stored_once(self):
        total = sum(len(data) for _, data in self.lumps)
        self.assertLess(os.path.getsize(self.path), total // 2)
        self.assertLess(os.path.getsize(self.path), 1024 * 1024)


class TestDemo(unittest.TestCase):
    def test_header_tics_and_end(self):
        demo = hexen_demo.Demo(3, 0, 0, 90, skill=4, player_class=hexen_demo.MAGE, monsters=False)
        data = demo.wait(2).data()
        self.assertEqual(data[:5], bytes([4, 1, 3, 0x01 | 0x10 | 0x02, 2]))
        self.assertEqual(data[5:19], bytes(14))
        self.assertEqual(data[19:], bytes(14) + b"\x80")

    def test_turns_to_an_exact_angle(self):
        demo = hexen_demo.Demo(1, 0, 0, 90).face(0).face(225)
        self.assertEqual(demo.tics[0], hexen_demo.tic(turn=-0x4000))
        self.assertEqual(demo.tics[1], hexen_demo.tic(turn=-0x6000))
        self.assertEqual(demo.angle, 0xA0000000)

    def test_use_and_save_buttons(self):
        demo = hexen_demo.Demo(1, 0, 0, 0).use().save(3)
        self.assertEqual(demo.tics[0][4], hexen_demo.BT_USE)
        self.assertEqual(demo.tics[2][4], 0x80 | 2 | 3 << 2)

    def test_walks_to_a_point_and_stops_there(self):
        for x, y in ((300, 40), (-500, -10), (0, 1000), (3, 4)):
            demo = hexen_demo.Demo(1, 0, 0, 0).walk_to(x, y)
            px, py = demo.position()
            self.assertLess(abs(px - x) + abs(py - y), 2, (x, y, px, py))
            self.assertEqual((demo.momx, demo.momy), (0, 0))

    def test_running_follows_the_engine_momentum(self):
        # A tic of forwardmove 50 from rest: thrust 50 * 2048 moves the
        # player 1.5625 units, then friction leaves 0xe800 / 0x10000 of it.
        demo = hexen_demo.Demo(1, 0, 0, 0).forward(1)
        self.assertEqual(demo.x, 50 * 2048)
        self.assertEqual(demo.momx, 50 * 2048 * 0xE800 // 0x10000)


def save_files(folder, sectors, lines, things, message=b"YOU NEED THE STEEL KEY\n"):
    """A save as sv_save.c writes it, with the fields the reader reads set."""
    game = b"SAVE GAME".ljust(24, b"\0") + b"HXS Ver 2.37".ljust(16, b"\0") + struct.pack("<i", 101)
    game += bytes([2, 3]) + bytes(4 * 64 + 21 * 12) + struct.pack("<i", 108) + bytes([1] + [0] * 7) + bytes([1])
    player = bytearray(hexen_save.PLAYER_MESSAGE + 80 + 40)
    struct.pack_into("<i", player, hexen_save.PLAYER_HEALTH, 73)
    struct.pack_into("<i", player, hexen_save.PLAYER_KEYS, 0x11)
    player[hexen_save.PLAYER_MESSAGE:hexen_save.PLAYER_MESSAGE + len(message)] = message
    with open(os.path.join(folder, "hex6.hxs"), "wb") as f:
        f.write(game + bytes(player) + struct.pack("<i", 110))
    world = struct.pack("<ii", 102, 250) + struct.pack("<i", 103)
    for floor, ceiling in sectors:
        world += struct.pack("<8h", floor, ceiling, 1, 2, 160, 0, 0, 0)
    for special, back, offset in lines:
        world += struct.pack("<H6B", 0, special, 1, 2, 3, 4, 5) + struct.pack("<5h", offset, 0, 0, 0, 0)
        if back:
            world += struct.pack("<5h", -offset, 0, 0, 0, 0)
    world += struct.pack("<ii", 104, 1) + bytes(16) + struct.pack("<ii", 105, len(things))
    for x, y, player_number in things:
        mobj = bytearray(hexen_save.MOBJ_SIZE)
        struct.pack_into("<iii", mobj, hexen_save.MOBJ_X, x * 65536, y * 65536, 8 * 65536)
        struct.pack_into("<i", mobj, hexen_save.MOBJ_PLAYER, player_number)
        world += bytes(mobj)
    with open(os.path.join(folder, "hex602.hxs"), "wb") as f:
        f.write(world + struct.pack("<i", 106))


class TestSave(unittest.TestCase):
    def test_reads_the_game_and_its_map(self):
        with tempfile.TemporaryDirectory() as folder:
            save_files(folder, [(0, 128), (-8, 64)], [(12, True, 5), (0, False, 7)], [(10, 20, 0), (-30, 40, 1)])
            game = hexen_save.read_game(os.path.join(folder, "hex6.hxs"))
            self.assertEqual((game["map"], game["skill"], game["health"], game["keys"]), (2, 3, 73, 0x11))
            self.assertEqual(game["message"], "YOU NEED THE STEEL KEY\n")
            world = hexen_save.read_map(os.path.join(folder, "hex602.hxs"), 2, [True, False])
            self.assertEqual([(s["floor"], s["ceiling"]) for s in world["sectors"]], [(0, 128), (-8, 64)])
            self.assertEqual([(line["special"], line["offsets"]) for line in world["lines"]],
                             [(12, [(5, 0), (-5, 0)]), (0, [(7, 0)])])
            self.assertEqual((world["player"]["x"], world["player"]["y"], world["player"]["z"]), (-30, 40, 8))
            self.assertEqual(world["leveltime"], 250)

    def test_a_wrong_shape_is_an_error_not_a_guess(self):
        with tempfile.TemporaryDirectory() as folder:
            save_files(folder, [(0, 128)], [(12, True, 5)], [])
            # One sector more than the save holds: the next segment is misplaced.
            with self.assertRaisesRegex(hexen_save.SaveError, "segment|ends"):
                hexen_save.read_map(os.path.join(folder, "hex602.hxs"), 2, [True])
            with open(os.path.join(folder, "hex6.hxs"), "r+b") as f:
                f.seek(24)
                f.write(b"HXS Ver 9.99")
            with self.assertRaisesRegex(hexen_save.SaveError, "not a Hexen save"):
                hexen_save.read_game(os.path.join(folder, "hex6.hxs"))


class TestSkip(unittest.TestCase):
    def test_a_missing_engine_or_display_is_named(self):
        from unittest import mock
        with mock.patch("shutil.which", return_value=None), mock.patch("os.access", return_value=False):
            self.assertEqual(hexen_engine.missing_programs()[:2], ["chocolate-hexen", "xvfb-run"])
        with mock.patch("shutil.which", side_effect=lambda name: "/usr/bin/" + name):
            self.assertNotIn("chocolate-hexen", hexen_engine.missing_programs())


class TestClassify(unittest.TestCase):
    CASES = [
        # exit, timed out, stderr, kind, detail
        (255, False, ["timed 350 gametics in 50 realtics (245.0 fps)", ""], hexen_engine.PLAYED,
         "timed 350 gametics in 50 realtics (245.0 fps)"),
        (255, False, ["ALSA lib pcm.c: cannot open", "timed 35 gametics in 3 realtics"], hexen_engine.PLAYED,
         "timed 35 gametics in 3 realtics"),
        (255, False, ["R_FindPlane: no more visplanes"], hexen_engine.LIMIT, "R_FindPlane: no more visplanes"),
        (255, False, ["R_DrawPlanes: drawsegs overflow (257)"], hexen_engine.LIMIT,
         "R_DrawPlanes: drawsegs overflow (257)"),
        (255, False, ["P_CreateTIDList: MAX_TID_COUNT (200) exceeded."], hexen_engine.LIMIT,
         "P_CreateTIDList: MAX_TID_COUNT (200) exceeded."),
        (255, False, ["P_SpawnMapThing: Unknown type 4242 at (256, 64)"], hexen_engine.FAILED,
         "engine said: P_SpawnMapThing: Unknown type 4242 at (256, 64)"),
        (255, False, ["W_GetNumForName: SW_1_UP not found!"], hexen_engine.FAILED,
         "engine said: W_GetNumForName: SW_1_UP not found!"),
        (139, False, [], hexen_engine.FAILED, "the engine was killed by signal 11"),
        (-11, False, [], hexen_engine.FAILED, "the engine was killed by signal 11"),
        (1, False, [], hexen_engine.FAILED, "the engine exited with 1 and said nothing"),
        (None, True, [], hexen_engine.FAILED, "the engine did not finish in time"),
    ]

    def test_engine_outputs(self):
        for returncode, timed_out, err, kind, detail in self.CASES:
            outcome = hexen_engine.classify(returncode, timed_out, [], err)
            self.assertEqual((outcome.kind, outcome.detail), (kind, detail), err)

    def test_a_limit_is_reported_by_name_and_map_and_is_no_failure(self):
        outcome = hexen_engine.classify(255, False, [], ["R_FindPlane: no more visplanes"])
        line, failed = hexen_play.report("MAP07 of FINISHED.WAD", outcome, 350)
        self.assertFalse(failed)
        self.assertTrue(line.startswith('MAP07 of FINISHED.WAD stopped at vanilla Hexen\'s limit '
                                        '"R_FindPlane: no more visplanes"'), line)


if __name__ == "__main__":
    unittest.main()
