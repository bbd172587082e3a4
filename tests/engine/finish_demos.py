#!/usr/bin/python3
"""What kolvard-finish's MAPINFO and scripts do in chocolate-hexen, on a
Heretic PWAD built here (E1M2, E1M3 and an E1M8, nodes from glbsp):

- lights: a sector of each of Heretic's light specials (1 flicker, 2 and 3
  strobes, 8 glow, 12 and 13 synchronised strobes), each brighter than the
  room around it, saved at 36 tics of six idle demos: in the finished map
  each sector's level changes, and takes only the levels Heretic's light
  takes between its own level and the room's (H/p_lights.c
  P_SpawnLightFlash, P_SpawnStrobeFlash, P_SpawnGlowingLight); in the
  unfinished conversion each level stays where the map put it;
- timed doors: an open door of sector special 10 closes after 30 s
  (H/p_spec.c P_SpawnDoorCloseIn30: 35 * 30 tics) and a shut door of 14
  rises after 5 minutes (P_SpawnDoorRaiseIn5Mins: 35 * 60 * 5 tics), each
  setting off within a few tics of Heretic's, as the height of the moving
  door tells; the unfinished doors never move;
- crusher: Heretic's fast crusher (6) comes down at its 2 units a tic and
  rises again (at Hexen's half speed, which kolvard-finish lists);
- clusters: the player takes the yellow key and crosses the exit line to
  the next map: in the finished PWAD the key is gone there (a cluster
  per map: X/g_game.c G_PlayerExitMap takes keys only when the cluster
  changes); the same PWAD without its MAPINFO plays with the test IWAD's,
  whose one cluster keeps the key, as Hexen's hubs do; the unfinished
  conversion has no exit and stays where it was;
- warptrans, names: the maps are E1M2 and E1M3 (MAP02 and MAP03), so the
  finished MAPINFO numbers MAP02 warp 1: `-warp 1` picks MAP02, as New
  Game does (X/h2_main.c WarpCheck and X/g_game.c G_StartNewGame both ask
  P_TranslateMap(1)), and the engine names it by Heretic's name (the "Warp
  to Map" line of D_DoomMain); the unfinished conversion plays with the
  test IWAD's MAPINFO, whose warp 1 is MAP01;
- boss floor: an E1M8 of its own, where the player walks onto a teleport
  whose landing the Iron Lich stands on, in a room of its own: the player
  kills it there (X/p_map.c PIT_StompThing), and in the finished map the
  floor tagged 666 lowers to its neighbour's, as Heretic's A_BossDeath
  lowers it (H/p_enemy.c: E1M8's boss is the Iron Lich, the floor goes
  to the highest floor around it); unfinished it stays up.

    finish_demos.py --kolvard K --finish F --table HEXEN.CS [SCENARIO ...]

Exit 0 when every scenario came out as expected, 1 when one did not, 77
when chocolate-hexen, xvfb-run, freedoom or glbsp is missing.
"""
import argparse
import concurrent.futures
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
import hexen_save  # noqa: E402
import sample_demos  # noqa: E402

ROOM_LIGHT, BRIGHT = 128, 224
# x of each light sector, a 64-unit box in the room's east half, by Heretic special
LIGHTS = {1: 448, 2: 544, 3: 640, 8: 736, 12: 832, 13: 928}
LIGHT_Y = (96, 160)
# Tics of the idle demos' saves, six to a demo, 7 tics apart from when the
# script has started the lights (a second after the map starts): 36 saves
# 7 apart meet every tic of a fast strobe's 20-tic round and all but four
# of a slow one's 40, so the 5 bright tics are seen, and Hexen's flicker, dark 1 to 8 tics at a time
# (X/p_lights.c T_Light), is looked at often.
LIGHT_SAVES = [[41 + 7 * (6 * demo + i) for i in range(6)] for demo in range(6)]
# Heretic's glow steps 8 a tic and turns a step short of either end (H/p_lights.c T_Glow).
GLOW_STEP = 8
DOOR10, DOOR14 = (448, 400), (640, 400)  # a corner of each timed door's box
DOOR_CEILING = 128                       # the open door's ceiling; the room's is 192
CLOSE_IN_30, RAISE_IN_5_MINUTES = 35 * 30, 35 * 60 * 5
# A crusher box, and the strip whose south edge starts it (Heretic's 6,
# the fast crusher, W1): the player walks north over it.
CRUSHER, CRUSHER_TAG = (800, 400), 20
CRUSHER_LINE = (64, 592)
START = (128, 128, 90)
KEY = (128, 320)
EXIT_Y = 768  # the exit line across the nook north of the start
# The fixture's maps: E1M2, then E1M3, where the exit leads.
FIRST, NEXT = 2, 3
FIRST_NAME = "E1M2:  THE DUNGEONS"  # Heretic's name for the slot (H/am_map.c LevelNames)


