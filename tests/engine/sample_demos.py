#!/usr/bin/python3
"""Demos on the sample (data/sample/build_sample.py draws its maps): each
steers the player through the finished and the unfinished conversion in
chocolate-hexen, saves the game where the outcome shows and reads the
save. Each scenario names what the finished sample must show and what the
unfinished conversion shows instead, where kolvard alone cannot give it.

    sample_demos.py --kolvard K --finish F --table HEXEN.CS --source SAMPLE.WAD [SCENARIO ...]

Exit 0 when every scenario came out as expected on both PWADs, 1 when
one did not, 77 when chocolate-hexen, xvfb-run or freedoom is missing.

A new scenario is a function that returns (demo, check) for a PWAD and is
listed in SCENARIOS; hexen_demo.Demo steers, hexen_save reads.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import hexen_demo  # noqa: E402
import hexen_engine  # noqa: E402
import hexen_save  # noqa: E402
import test_iwad  # noqa: E402

# E1M2 of the sample as MAP02: where the player starts, the stairs switch
# on the hall's north wall, the hidden door to the secret room with the blue
# key, the steps, the windy platform and its blue door.
MAP02_START = (256, 96, 90)
STEP_POINTS = [(256, 544), (256, 608), (256, 672), (256, 736)]
# Heretic's EV_BuildStairs (H/p_floor.c, special 7: build8) raises each step
# 8 above the one before, from the first step's floor at 0.
HERETIC_STEP_HEIGHTS = [8, 16, 24, 32]
BLUE_DOOR_POINT = (520, 896)
LAVAFALL = ((512, 320), (512, 192))  # special 48: scrolls left a unit a tic (H/p_spec.c P_UpdateSpecials)


def to_secret_key(demo):
    """Through the hidden door (opened by walking into it, or a use) to the
    blue key and back into the hall. The door rises at Heretic's 2 units a
    tic (H/p_doors.c EV_VerticalDoor), so the player waits under it."""
    return (demo.walk_to(40, 256).face(180).forward(3).wait(15).at(16, 256).use().wait(50)
            .walk_to(-80, 256).walk_to(40, 256))


def to_stairs_switch(demo):
    # North along the hall's west side, round the pool, up to the switch.
    return demo.walk_to(256, 440).walk_to(416, 440).face(90).walk_to(416, 500).at(416, 496)


def up_the_stairs(demo):
    return demo.walk_to(256, 490).walk_to(256, 740)


def platform_wind(pwad):
    """The platform's wind, Heretic's sector special 43: north, weak."""
    platform = hexen_save.sector_at(pwad, 2, 256, 900)
    return lambda x, y: (90, hexen_demo.WIND_WEAK) if hexen_save.sector_at(pwad, 2, x, y) == platform else None


def map02(pwad):
    return hexen_demo.Demo(2, *MAP02_START, monsters=False)


def exit_switch(pwad):
    """MAP01: through the north door, over the teleporter pad to the ledge,
    then the exit switch on the ledge's east wall; saved on the map that
    follows (-demoextend plays on past the map change)."""
    demo = hexen_demo.Demo(1, 256, 128, 90, monsters=False)
    # Walking into the door opens it (the conversion makes it a push line); a
    # use as well, should it become a use line.
    demo.walk_to(256, 500).wait(10).at(256, 496).use().wait(50)
    demo.walk_to(256, 900).wait(30).at(1168, 784, 180)     # the pad teleports to the landing spot
    demo.walk_to(1168, 752).face(0).walk_to(1290, 752).wait(5).at(1280, 752).use().wait(70).save(0)

    def check(saves):
        return saves[0]["map"] == 2, "the game is on MAP%02d" % saves[0]["map"]
    return demo, check


def switch_door(pwad):
    """MAP01: the switch on the start room's south wall opens the door to
    the west room (tag 5), a plain conversion that needs no finishing."""
    demo = hexen_demo.Demo(1, 256, 128, 90, monsters=False)
    demo.face(270).walk_to(256, 10).at(256, 16).use().wait(60).save(0)
    door = hexen_save.sector_at(pwad, 1, -8, 256)

    def check(saves):
        ceiling = saves[0]["sectors"][door]["ceiling"]
        return ceiling > 56, "the door's ceiling is at %d" % ceiling
    return demo, check


def west_room(pwad):
    """MAP01: the switch opens the west door, and the player walks through
    it into the west room (the start room's west wall meets the door's
    sides, so the door is a way through)."""
    demo = hexen_demo.Demo(1, 256, 128, 90, monsters=False)
    demo.face(270).walk_to(256, 10).at(256, 16).use().wait(60)
    demo.walk_to(40, 256).walk_to(-100, 256).save(0)

    def check(saves):
        player = saves[0]["player"]
        return player["x"] < -40, "the player stands at (%.0f, %.0f)" % (player["x"], player["y"])
    return demo, check


# Heretic's manual door (H/p_doors.c EV_VerticalDoor, T_VerticalDoor):
# rises at VDOORSPEED, 2 units a tic, to 4 below the lowest neighbouring
# ceiling, waits VDOORWAIT, 150 tics, and closes.
DOOR_SPEED, DOOR_WAIT = 2, 150
NORTH_DOOR_POINT = (256, 520)
NORTH_DOOR_TOP = 192 - 4


def door_timing(pwad):
    """MAP01: the north door used from the start room, saved twice as it
    rises, once while it stands open and once as it closes again; the
    player waits in the start room, out of the door's way."""
    demo = hexen_demo.Demo(1, 256, 128, 90, monsters=False)
    demo.walk_to(256, 500).wait(10).at(256, 496).use()
    demo.wait(10).save(0).wait(20).save(1).wait(120).save(2).wait(120).save(3)
    door = hexen_save.sector_at(pwad, 1, *NORTH_DOOR_POINT)

    def check(saves):
        (c0, c1, c2, c3), (t0, t1, t2, t3) = ([saves[s]["sectors"][door]["ceiling"] for s in range(4)],
                                              [saves[s]["leveltime"] for s in range(4)])
        speed = (c1 - c0) / (t1 - t0)
        # When it reached the top (from the rise) and when it began to close (from the fall).
        top = t0 + (NORTH_DOOR_TOP - c0) / DOOR_SPEED
        closing = t3 - (NORTH_DOOR_TOP - c3) / DOOR_SPEED
        state = "the door's ceiling %s at tics %s: %.2f units a tic, open for %.0f tics" % (
            [c0, c1, c2, c3], [t0, t1, t2, t3], speed, closing - top)
        rising = 0 < c0 < c1 < NORTH_DOOR_TOP and speed == DOOR_SPEED
        waiting = c2 == NORTH_DOOR_TOP and 0 < c3 < NORTH_DOOR_TOP and abs(closing - top - DOOR_WAIT) <= 2
        return rising and waiting, state
    return demo, check


