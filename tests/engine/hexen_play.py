#!/usr/bin/python3
"""Plays maps of a Hexen PWAD in chocolate-hexen on the test IWAD under
xvfb-run: an idle demo of N tics with monsters, through -timedemo.

    hexen_play.py [--tics N] [--table HEXEN.CS] PWAD [MAPxx ...]

Without maps, every map of the PWAD. One line per map: played, stopped at
one of vanilla Hexen's limits (named as the engine states it: the map is
too large for the original engine, which is no fault of the conversion),
or failed with the reason and the engine's whole output. Exit 0 when no
map failed, 1 when one did, 77 (skipped) when chocolate-hexen, xvfb-run or
freedoom is not installed.

What a run proves: Hexen's own engine loads the map (geometry, nodes,
blockmap, BEHAVIOR and its scripts, every thing type: an unknown one is a
fatal error in Hexen) and plays it with its monsters awake. What it does
not: the test IWAD's textures, flats and sprites are flat stubs of the
right names and it has no sounds, so nothing is seen or heard as in Hexen.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import hexen_demo  # noqa: E402
import hexen_engine  # noqa: E402
import hexen_save  # noqa: E402
import test_iwad  # noqa: E402

MAP_MARKER = re.compile(r"^MAP(\d\d)$")


def map_numbers(lumps):
    return [int(m.group(1)) for m in (MAP_MARKER.match(name) for name, _ in lumps) if m]


def check_map(lumps, number):
    """The engine would play the IWAD's map when the PWAD lacks one, and
    reads whatever lump lies where BEHAVIOR belongs (p_setup.c P_SetupLevel
    takes the map's lumps by their place after the marker): both are
    checked here first. Returns a reason, or None."""
    if number not in map_numbers(lumps):
        return "the PWAD holds no MAP%02d: the engine would play the IWAD's" % number
    if "BEHAVIOR" not in hexen_save.map_lumps(lumps, number):
        return "MAP%02d has no BEHAVIOR lump: the engine would read another lump as its scripts" % number
    return None


def play_map(scratch, iwad, pwad, lumps, number, tics, skill):
    """Plays an idle demo that saves the game on its last tics; returns the
    outcome and the monsters alive in the save (None without a save)."""
    folder = tempfile.mkdtemp(prefix="MAP%02d-" % number, dir=scratch)
    demo = hexen_demo.Demo(number, 0, 0, 0, skill=skill)
    if tics >= 2:
        demo.wait(tics - 2).save(0)  # two tics: the one asking, the one saving
    else:
        demo.wait(tics)
    demo.write(os.path.join(folder, "IDLE.lmp"))
    outcome = hexen_engine.run(folder, iwad, [pwad], os.path.join(folder, "IDLE.lmp"))
    monsters = None
    if outcome.kind == hexen_engine.PLAYED and os.path.exists(os.path.join(folder, "save", "hex0.hxs")):
        try:
            things = hexen_save.read(os.path.join(folder, "save"), lumps, 0)["things"]
            monsters = sum(1 for thing in things if thing["monster"] and thing["health"] > 0)
        except hexen_save.SaveError as e:
            outcome = hexen_engine.Outcome(hexen_engine.FAILED, "its save does not read: %s" % e, outcome.tics,
                                           outcome.out_lines, outcome.err_lines)
    return outcome, monsters


def report(label, outcome, tics, monsters=None):
    """The line for one map, and whether it counts as failed."""
    if outcome.kind == hexen_engine.LIMIT:
        return ("%s stopped at vanilla Hexen's limit \"%s\": the map is too large for the original engine, "
                "not a conversion failure" % (label, outcome.detail)), False
    if outcome.kind == hexen_engine.PLAYED and outcome.tics == tics:
        alive = "" if monsters is None else ", %d monsters alive at the end" % monsters
        return "%s played %d tics, monsters on%s" % (label, tics, alive), False
    if outcome.kind == hexen_engine.PLAYED:
        # -timedemo also ends at a reborn: the idle player was killed.
        return "%s played %d tics of %d: the player died" % (label, outcome.tics, tics), False
    return "%s failed: %s\n%s" % (label, outcome.detail, outcome.engine_output()), True


def maps_only(lumps):
    """The map markers and their lumps, nothing else."""
    kept, in_map = [], False
    for name, data in lumps:
        if MAP_MARKER.match(name):
            in_map = True
        elif name not in hexen_save.MAP_LUMPS:
            in_map = False
        if in_map:
            kept.append((name, data))
    return kept


def write_pwad(path, lumps):
    test_iwad.write_wad(path, lumps)
    with open(path, "r+b") as f:
        f.write(b"PWAD")


def play(pwad, maps, tics=350, table=None, skill=2, parallel=2, only_maps=False):
    """Plays the maps (every map when empty); returns (lines, failures).
    With only_maps, a PWAD of the maps alone is played: a conversion of an
    IWAD carries the source's own graphics lumps (TEXTURE1, PLAYPAL...),
    which would replace the test IWAD's."""
    lumps = test_iwad.read_wad(pwad)
    maps = maps or map_numbers(lumps)
    name = os.path.basename(pwad)
    lines, failures, playable = [], 0, []
    for number in maps:
        reason = check_map(lumps, number)
        if reason:
            lines.append("MAP%02d of %s failed: %s" % (number, name, reason))
            failures += 1
        else:
            playable.append(number)
    with tempfile.TemporaryDirectory(prefix="kolvard-play-") as scratch:
        if only_maps:
            played = os.path.join(scratch, name)
            write_pwad(played, maps_only(lumps))
            pwad = played
        iwad = os.path.join(scratch, "HEXEN.WAD")
        hexen_engine.make_iwad(iwad, [pwad], table)
        with concurrent.futures.ThreadPoolExecutor(max_workers=parallel) as pool:
            played_lumps = test_iwad.read_wad(pwad)
            outcomes = pool.map(lambda n: play_map(scratch, iwad, pwad, played_lumps, n, tics, skill), playable)
            for number, (outcome, monsters) in zip(playable, outcomes):
                line, failed = report("MAP%02d of %s" % (number, name), outcome, tics, monsters)
                lines.append(line)
                failures += failed
    return lines, failures


def map_argument(text):
    match = re.fullmatch(r"(?:MAP)?(\d{1,2})", text.upper())
    if not match or not 1 <= int(match.group(1)) <= 99:
        raise argparse.ArgumentTypeError("not a map: %s (MAP01 to MAP99)" % text)
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description="Plays Hexen-format maps of a PWAD in chocolate-hexen.")
    parser.add_argument("pwad")
    parser.add_argument("maps", nargs="*", type=map_argument, help="MAPxx or its number (default: every map)")
    parser.add_argument("--tics", type=int, default=350, help="tics of the idle demo (default 350)")
    parser.add_argument("--table", help="a conversion table whose Hexen names the test IWAD holds too")
    parser.add_argument("--maps-only", action="store_true",
                        help="play a PWAD of the maps alone, without the PWAD's other lumps")
    args = parser.parse_args()
    if args.tics < 1:
        parser.error("--tics must be at least 1")
    missing = hexen_engine.missing_programs()
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return hexen_engine.SKIPPED
    try:
        lines, failures = play(args.pwad, args.maps, args.tics, args.table, only_maps=args.maps_only)
    except (OSError, ValueError) as e:
        print("%s failed: %s" % (args.pwad, e))
        return 1
    print("\n".join(lines))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