def box(x, y, size):
    return [(x, y), (x, y + size), (x + size, y + size), (x + size, y)]


def fixture():
    """E1M2: a room with the light sectors and the timed doors as boxes in
    its floor, the key ahead of the start and a walk-over exit (52) into a
    nook; E1M3: a room to arrive in."""
    sectors, holes = {}, []
    for special, x in LIGHTS.items():
        loop = box(x, LIGHT_Y[0], LIGHT_Y[1] - LIGHT_Y[0])
        holes.append(list(reversed(loop)))
        sectors["light%d" % special] = ([loop], 0, 192, "FLOOR00", "FLAT504", BRIGHT, special, 0)
    for name, (x, y), ceiling, special, tag in (("door10", DOOR10, DOOR_CEILING, 10, 0),
                                                ("door14", DOOR14, 0, 14, 0), ("crusher", CRUSHER, 192, 0, CRUSHER_TAG),
                                                ("strip", CRUSHER_LINE, 192, 0, 0)):
        loop = box(x, y, 64) if name != "strip" else [(x, y), (x, y + 16), (x + 128, y + 16), (x + 128, y)]
        holes.append(list(reversed(loop)))
        sectors[name] = ([loop], 0, ceiling, "FLOOR00", "FLAT504", ROOM_LIGHT, special, tag)
    outer = [(0, 0), (0, EXIT_Y), (96, EXIT_Y), (160, EXIT_Y), (1024, EXIT_Y), (1024, 0)]
    sectors = dict({"room": ([outer] + holes, 0, 192, "FLOOR00", "FLAT504", ROOM_LIGHT, 0, 0),
                    "nook": ([[(96, EXIT_Y), (96, EXIT_Y + 64), (160, EXIT_Y + 64), (160, EXIT_Y)]],
                             0, 192, "FLOOR00", "FLAT504", ROOM_LIGHT, 0, 0)}, **sectors)
    edges = {((96, EXIT_Y), (160, EXIT_Y)): (52, 0, "room", None),
             (CRUSHER_LINE, (CRUSHER_LINE[0] + 128, CRUSHER_LINE[1])): (6, CRUSHER_TAG, "room", None)}
    things = [START[:2] + (START[2], 1, 7), KEY + (0, 80, 7)]  # 80: Heretic's yellow key
    second = {"room": ([[(0, 0), (0, 256), (256, 256), (256, 0)]], 0, 192, "FLOOR00", "FLAT504", 160, 0, 0)}
    return (build_sample.build_map("E1M%d" % FIRST, sectors, edges, things, set())
            + build_sample.build_map("E1M%d" % NEXT, second, {}, [(128, 128, 90, 1, 7)], set()))


BOSS_START = (128, 128, 0)
PAD = (256, 96)                     # the teleport pad's south-west corner, 64 square
BOSS_SPOT = (1152, 128)             # the landing and the boss upon it
BOSS_FLOOR = (384, 384)             # the corner of the floor tagged 666, 64 square
BOSS_FLOOR_HEIGHT = 64


def boss_map():
    """E1M8: a start room with a teleport pad (97, tag 1) and a raised floor
    tagged 666; apart from it a closed room with the landing (14), the Iron
    Lich (6) on it."""
    pad, floor = box(PAD[0], PAD[1], 64), box(BOSS_FLOOR[0], BOSS_FLOOR[1], 64)
    sectors = {
        "room": ([[(0, 0), (0, 512), (512, 512), (512, 0)], list(reversed(pad)), list(reversed(floor))],
                 0, 192, "FLOOR00", "FLAT504", 160, 0, 0),
        "pad": ([pad], 8, 192, "FLTTELE1", "FLAT504", 224, 0, 0),
        "raised": ([floor], BOSS_FLOOR_HEIGHT, 192, "FLOOR00", "FLAT504", 160, 0, 666),
        "lair": ([[(1024, 0), (1024, 256), (1280, 256), (1280, 0)]], 0, 192, "FLOOR00", "FLAT504", 160, 0, 1),
    }
    edges = {(pad[i], pad[(i + 1) % 4]): (97, 1, "room", None) for i in range(4)}
    things = [BOSS_START[:2] + (BOSS_START[2], 1, 7), BOSS_SPOT + (180, 14, 7), BOSS_SPOT + (180, 6, 7)]
    return build_sample.build_map("E1M8", sectors, edges, things, set())