def stairs(pwad):
    demo = to_stairs_switch(map02(pwad)).use().wait(120).save(0)
    steps = [hexen_save.sector_at(pwad, 2, x, y) for x, y in STEP_POINTS]

    def check(saves):
        heights = [saves[0]["sectors"][s]["floor"] for s in steps]
        return heights == HERETIC_STEP_HEIGHTS, "the steps stand at %s" % heights
    return demo, check


def blue_door(with_key):
    def scenario(pwad):
        demo = map02(pwad)
        if with_key:
            to_secret_key(demo)
        up_the_stairs(to_stairs_switch(demo).use().wait(120))
        # The platform's wind pushes the player north while it moves.
        demo.wind(platform_wind(pwad)).walk_to(256, 800).walk_to(480, 896).face(0).use().wait(60).save(0)
        door = hexen_save.sector_at(pwad, 2, *BLUE_DOOR_POINT)

        def check(saves):
            game = saves[0]
            ceiling = game["sectors"][door]["ceiling"]
            opened = ceiling > game["sectors"][door]["floor"]
            state = "the door's ceiling at %d, keys %#x, last message %r, player at (%.0f, %.0f)" % (
                ceiling, game["keys"], game["message"], game["player"]["x"], game["player"]["y"])
            if with_key:
                return opened, state
            return not opened and game["message"].startswith("YOU NEED THE"), state
        return demo, check
    return scenario


