#!/usr/bin/python3
"""Plays one Hexen-format map of a PWAD in a real engine: Debian's dsda-doom
on Freedoom's Doom II IWAD under xvfb-run, an idle demo of N tics through
-timedemo.

    play.py [--tics N] [--timeout SECONDS] PWAD MAPxx

Exit 0 when the engine played every tic of the demo on the PWAD's map,
1 (with the reason and the engine's whole output) when it did not, 77
(skipped) when dsda-doom, xvfb-run or freedoom2.wad is not installed.

What a run proves: the engine loads the map as Hexen format (geometry,
nodes, blockmap, line and sector specials, things) and runs it. What it
does not: no Hexen IWAD is here, so textures, flats and most thing types
are absent (the engine skips them, printing "P_SpawnMapThing: Unknown
Thing type N at (x, y)" for each thing and nothing for textures), and
dsda-doom runs no ACS in Hexen-format maps under a Doom IWAD: BEHAVIOR only
tells it the map's format, its content is never read. Hexen's own engine
on a test IWAD plays maps through hexen_play.py beside this script.
"""
import argparse
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

IWAD = "/usr/share/games/doom/freedoom2.wad"
SKIPPED = 77

# The header dsda-doom 0.25 writes when recording with -complevel 21 -skill 3
# -warp 1 (MBF21 demo); byte 7 is the skill minus one, byte 8 the episode,
# byte 9 the map.
DEMO_HEADER = bytes.fromhex(
    "dd1d4d4246e6000201010000010001000000d653f5e30100008000010100"
    "010019000000000000000000000000010000010000000000010100010100"
    "000000000000000000000000000000000000000000000000000000000000")
DEMO_MAP_BYTE = 9
DEMO_IDLE_TIC = bytes(5)  # forward, side, angle turn (16 bits), buttons
DEMO_END = b"\x80"

# The lumps that may follow a Hexen-format map marker.
MAP_LUMPS = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS", "SSECTORS", "NODES", "SECTORS",
             "REJECT", "BLOCKMAP", "BEHAVIOR", "SCRIPTS"}

TIMED = re.compile(r"^Timed (\d+) gametics in (\d+) realtics")
# A crash ("The game has crashed!", "Segmentation fault"), a fatal signal, an
# engine or script error ("P_STARTACS ERROR: UNKNOWN SCRIPT", "Script error").
FAILURE_WORDS = re.compile(r"crash|error|segmentation|signal", re.IGNORECASE)
# Broken map data the engine patches over and plays on with exit 0, e.g.
# "P_LoadLineDefs: linedef 3 has out-of-range sidedef number" or
# "P_LoadSideDefs2: sidedef 0 has out-of-range sector num 32512".
MAP_DATA_FAULTS = re.compile(r"^P_Load\w*: .*(out-of-range|non-existent|wrong side index|has no sidedef|"
                             r"but no second sidedef|invalid subsector)|^P_VerifyBlockMap: ")


class Failure(Exception):
    pass


def find_engine():
    """dsda-doom from PATH, else from /usr/games, where Debian installs it
    and which a test's PATH often lacks."""
    found = shutil.which("dsda-doom")
    if found:
        return found
    debian = "/usr/games/dsda-doom"
    return debian if os.access(debian, os.X_OK) else None


def map_number(text):
    match = re.fullmatch(r"(?:MAP)?(\d{1,2})", text.upper())
    if not match or not 1 <= int(match.group(1)) <= 99:
        raise argparse.ArgumentTypeError("not a map: %s (MAP01 to MAP99)" % text)
    return int(match.group(1))


def check_map_lumps(path, number):
    """The engine falls back to the IWAD's own map when the PWAD lacks the
    marker, and reads a map without BEHAVIOR as Doom format: either would
    play without a word, so both are checked here first."""
    name = "MAP%02d" % number
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise Failure("cannot read %s: %s" % (path, e.strerror))
    if len(raw) < 12 or raw[:4] not in (b"PWAD", b"IWAD"):
        raise Failure("%s is not a WAD" % path)
    count, offset = struct.unpack_from("<ii", raw, 4)
    if count < 0 or offset < 12 or offset + 16 * count > len(raw):
        raise Failure("%s has a directory outside the file" % path)
    names = []
    for i in range(count):
        position, size, raw_name = struct.unpack_from("<ii8s", raw, offset + 16 * i)
        if position < 0 or size < 0 or position + size > len(raw):
            raise Failure("%s has a lump outside the file (entry %d)" % (path, i))
        names.append(raw_name.split(b"\0")[0].decode("latin-1").upper())
    if name not in names:
        raise Failure("%s holds no %s: the engine would play the IWAD's %s" % (path, name, name))
    first = names.index(name) + 1
    lumps = []
    for lump in names[first:]:
        if lump not in MAP_LUMPS:
            break
        lumps.append(lump)
    if "BEHAVIOR" not in lumps:
        raise Failure("%s of %s has no BEHAVIOR lump: the engine would read it as a Doom-format map"
                      % (name, path))


