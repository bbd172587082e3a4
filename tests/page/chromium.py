"""Headless chromium for the page tests and the page benchmark: load a page,
dump its DOM after the scripts ran, take a screenshot, decode the PNG.

Standard library only (run by /usr/bin/python3)."""

import json
import os
import shutil
import struct
import subprocess
import tempfile
import zlib
from html.parser import HTMLParser

CANDIDATES = ("chromium", "chromium-browser", "google-chrome", "google-chrome-stable")


def find_chromium():
    """The browser named by $KOLVARD_CHROMIUM, else the first one on PATH, else None."""
    named = os.environ.get("KOLVARD_CHROMIUM")
    if named:
        return shutil.which(named)
    for name in CANDIDATES:
        path = shutil.which(name)
        if path:
            return path
    return None


def flags(profile):
    """Headless flags with a fresh profile, offline; --no-sandbox only for root."""
    out = [
        "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1",
        "--user-data-dir=" + profile,
    ]
    if os.geteuid() == 0:
        out.insert(0, "--no-sandbox")
    return out


def run(browser, arguments, timeout=120):
    """Runs the browser with a fresh profile; returns its standard output."""
    with tempfile.TemporaryDirectory(prefix="kolvard-chromium-") as profile:
        done = subprocess.run([browser] + flags(profile) + arguments, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout, check=False)
    if done.returncode != 0:
        raise RuntimeError("chromium exited with %d: %s" % (done.returncode, done.stderr.decode(errors="replace")[-2000:]))
    return done.stdout.decode("utf-8")


def url(path, fragment=""):
    return "file://" + os.path.abspath(path) + fragment


def dump_dom(browser, path, window=(1400, 1000), fragment=""):
    return run(browser, ["--window-size=%d,%d" % window, "--dump-dom", url(path, fragment)])


def screenshot(browser, path, png, window=(1400, 1000), fragment=""):
    run(browser, ["--window-size=%d,%d" % window, "--screenshot=" + png, url(path, fragment)])
    with open(png, "rb") as f:
        return f.read()


# The probe: a copy of the page with a script appended that runs steps
# (hover, click, leave; "state" only records) against the page's own script and
# records, after each, what is highlighted, what the info boxes say, the plans'
# viewBoxes and places, and what was asked of single elements. The results land in <pre id="probe-result">.
PROBE = r"""
<script>
(function () {
  var steps = %s, results = [];
  function fire(el, type) { el.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true, view: window})); }
  function state() {
    var s = {hi: [], info: {}, view: {}, rect: {}, now: performance.now(), viewport: [innerWidth, innerHeight]};
    document.querySelectorAll('.hi').forEach(function (e) { s.hi.push(e.id); });
    document.querySelectorAll('.info').forEach(function (e) { s.info[e.id] = e.textContent; });
    document.querySelectorAll('svg.plan').forEach(function (e) {
      s.view[e.id] = e.getAttribute('viewBox');
      var r = e.getBoundingClientRect();
      s.rect[e.id] = [r.left, r.top, r.width, r.height];
    });
    return s;
  }
  steps.forEach(function (step) {
    var el = document.querySelector(step[1]), r = {step: step, found: el !== null};
    if (el) {
      if (step[0] === 'click') fire(el, 'click');
      if (step[0] === 'hover') fire(el, 'mouseover');
      if (step[0] === 'leave') fire(el, 'mouseout');
      if (step[0] === 'visibility') r.visibility = getComputedStyle(el).visibility;
      if (step[0] === 'display') r.display = getComputedStyle(el).display;
      if (step[0] === 'bbox') { var b = el.getBBox(); r.bbox = [b.x, b.y, b.width, b.height]; }
    }
    r.state = state();
    results.push(r);
  });
  var pre = document.createElement('pre');
  pre.id = 'probe-result';
  pre.textContent = JSON.stringify(results);
  document.body.appendChild(pre);
})();
</script>
"""


def probe(browser, page, steps, window=(1400, 1000), fragment=""):
    """Runs the steps in a copy of the page; returns (results, dom)."""
    with open(page, "rb") as f:
        html = f.read().decode("utf-8")
    at = html.rindex("</body>")
    with tempfile.TemporaryDirectory(prefix="kolvard-probe-") as scratch:
        copy = os.path.join(scratch, "probe.html")
        with open(copy, "w", encoding="utf-8") as f:
            f.write(html[:at] + PROBE % json.dumps(steps) + html[at:])
        dom = dump_dom(browser, copy, window, fragment)
    tree = parse(dom)
    result = tree.by_id.get("probe-result")
    if result is None:
        raise RuntimeError("the probe did not run")
    return json.loads(result.text()), tree


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.children = tag, dict(attrs), parent, []

    def classes(self):
        return set((self.attrs.get("class") or "").split())

    def text(self):
        return "".join(c if isinstance(c, str) else c.text() for c in self.children)

    def walk(self):
        for c in self.children:
            if isinstance(c, Node):
                yield c
                yield from c.walk()


VOID = {"meta", "br", "hr", "img", "input", "link", "col", "area", "base", "wbr", "source"}


class Tree(HTMLParser):
    """A DOM from HTML text, good enough for the pages: every element with its
    attributes, children and text; ids indexed."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("#root", [], None)
        self.at = self.root
        self.by_id = {}

    def handle_starttag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        if "id" in node.attrs:
            self.by_id[node.attrs["id"]] = node
        if tag not in VOID:
            self.at = node

    def handle_startendtag(self, tag, attrs):
        node = Node(tag, attrs, self.at)
        self.at.children.append(node)
        if "id" in node.attrs:
            self.by_id[node.attrs["id"]] = node

    def handle_endtag(self, tag):
        n = self.at
        while n is not self.root and n.tag != tag:
            n = n.parent
        if n is not self.root:
            self.at = n.parent

    def handle_data(self, data):
        self.at.children.append(data)

    def elements(self, tag=None):
        return [n for n in self.root.walk() if tag is None or n.tag == tag]


def parse(html):
    tree = Tree()
    tree.feed(html)
    tree.close()
    return tree


def decode_png(data):
    """(width, height, rows) of an 8-bit RGB or RGBA PNG without interlace;
    rows[y] is a bytes object of width * channels."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("unsupported PNG: depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        elif kind != 0:
            raise ValueError("bad PNG filter %d" % kind)
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def colour_counts(png, box):
    """Pixels per (r, g, b) colour inside box = (left, top, width, height)."""
    width, height, channels, rows = decode_png(png)
    left, top = max(0, int(box[0])), max(0, int(box[1]))
    right, bottom = min(width, int(box[0] + box[2])), min(height, int(box[1] + box[3]))
    counts = {}
    for y in range(top, bottom):
        row = rows[y]
        for x in range(left, right):
            i = x * channels
            key = (row[i], row[i + 1], row[i + 2])
            counts[key] = counts.get(key, 0) + 1
    return counts


def near(counts, colour, tolerance=10):
    """Pixels within tolerance of colour, per channel."""
    return sum(n for c, n in counts.items() if all(abs(c[i] - colour[i]) <= tolerance for i in range(3)))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
