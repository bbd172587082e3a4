"""How long headless chromium takes to open and draw report pages, and how the
page size grows with the map. Usage: /usr/bin/python3 bench/page_bench.py
Builds build-bench/ (Release) and works in a scratch directory.

Pages: a generated map of 30,000 lines, freedoom1.wad's 36 maps (largest
6,951 lines) with a stand-in for the findings (bench/page_wad_plans.cpp).
Open and draw: wall time of `chromium --screenshot` of the page, median of 5,
beside the same for an empty page (the browser's own start)."""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "page"))
import chromium  # noqa: E402

FREEDOOM = "/usr/share/games/doom/freedoom1.wad"
RUNS = 5
GOAL = 5.0


def build():
    out = os.path.join(ROOT, "build-bench")
    subprocess.run(["cmake", "-S", ROOT, "-B", out, "-DCMAKE_BUILD_TYPE=Release", "-DKOLVARD_BENCH=ON",
                    "-DKOLVARD_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "-j%d" % (os.cpu_count() or 2), "--target", "page_fixtures",
                    "page_wad_plans"], check=True, stdout=subprocess.DEVNULL)
    return os.path.join(out, "bench")


def draw_seconds(browser, page, scratch):
    runs = []
    for i in range(RUNS):
        start = time.monotonic()
        chromium.screenshot(browser, page, os.path.join(scratch, "shot.png"))
        runs.append(time.monotonic() - start)
    return statistics.median(runs)


def parse_ms(browser, page):
    """Milliseconds from navigation to the end of the page's script (parsed, styled, script run)."""
    results, _ = chromium.probe(browser, page, [["state", "body"]])
    return results[0]["state"]["now"]


def main():
    browser = chromium.find_chromium()
    if browser is None:
        print("no chromium")
        return 1
    tools = build()
    with tempfile.TemporaryDirectory(prefix="kolvard-page-bench-") as scratch:
        empty = os.path.join(scratch, "empty.html")
        with open(empty, "w") as f:
            f.write("<!DOCTYPE html><title>empty</title>")
        baseline = draw_seconds(browser, empty, scratch)
        print("empty page: %.2f s (the browser's start)" % baseline)

        print("page size by map size (generated maps):")
        for lines in (10000, 20000, 30000):
            page = os.path.join(scratch, "big%d.html" % lines)
            subprocess.run([os.path.join(tools, "page_fixtures"), "big", str(lines), page], check=True)
            size = os.path.getsize(page)
            print("  %6d lines: %9d bytes, %.1f bytes per line" % (lines, size, size / lines))

        pages = [("generated map, 30,000 lines", os.path.join(scratch, "big30000.html"))]
        if os.path.exists(FREEDOOM):
            wad = os.path.join(scratch, "freedoom1.wad")
            shutil.copy(FREEDOOM, wad)
            page = os.path.join(scratch, "freedoom1.html")
            made = subprocess.run([os.path.join(tools, "page_wad_plans"), wad, page], check=True,
                                  stdout=subprocess.PIPE, text=True)
            print("  freedoom1.wad: %s, %d bytes, %.1f bytes per line" % (
                made.stdout.strip(), os.path.getsize(page), os.path.getsize(page) / int(made.stdout.split()[2])))
            pages.append(("freedoom1.wad, 36 maps", page))
        print("open and draw (chromium --screenshot, median of %d; goal under %.0f s):" % (RUNS, GOAL))
        for name, page in pages:
            seconds = draw_seconds(browser, page, scratch)
            print("  %-28s %.2f s (%.2f s past the empty page), script done at %.0f ms  %s" % (
                name, seconds, seconds - baseline, parse_ms(browser, page), "ok" if seconds < GOAL else "TOO SLOW"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
