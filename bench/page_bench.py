"""How long headless chromium takes to open and draw the pages of
kolvard-report --html, and how the page grows with the map.
Usage: /usr/bin/python3 bench/page_bench.py
Builds build-bench/ (Release) and works in a scratch directory.

Pages: generated Heretic maps of 10,000 to 30,000 lines (a grid of rooms with
a wall scroller, a secret and a thing the table lacks every so often:
tests/page/page_fixtures.cpp), and freedoom1.wad's 36 maps (85,490 lines,
the largest 6,951), each with the default table. Open and draw: the wall time
of `chromium --screenshot` of the page, median of 5, beside the same for an
empty page (the browser's own start)."""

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
                    "kolvard-report"], check=True, stdout=subprocess.DEVNULL)
    return out


def draw_seconds(browser, page, scratch):
    runs = []
    for _ in range(RUNS):
        start = time.monotonic()
        chromium.screenshot(browser, page, os.path.join(scratch, "shot.png"))
        runs.append(time.monotonic() - start)
    return statistics.median(runs)


def report_page(build_dir, scratch, wad):
    """kolvard-report --html over the WAD in the scratch directory; the page's path."""
    page = os.path.splitext(wad)[0] + ".html"
    subprocess.run([os.path.join(build_dir, "kolvard-report"), "--html", page, wad], cwd=scratch, check=True,
                   stdout=subprocess.DEVNULL)
    return page


def main():
    browser = chromium.find_chromium()
    if browser is None:
        print("no chromium")
        return 1
    build_dir = build()
    with tempfile.TemporaryDirectory(prefix="kolvard-page-bench-") as scratch:
        shutil.copy(os.path.join(ROOT, "data", "HEXEN.CS"), scratch)
        empty = os.path.join(scratch, "empty.html")
        with open(empty, "w") as f:
            f.write("<!DOCTYPE html><title>empty</title>")
        baseline = draw_seconds(browser, empty, scratch)
        print("empty page: %.2f s (the browser's start)" % baseline)

        print("page size by map size (generated maps):")
        pages = []
        for lines in (10000, 20000, 30000):
            wad = os.path.join(scratch, "big%d.wad" % lines)
            subprocess.run([os.path.join(build_dir, "bench", "page_fixtures"), "bigwad", str(lines), wad], check=True)
            page = report_page(build_dir, scratch, wad)
            size = os.path.getsize(page)
            print("  %6d lines: %9d bytes, %.1f bytes per line" % (lines, size, size / lines))
        pages.append(("generated map, 30,000 lines", page))
        if os.path.exists(FREEDOOM):
            wad = os.path.join(scratch, "freedoom1.wad")
            shutil.copy(FREEDOOM, wad)
            page = report_page(build_dir, scratch, wad)
            size = os.path.getsize(page)
            print("  freedoom1.wad, 85,490 lines: %d bytes, %.1f bytes per line" % (size, size / 85490))
            pages.append(("freedoom1.wad, 36 maps", page))
        print("open and draw (chromium --screenshot, median of %d; goal under %.0f s):" % (RUNS, GOAL))
        for name, page in pages:
            seconds = draw_seconds(browser, page, scratch)
            print("  %-28s %.2f s (%.2f s past the empty page)  %s" % (
                name, seconds, seconds - baseline, "ok" if seconds < GOAL else "TOO SLOW"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