def write_demo(path, number, tics):
    header = bytearray(DEMO_HEADER)
    header[DEMO_MAP_BYTE] = number
    with open(path, "wb") as f:
        f.write(bytes(header) + DEMO_IDLE_TIC * tics + DEMO_END)


def run_engine(command, scratch, env, timeout):
    """Runs the engine in its own process group, so that a hang takes
    xvfb-run, Xvfb and the engine down together."""
    process = subprocess.Popen(command, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        out, err = process.communicate(timeout=timeout)
        return process.returncode, out, err, False
    except subprocess.TimeoutExpired:
        # TERM first: Xvfb then removes its display lock for the next run.
        os.killpg(process.pid, signal.SIGTERM)
        try:
            out, err = process.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
        return process.returncode, out, err, True


def judge(returncode, timed_out, timeout, out_lines, err_lines, tics):
    """Every reason the run failed, empty when it played."""
    reasons = []
    if timed_out:
        reasons.append("the engine did not finish within %d s" % timeout)
    elif returncode < 0:
        reasons.append("the engine was killed by signal %d" % -returncode)
    elif returncode != 0:
        reasons.append("the engine exited with %d" % returncode)
    timed = [m for m in map(TIMED.match, out_lines) if m]
    if not timed:
        reasons.append('no "Timed N gametics" line: the demo did not play to its end')
    elif int(timed[-1].group(1)) != tics:
        # An idle demo plays exactly its tics; more would mean it was misread.
        reasons.append("played %s gametics of %d" % (timed[-1].group(1), tics))
    for line in out_lines + err_lines:
        if FAILURE_WORDS.search(line) or MAP_DATA_FAULTS.search(line):
            reasons.append("engine said: %s" % line)
    return reasons


def play(args, engine):
    check_map_lumps(args.pwad, args.map)
    with tempfile.TemporaryDirectory(prefix="kolvard-play-") as scratch:
        # Relative names in a directory of its own: the output names no path
        # of the caller's that could hold a failure word.
        shutil.copyfile(args.pwad, os.path.join(scratch, "PWAD.WAD"))
        write_demo(os.path.join(scratch, "IDLE.LMP"), args.map, args.tics)
        with open(os.path.join(scratch, "ENGINE.CFG"), "w") as f:
            f.write("render_wipescreen 0\n")  # the first frame drawn at once, no melt
        runtime = os.path.join(scratch, "run")
        os.mkdir(runtime, 0o700)
        # TMPDIR too: xvfb-run keeps its X authority there and, stopped by a
        # signal, leaves it behind.
        env = dict(os.environ, HOME=scratch, XDG_RUNTIME_DIR=runtime, TMPDIR=scratch, SDL_AUDIODRIVER="dummy")
        command = ["xvfb-run", "-a", engine, "-iwad", IWAD, "-file", "PWAD.WAD", "-complevel", "21",
                   "-skill", "3", "-warp", str(args.map), "-timedemo", "IDLE.LMP", "-nosound", "-nomusic",
                   "-window", "-geom", "640x480w", "-no_message_box", "-noautoload", "-config", "ENGINE.CFG"]
        returncode, out, err, timed_out = run_engine(command, scratch, env, args.timeout)

        def lines(data):
            return data.decode("latin-1").replace(scratch, "<scratch>").splitlines()
        out_lines, err_lines = lines(out), lines(err)
    reasons = judge(returncode, timed_out, args.timeout, out_lines, err_lines, args.tics)
    label = "MAP%02d of %s" % (args.map, args.pwad)
    if reasons:
        print("%s failed in %s:" % (label, os.path.basename(engine)))
        for reason in reasons:
            print("  " + reason)
        print("engine stdout:")
        print("".join("  | %s\n" % line for line in out_lines), end="")
        print("engine stderr:")
        print("".join("  | %s\n" % line for line in err_lines), end="")
        return 1
    unknown = sum(1 for line in out_lines if line.startswith("P_SpawnMapThing: Unknown Thing type"))
    print("%s played: %s (%d things of types unknown to a Doom IWAD skipped)"
          % (label, next(m.group(0) for m in map(TIMED.match, out_lines) if m), unknown))
    return 0


def main():
    parser = argparse.ArgumentParser(description="Plays a Hexen-format map of a PWAD in dsda-doom.")
    parser.add_argument("pwad")
    parser.add_argument("map", type=map_number, help="MAPxx or its number")
    parser.add_argument("--tics", type=int, default=350, help="tics of the idle demo (default 350)")
    parser.add_argument("--timeout", type=int, default=60, help="seconds before the engine is stopped")
    args = parser.parse_args()
    if args.tics < 1:
        parser.error("--tics must be at least 1")
    engine = find_engine()
    missing = [what for what, there in (("dsda-doom", engine), ("xvfb-run", shutil.which("xvfb-run")),
                                        (IWAD, os.path.isfile(IWAD))) if not there]
    if missing:
        print("skipped: %s not installed (tools/setup.sh installs it)" % ", ".join(missing))
        return SKIPPED
    try:
        return play(args, engine)
    except Failure as e:
        print("MAP%02d of %s failed: %s" % (args.map, args.pwad, e))
        return 1


if __name__ == "__main__":
    sys.exit(main())
