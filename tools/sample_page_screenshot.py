"""Makes doc/sample-report-page.png, the README's picture of the sample's
report page: kolvard-report --html over the bundled sample with the default
table, in headless chromium, the first map's exit pointed at.
Usage: /usr/bin/python3 tools/sample_page_screenshot.py [build-dir]"""

import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "page"))
import chromium  # noqa: E402

WINDOW = (1200, 1320)
# Points at the exit's mark as a reader would, once the page's script ran.
POINT = """<script>
(function () {
  var entry = Array.prototype.find.call(document.querySelectorAll('#map0 .places a'),
                                        function (a) { return /^line /.test(a.textContent); });
  var mark = entry && document.querySelector(entry.getAttribute('href'));
  if (mark) mark.dispatchEvent(new MouseEvent('mouseover', {bubbles: true}));
})();
</script>
"""


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
    browser = chromium.find_chromium()
    if browser is None:
        print("no chromium")
        return 1
    with tempfile.TemporaryDirectory(prefix="kolvard-shot-") as scratch:
        shutil.copy(os.path.join(ROOT, "data", "sample", "SAMPLE.WAD"), scratch)
        shutil.copy(os.path.join(ROOT, "data", "HEXEN.CS"), scratch)
        subprocess.run([os.path.join(build, "kolvard-report"), "--html", "SAMPLE.html", "SAMPLE.WAD"], cwd=scratch,
                       check=True, stdout=subprocess.DEVNULL)
        page = os.path.join(scratch, "SAMPLE.html")
        with open(page, encoding="utf-8") as f:
            html = f.read()
        at = html.rindex("</body>")
        with open(page, "w", encoding="utf-8") as f:
            f.write(html[:at] + POINT + html[at:])
        out = os.path.join(ROOT, "doc", "sample-report-page.png")
        chromium.screenshot(browser, page, out, WINDOW)
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