def build_source(scratch):
    raw, built = os.path.join(scratch, "raw.wad"), os.path.join(scratch, "built.wad")
    build_sample.write_wad(raw, fixture() + boss_map())
    subprocess.run(["glbsp", "-q", "-xp", "-normal", raw, "-o", built], check=True, stdout=subprocess.DEVNULL)
    source = os.path.join(scratch, "FIXTURE.WAD")
    build_sample.write_wad(source, [lump for lump in build_sample.read_wad(built) if not lump[0].startswith("GL_")])
    return source


def idle(tics, saves):
    """A demo that stands still and saves at the given tics (slot by order)."""
    demo = hexen_demo.Demo(FIRST, *START, monsters=False)
    for slot, at in enumerate(saves):
        demo.wait(at - len(demo.tics)).save(slot)
    return demo.wait(max(0, tics - len(demo.tics)))


def heretic_levels(special, levels):
    """Whether the levels seen are those Heretic's light takes between the
    sector's level and the room's, its darkest neighbour (H/p_lights.c):
    the flicker and the strobes each of the two, the glow a step inside
    them on the 8-unit steps; each light seen to change."""
    if special == 8:
        allowed = set(range(ROOM_LIGHT + GLOW_STEP, BRIGHT, GLOW_STEP))
        return set(levels) <= allowed and len(set(levels)) > 2
    return set(levels) == {ROOM_LIGHT, BRIGHT}