def wind(pwad):
    """Up the stairs onto the platform (Heretic's wind north, sector
    special 43) and left alone: saved as the player arrives and a second
    later."""
    demo = up_the_stairs(to_stairs_switch(map02(pwad)).use().wait(120)).walk_to(256, 790).save(0).wait(35).save(1)

    def check(saves):
        moved = saves[1]["player"]["y"] - saves[0]["player"]["y"]
        drift = abs(saves[1]["player"]["x"] - saves[0]["player"]["x"])
        return moved > 16 and drift < 1, "the player moved %.1f north, %.1f east or west" % (moved, drift)
    return demo, check


def current(pwad):
    """Into the pool (Heretic's current east, sector special 21), then left
    alone: saved on arrival and a second later."""
    demo = map02(pwad).walk_to(280, 320).face(0).forward(4).wait(40).save(0).wait(35).save(1)

    def check(saves):
        moved = saves[1]["player"]["x"] - saves[0]["player"]["x"]
        drift = abs(saves[1]["player"]["y"] - saves[0]["player"]["y"])
        return moved > 16 and drift < 1, "the player moved %.1f east, %.1f north or south" % (moved, drift)
    return demo, check


def scroller(pwad):
    demo = map02(pwad).wait(100).save(0)
    line = hexen_save.line_between(pwad, 2, *LAVAFALL)

    def check(saves):
        offset = saves[0]["lines"][line]["offsets"][0][0]
        tics = saves[0]["leveltime"]
        return offset == tics, "the lava fall's texture offset is %d after %d tics" % (offset, tics)
    return demo, check


# Heretic's lift (H/p_plats.c EV_DoPlat, downWaitUpStay): down at
# PLATSPEED * 4, 4 units a tic, to the lowest neighbouring floor, then it
# waits 105 tics and comes back up.
LIFT_SPEED, LIFT_POINT, LIFT_TOP, LIFT_BOTTOM = 4, (1008, 784), 128, 0


def lift(pwad):
    """MAP01: through the north door and the east door to the lift, used at
    its face (Heretic's 62), saved twice as it goes down and once at the
    bottom."""
    demo = hexen_demo.Demo(1, 256, 128, 90, monsters=False)
    demo.walk_to(256, 500).wait(10).at(256, 496).use().wait(50)
    demo.walk_to(256, 700).walk_to(400, 784).face(0).walk_to(496, 784).wait(5).at(496, 784).use().wait(60)
    demo.walk_to(940, 784).face(0).wait(5).at(940, 784).use()
    demo.wait(8).save(0).wait(8).save(1).wait(40).save(2)
    platform = hexen_save.sector_at(pwad, 1, *LIFT_POINT)

    def check(saves):
        (f0, f1, f2), (t0, t1, t2) = ([saves[s]["sectors"][platform]["floor"] for s in range(3)],
                                      [saves[s]["leveltime"] for s in range(3)])
        speed = (f0 - f1) / (t1 - t0)
        state = "the lift's floor %s at tics %s: %.2f units a tic down, player at (%.0f, %.0f)" % (
            [f0, f1, f2], [t0, t1, t2], speed, saves[0]["player"]["x"], saves[0]["player"]["y"])
        return LIFT_BOTTOM < f1 < f0 < LIFT_TOP and speed == LIFT_SPEED and f2 == LIFT_BOTTOM, state
    return demo, check


# name, scenario, whether the unfinished conversion shows it too
SCENARIOS = [
    ("switch_door", switch_door, True),
    ("west_room", west_room, True),
    # The unfinished conversion's door moves at 35/8 units a tic and waits 75.
    ("door_timing", door_timing, False),
    ("exit_switch", exit_switch, False),
    ("stairs", stairs, False),
    # The unfinished conversion's stairs stay down: the door is out of reach.
    ("key_door_opens_with_key", blue_door(True), False),
    ("key_door_shut_without_key", blue_door(False), False),
    ("wind", wind, False),
    ("current", current, False),
    ("scroller", scroller, False),
    # The unfinished conversion's lift goes down at 50/8 units a tic and
    # stops 8 above the floor (X/p_plats.c EV_DoPlat).
    ("lift", lift, False),
]


