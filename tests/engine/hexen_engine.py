"""Runs chocolate-hexen (Debian's chocolate-doom package) on the test IWAD
(tests/support/test_iwad.py) with PWADs and a demo, under xvfb-run, and
tells what came of it.

The engine ends every run through I_Error, which prints one message on
stderr and exits with 255: at the end of a -timedemo demo (and, without
-demoextend, at a map change or a reborn) the message is "timed N gametics
in M realtics" (g_game.c G_CheckDemoStatus); anything else is an error.
Some errors are vanilla Hexen's fixed limits (the renderer's visplanes and
drawsegs, the thing id list, ...): those are a map too large for the
original engine, not a broken conversion, and are told apart by name.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import test_iwad  # noqa: E402

SKIPPED = 77
TIMED = re.compile(r"^timed (\d+) gametics in (\d+) realtics")

# vanilla Hexen's fixed limits as the engine states them, each by a
# fragment of its message (r_plane.c R_FindPlane, R_DrawPlanes; r_bsp.c
# R_Subsector; p_acs.c AddToACSStore; p_mobj.c P_CreateTIDList,
# P_InsertMobjIntoTIDList; p_spec.c P_SpawnSpecials; p_plats.c
# P_AddActivePlat; p_switch.c P_StartButton; p_floor.c BuildStairs;
# sn_sonix.c SN_InitSequenceScript).
LIMITS = [
    "R_FindPlane: no more visplanes",
    "R_DrawPlanes: visplane overflow",
    "R_DrawPlanes: drawsegs overflow",
    "R_DrawPlanes: opening overflow",
    "R_Subsector: solidsegs overflow",
    "AddToACSStore: MAX_ACS_STORE",
    "MAX_TID_COUNT",
    "P_SpawnSpecials: MAX_TAGGED_LINES",
    "P_AddActivePlat: no more plats!",
    "P_StartButton: no button slots left!",
    "BuildStairs:  Too many branches located.",
    "Number of SS Scripts >= SS_MAX_SCRIPTS",
]

PLAYED, LIMIT, FAILED = "played", "limit", "failed"
# xvfb-run -a picks a free display by looking: two runs started at once may
# pick the same one, and the later one's server then fails to start.
XVFB_START = "xvfb-run: error: Xvfb failed to start"


def find_engine():
    """chocolate-hexen from PATH, else from /usr/games, where Debian
    installs it and which a test's PATH often lacks."""
    found = shutil.which("chocolate-hexen")
    if found:
        return found
    debian = "/usr/games/chocolate-hexen"
    return debian if os.access(debian, os.X_OK) else None


def missing_programs():
    """What a run needs and this machine lacks (a test then skips)."""
    missing = []
    if not find_engine():
        missing.append("chocolate-hexen")
    if not shutil.which("xvfb-run"):
        missing.append("xvfb-run")
    if not any(os.path.isfile(path) for path in test_iwad.FREEDOOM):
        missing.append("freedoom")
    return missing


class Outcome:
    """What a run came to: PLAYED with the tics played, LIMIT with the
    limit's message, or FAILED with the reasons; the engine's output kept
    for a report."""

    def __init__(self, kind, detail, tics, out_lines, err_lines):
        self.kind, self.detail, self.tics = kind, detail, tics
        self.out_lines, self.err_lines = out_lines, err_lines

    def engine_output(self):
        return ("engine stdout:\n" + "".join("  | %s\n" % line for line in self.out_lines)
                + "engine stderr:\n" + "".join("  | %s\n" % line for line in self.err_lines))


def classify(returncode, timed_out, out_lines, err_lines):
    """Sorts a run by the engine's exit and its last words on stderr."""
    messages = [line.strip() for line in err_lines if line.strip()]
    # I_Error exits at once: its message is the last thing said; warnings
    # (of the sound or display libraries) may come before it.
    last = TIMED.match(messages[-1]) if messages else None
    tics = int(last.group(1)) if last else None
    if timed_out:
        return Outcome(FAILED, "the engine did not finish in time", tics, out_lines, err_lines)
    if returncode == 255 and last:
        return Outcome(PLAYED, messages[-1], tics, out_lines, err_lines)
    for line in messages:
        for limit in LIMITS:
            if limit in line:
                return Outcome(LIMIT, line, tics, out_lines, err_lines)
    if returncode < 0 or returncode > 128 and returncode != 255:
        reason = "the engine was killed by signal %d" % (-returncode if returncode < 0 else returncode - 128)
    elif messages:
        reason = "engine said: %s" % messages[-1]
    else:
        reason = "the engine exited with %d and said nothing" % returncode
    return Outcome(FAILED, reason, tics, out_lines, err_lines)