def lights(pwad, kind):
    demos = [idle(tics[-1] + 2, tics) for tics in LIGHT_SAVES]
    sectors = {special: hexen_save.sector_at(pwad, FIRST, x + 32, sum(LIGHT_Y) // 2) for special, x in LIGHTS.items()}

    def check(runs):
        levels = {special: [saves[slot]["sectors"][s]["light"] for saves in runs for slot in sorted(saves)]
                  for special, s in sectors.items()}
        state = "; ".join("%d: %s" % (special, " ".join(map(str, levels[special]))) for special in sorted(levels))
        if kind == "finished":
            good = all(heretic_levels(special, v) for special, v in levels.items())
        else:
            good = all(set(v) == {BRIGHT} for v in levels.values())
        return good, "light levels at tics %s by special: %s" % (sum(LIGHT_SAVES, []), state)
    return demos, check


# Saved before each timer runs out, while its door moves and after: the
# moving door's height tells when it set off, which must be Heretic's tic
# within a few (a script's start may take a tic or two). Both doors move
# 2 units a tic (H/p_doors.c VDOORSPEED): 64 tics to close, 94 to open.
DOOR_SAVES = [CLOSE_IN_30 - 100, CLOSE_IN_30 + 30, CLOSE_IN_30 + 200,
              RAISE_IN_5_MINUTES - 100, RAISE_IN_5_MINUTES + 30, RAISE_IN_5_MINUTES + 200]
DOOR_TOP = 192 - 4  # the raised door stops 4 below the room's ceiling (H/p_doors.c P_SpawnDoorRaiseIn5Mins)
DOOR_START_MARGIN = 5


def timed_doors(pwad, kind):
    demo = idle(DOOR_SAVES[-1] + 2, DOOR_SAVES)
    door10, door14 = (hexen_save.sector_at(pwad, FIRST, x + 32, y + 32) for x, y in (DOOR10, DOOR14))

    def check(saves):
        ceilings10 = [saves[slot]["sectors"][door10]["ceiling"] for slot in range(6)]
        ceilings14 = [saves[slot]["sectors"][door14]["ceiling"] for slot in range(6)]
        tics = [saves[slot]["leveltime"] for slot in range(6)]
        closing = tics[1] - (DOOR_CEILING - ceilings10[1]) / 2
        rising = tics[4] - ceilings14[4] / 2
        state = "door 10's ceiling at tics %s: %s (closing from tic %.0f), door 14's: %s (rising from tic %.0f)" % (
            tics, ceilings10, closing, ceilings14, rising)
        if kind == "finished":
            good = (ceilings10[0] == DOOR_CEILING and 0 < ceilings10[1] < DOOR_CEILING and ceilings10[2:] == [0] * 4
                    and abs(closing - CLOSE_IN_30) <= DOOR_START_MARGIN
                    and ceilings14[:4] == [0] * 4 and 0 < ceilings14[4] < DOOR_TOP and ceilings14[5] == DOOR_TOP
                    and abs(rising - RAISE_IN_5_MINUTES) <= DOOR_START_MARGIN)
        else:
            good = ceilings10 == [DOOR_CEILING] * 6 and ceilings14 == [0] * 6
        return good, state
    return [demo], lambda runs: check(runs[0])


def crusher(pwad, kind):
    """The fast crusher started by walking over its line, saved twice as
    it comes down and twice as it goes up again: Heretic's moves 2 units a
    tic down to 8 above the floor and up as fast (H/p_ceilng.c
    EV_DoCeiling fastCrushAndRaise, T_MoveCeiling); Hexen's crusher rises
    at half its speed (X/p_ceilng.c T_MoveCeiling), which kolvard-finish
    lists as what Hexen cannot do, so only the way down and that it rises
    again are asked."""
    demo = hexen_demo.Demo(FIRST, *START, monsters=False)
    demo.walk_to(START[0], CRUSHER_LINE[1] + 48).wait(10).save(0).wait(20).save(1).wait(110).save(2).wait(20).save(3)
    sector = hexen_save.sector_at(pwad, FIRST, CRUSHER[0] + 32, CRUSHER[1] + 32)

    def check(saves):
        ceilings = [saves[slot]["sectors"][sector]["ceiling"] for slot in range(4)]
        tics = [saves[slot]["leveltime"] for slot in range(4)]
        down = (ceilings[0] - ceilings[1]) / (tics[1] - tics[0])
        up = (ceilings[3] - ceilings[2]) / (tics[3] - tics[2])
        state = "the crusher's ceiling %s at tics %s: down %.2f units a tic, up %.2f" % (ceilings, tics, down, up)
        return (down == 2 and up > 0) if kind == "finished" else down != 2, state
    return [demo], lambda runs: check(runs[0])


def key_to_next_map(pwad, kind):
    demo = hexen_demo.Demo(FIRST, *START, monsters=False)
    demo.walk_to(KEY[0], KEY[1] + 80).save(0).walk_to(128, EXIT_Y + 40).wait(40).save(1)

    def check(saves):
        first, after = saves[0], saves[1]
        state = "keys %#x on MAP%02d, then keys %#x on MAP%02d" % (first["keys"], first["map"], after["keys"],
                                                                  after["map"])
        if not first["keys"] or first["map"] != FIRST:
            return None, "the key was not taken: " + state
        if kind == "finished":
            good = after["map"] == NEXT and after["keys"] == 0
        elif kind == "without MAPINFO":
            good = after["map"] == NEXT and after["keys"] == first["keys"]
        else:
            good = after["map"] == FIRST
        return good, state
    return [demo], lambda runs: check(runs[0])


def boss_floor(pwad, kind):
    demo = hexen_demo.Demo(8, *BOSS_START)
    # Run east until the pad's west line is crossed (the teleport kills the
    # boss there and then), then saved 10 and 30 tics on and when the floor is down.
    while demo.position()[0] < PAD[0]:
        demo.forward(1)
    demo.at(*BOSS_SPOT).wait(10).save(0).wait(20).save(1).wait(100).save(2)
    raised = hexen_save.sector_at(pwad, 8, BOSS_FLOOR[0] + 32, BOSS_FLOOR[1] + 32)

    def check(runs):
        saves = runs[0]
        game = saves[2]
        monsters = [t for t in game["things"] if t["monster"]]
        floors = [saves[slot]["sectors"][raised]["floor"] for slot in range(3)]
        tics = [saves[slot]["leveltime"] for slot in range(3)]
        speed = (floors[0] - floors[1]) / (tics[1] - tics[0])
        state = "the floor tagged 666 at %s at tics %s (%.2f units a tic), monsters' health %s, " \
            "the player at (%.0f, %.0f)" % (floors, tics, speed, [t["health"] for t in monsters],
                                            game["player"]["x"], game["player"]["y"])
        if not monsters or any(t["health"] > 0 for t in monsters):
            return None, "the boss was not killed: " + state
        if kind == "finished":
            # Heretic's floor lowers at FLOORSPEED, a unit a tic (H/p_floor.c).
            return BOSS_FLOOR_HEIGHT > floors[0] > floors[1] > 0 and speed == 1 and floors[2] == 0, state
        return floors == [BOSS_FLOOR_HEIGHT] * 3, state
    return [demo], check


def warp(pwad, kind):
    """A short idle demo played with -warp 1: the engine says where the
    warp would take a new game before the demo starts its own map."""
    demo = idle(10, [5])

    def check(runs, output):
        said = [line.strip() for line in output if line.startswith("Warp to Map")]
        if kind == "finished":
            expected = 'Warp to Map 1 ("%s":%d), Skill 3' % (FIRST_NAME, FIRST)
        else:
            expected = 'Warp to Map 1 ("MAP01":1), Skill 3'
        return said == [expected], "the engine said %s" % said
    return [demo], check


def run_scenario(scratch, name, kind, pwad_path, iwad):
    pwad = build_sample.read_wad(pwad_path)
    demos, check = SCENARIOS[name](pwad, kind)
    runs, output = [], []
    extra = ["-warp", "1"] if name == "warp" else []
    for demo in demos:
        saves, error = sample_demos.play_demo(scratch, name, demo, pwad_path, pwad, iwad, extra, output)
        if error:
            return None, error
        runs.append(saves)
    try:
        return check(runs, output) if name == "warp" else check(runs)
    except (KeyError, IndexError, TypeError) as e:
        return None, "the saves lack what the check reads (%r)" % (e,)


SCENARIOS = {"lights": lights, "timed_doors": timed_doors, "key_to_next_map": key_to_next_map, "warp": warp,
             "boss_floor": boss_floor, "crusher": crusher}
KINDS = {"lights": ("finished", "converted"), "timed_doors": ("finished", "converted"),
         "key_to_next_map": ("finished", "without MAPINFO", "converted"), "warp": ("finished", "converted"),
         "boss_floor": ("finished", "converted"), "crusher": ("finished", "converted")}


def prepare(scratch, args):
    source = build_source(scratch)
    shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
    for command in ([args.kolvard, os.path.basename(source), "CONVERTED.WAD"],
                    [args.finish, os.path.basename(source), "CONVERTED.WAD", "FINISHED.WAD"]):
        run = subprocess.run([os.path.abspath(command[0])] + command[1:], cwd=scratch, capture_output=True)
        if run.returncode != 0:
            raise RuntimeError("%s failed with %d: %s" % (os.path.basename(command[0]), run.returncode,
                                                          run.stdout.decode("latin-1")))
    finished = build_sample.read_wad(os.path.join(scratch, "FINISHED.WAD"))
    if "MAPINFO" not in [name for name, _ in finished]:
        raise RuntimeError("kolvard-finish wrote no MAPINFO")
    build_sample.write_wad(os.path.join(scratch, "NOMAPINFO.WAD"), [l for l in finished if l[0] != "MAPINFO"])
    pwads = {"finished": "FINISHED.WAD", "without MAPINFO": "NOMAPINFO.WAD", "converted": "CONVERTED.WAD"}
    pwads = {kind: os.path.join(scratch, name) for kind, name in pwads.items()}
    iwad = os.path.join(scratch, "HEXEN.WAD")
    hexen_engine.make_iwad(iwad, list(pwads.values()), os.path.join(scratch, "HEXEN.CS"))
    return pwads, iwad


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--finish", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("scenarios", nargs="*", help="names of scenarios to play (default: all)")
    args = parser.parse_args()
    unknown = set(args.scenarios) - set(SCENARIOS)
    if unknown:
        parser.error("no such scenario: %s" % ", ".join(sorted(unknown)))
    missing = hexen_engine.missing_programs() + ([] if shutil.which("glbsp") else ["glbsp"])
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return hexen_engine.SKIPPED
    failures = 0
    with tempfile.TemporaryDirectory(prefix="kolvard-finish-demos-") as scratch:
        pwads, iwad = prepare(scratch, args)
        runs = [(name, kind) for name in SCENARIOS if not args.scenarios or name in args.scenarios
                for kind in KINDS[name]]
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = pool.map(lambda r: run_scenario(scratch, r[0], r[1], pwads[r[1]], iwad), runs)
            for (name, kind), (shown, detail) in zip(runs, results):
                good = shown is True
                failures += not good
                print("%s on the %s fixture: %s: %s" % (name, kind, "as expected" if good else "WRONG", detail))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