def run_scenario(scratch, name, scenario, pwad_path, iwad):
    pwad = test_iwad.read_wad(pwad_path)
    demo, check = scenario(pwad)
    saves, error = play_demo(scratch, name, demo, pwad_path, pwad, iwad)
    if error:
        return None, error
    try:
        return check(saves)
    except (KeyError, IndexError, TypeError) as e:
        return None, "the saves lack what the check reads (%r): %d saves" % (e, len(saves))


def play_demo(scratch, name, demo, pwad_path, pwad, iwad, extra=(), output=None):
    """Plays the demo on the PWAD; returns (the saves by slot, None), or
    (None, why) when the demo did not play to its end. The engine's
    standard output is added to the list output where one is given."""
    folder = tempfile.mkdtemp(prefix=name + "-", dir=scratch)
    demo.write(os.path.join(folder, "DEMO.lmp"))
    outcome = hexen_engine.run(folder, iwad, [pwad_path], os.path.join(folder, "DEMO.lmp"),
                               ["-demoextend"] + list(extra))
    if output is not None:
        output += outcome.out_lines
    if outcome.kind != hexen_engine.PLAYED or outcome.tics != len(demo.tics):
        return None, "the demo did not play: %s (%s of %d tics)\n%s" % (
            outcome.detail, outcome.tics, len(demo.tics), outcome.engine_output())
    saves = {}
    for slot in range(6):
        if os.path.exists(os.path.join(folder, "save", "hex%d.hxs" % slot)):
            saves[slot] = hexen_save.read(os.path.join(folder, "save"), pwad, slot)
    return saves, None


def prepare(scratch, args):
    shutil.copy(args.source, os.path.join(scratch, "SOURCE.WAD"))
    shutil.copy(args.table, os.path.join(scratch, "HEXEN.CS"))
    for command in ([args.kolvard, "SOURCE.WAD", "CONVERTED.WAD"],
                    [args.finish, "SOURCE.WAD", "CONVERTED.WAD", "FINISHED.WAD"]):
        run = subprocess.run([os.path.abspath(command[0])] + command[1:], cwd=scratch, capture_output=True)
        if run.returncode != 0:
            raise RuntimeError("%s failed with %d: %s" % (os.path.basename(command[0]), run.returncode,
                                                          run.stdout.decode("latin-1")))
    pwads = [os.path.join(scratch, name) for name in ("FINISHED.WAD", "CONVERTED.WAD")]
    iwad = os.path.join(scratch, "HEXEN.WAD")
    hexen_engine.make_iwad(iwad, pwads, os.path.join(scratch, "HEXEN.CS"))
    return pwads, iwad


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kolvard", required=True)
    parser.add_argument("--finish", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("scenarios", nargs="*", help="names of scenarios to play (default: all)")
    args = parser.parse_args()
    unknown = set(args.scenarios) - {name for name, _, _ in SCENARIOS}
    if unknown:
        parser.error("no such scenario: %s" % ", ".join(sorted(unknown)))
    missing = hexen_engine.missing_programs()
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return hexen_engine.SKIPPED
    failures = 0
    with tempfile.TemporaryDirectory(prefix="kolvard-demos-") as scratch:
        (finished, converted), iwad = prepare(scratch, args)
        runs = [(name, label, expected, scenario, pwad) for name, scenario, unfinished_too in SCENARIOS
                if not args.scenarios or name in args.scenarios
                for label, pwad, expected in (("finished", finished, True), ("converted", converted, unfinished_too))]
        # Two engines at a time: each waits mostly for its own X server to start.
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            results = pool.map(lambda r: run_scenario(scratch, r[0], r[3], r[4], iwad), runs)
            for (name, label, expected, _, _), (shown, detail) in zip(runs, results):
                good = shown is expected
                failures += not good
                print("%s on the %s sample: %s: %s" % (name, label, "as expected" if good else "WRONG", detail))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