def xvfb_run(folder):
    """xvfb-run with an X authority file of the run's own: without one,
    xvfb-run makes a folder for it and, where removing that folder fails,
    exits 5 after the engine's own exit."""
    authority = tempfile.mkstemp(prefix="Xauthority-", dir=folder)
    os.close(authority[0])
    return ["xvfb-run", "-a", "-f", authority[1]]


def make_iwad(path, pwads, table=None):
    test_iwad.write_wad(path, test_iwad.build(table, pwads, 60))


def find_dsda():
    found = shutil.which("dsda-doom")
    if found:
        return found
    debian = "/usr/games/dsda-doom"
    return debian if os.access(debian, os.X_OK) else None


def run_dsda(scratch, iwad, pwads, demo_path, timeout=120):
    """Plays the demo in dsda-doom, a second engine without vanilla Hexen's
    fixed limits, in its Hexen mode (an IWAD named hexen.wad). Returns
    (played, output): played when it printed "Timed N gametics" and exited 0."""
    folder = tempfile.mkdtemp(prefix="dsda-", dir=scratch)
    shutil.copyfile(iwad, os.path.join(folder, "hexen.wad"))
    runtime = os.path.join(folder, "run")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=runtime, TMPDIR=folder, SDL_AUDIODRIVER="dummy")
    command = xvfb_run(folder) + [find_dsda(), "-iwad", "hexen.wad", "-file"] + [os.path.abspath(p) for p in pwads]
    command += ["-timedemo", os.path.abspath(demo_path), "-nosound", "-nomusic", "-window", "-geom", "640x480w",
                "-no_message_box", "-noautoload"]
    try:
        run = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                             timeout=timeout)
    except subprocess.TimeoutExpired:
        return False, "dsda-doom did not finish in time"
    output = (run.stdout + run.stderr).decode("latin-1").replace(folder, "<scratch>")
    return run.returncode == 0 and re.search(r"^Timed \d+ gametics", output, re.M) is not None, output


def run(scratch, iwad, pwads, demo_path, extra=(), timeout=120):
    """Plays the demo on the PWADs; returns an Outcome. The saves of the
    run are written to scratch/save/. A display server that lost the race
    for its display number is started again."""
    for attempt in range(3):
        outcome = run_once(scratch, iwad, pwads, demo_path, extra, timeout)
        if not any(line.startswith(XVFB_START) for line in outcome.err_lines):
            break
    return outcome


def run_once(scratch, iwad, pwads, demo_path, extra, timeout):
    home = os.path.join(scratch, "home")
    runtime = os.path.join(scratch, "run")
    saves = os.path.join(scratch, "save")
    for folder in (home, saves):
        os.makedirs(folder, exist_ok=True)
    os.makedirs(runtime, 0o700, exist_ok=True)
    extra_config = os.path.join(scratch, "chocolate-hexen.cfg")
    with open(extra_config, "w") as f:
        f.write("graphical_startup 0\n")  # st_start.c: the text start, no STARTUP screen
    demo = os.path.splitext(os.path.abspath(demo_path))[0]
    # TMPDIR too: what the engine's libraries keep stays in the scratch folder.
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, TMPDIR=scratch, SDL_AUDIODRIVER="dummy")
    command = xvfb_run(scratch) + [find_engine(), "-iwad", os.path.abspath(iwad)]
    if pwads:
        command += ["-file"] + [os.path.abspath(p) for p in pwads]
    # -nogui: an error opens no message box that would never close.
    command += ["-timedemo", demo, "-nogui", "-nosound", "-noblit", "-extraconfig", extra_config,
                "-savedir", saves + "/"] + list(extra)
    process = subprocess.Popen(command, cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    timed_out = False
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        # TERM first: Xvfb then removes its display lock for the next run.
        os.killpg(process.pid, signal.SIGTERM)
        try:
            out, err = process.communicate(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()

    def lines(data):
        return data.decode("latin-1").replace(scratch, "<scratch>").splitlines()
    return classify(process.returncode, timed_out, lines(out), lines(err))
