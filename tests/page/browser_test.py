"""The report page in a real browser: headless chromium loads the pages, runs
their script, and the tests read the DOM and the screenshot.

Usage: browser_test.py --fixtures <page_fixtures> --report <kolvard-report>
                       --table <HEXEN.CS> --sample <SAMPLE.WAD>
The pages: two hand-made models (tests/page/page_fixtures.cpp), and the pages
kolvard-report --html writes for the bundled sample and for the report tests'
fixture map (tests/page/fixture_map.h). Exit 77 (skipped) when no chromium is
installed."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402

BROWSER = None
PAGES = {}  # name: path
# Narrow and tall, so that the plan's height (the lesser of 76vh and 62vw)
# is the same in a screenshot and in a DOM dump, whose viewport is shorter
# than the window, and the whole plan of the fixture lies in the window.
WINDOW = (1000, 1500)

ONE_SIDED = chromium.hex_colour("#1a1a1a")
BACKGROUND = chromium.hex_colour("#fbfaf5")
KIND_COLOURS = {"exit": "#00a24a", "keydoor": "#ff8800", "untranslated": "#e0201b", "multiplayer": "#ff6f00",
                "widetag": "#ff1493", "landing": "#8a2be2", "defthing": "#e8112d", "deathmatch": "#c79100"}
EXTERNAL = re.compile(r"^\s*(https?:|//|file:)", re.I)
URL_ATTRIBUTES = ("src", "href", "xlink:href", "action", "formaction", "poster", "data", "srcset", "background",
                  "cite", "manifest", "ping")


def marks(tree, plan):
    """Marks of a plan: its paths inside g.marks, by id."""
    svg = tree.by_id[plan]
    group = next(n for n in svg.walk() if n.tag == "g" and "marks" in n.classes())
    return {n.attrs["id"]: n for n in group.walk() if n.tag == "path"}


def kind_of(mark):
    return next(c[2:] for c in mark.classes() if c.startswith("k-"))


def entry_for(tree, section, text):
    """The list entry of a place whose link reads text, within a map section."""
    for n in tree.by_id[section].walk():
        if n.tag == "a" and n.text() == text and n.parent.tag == "li" and "id" in n.parent.attrs:
            return n.parent
    raise AssertionError("no list entry for " + text)


def read_tree(path):
    with open(path, encoding="utf-8") as f:
        return chromium.parse(f.read())


class PageChecks:
    """Checks every page must pass."""

    def assert_self_contained(self, path):
        with open(path, encoding="utf-8") as f:
            html = f.read()
        self.assertNotRegex(html, r"url\s*\(", "a CSS url()")
        self.assertNotIn("@import", html)
        for node in chromium.parse(html).elements():
            for name, value in node.attrs.items():
                if name in URL_ATTRIBUTES and value is not None:
                    self.assertFalse(EXTERNAL.match(value), "%s=%r on <%s>" % (name, value, node.tag))
                    if name in ("href", "xlink:href"):
                        self.assertTrue(value.startswith("#"), "%s=%r" % (name, value))
            self.assertNotIn(node.tag, ("img", "link", "iframe", "object", "embed", "audio", "video", "image"))
            if node.tag == "script":
                self.assertNotIn("src", node.attrs)

    def assert_links_meet_marks(self, tree):
        """Every mark has a list entry f<id> linking to it, every link names a mark."""
        all_marks = {}
        for svg in tree.elements("svg"):
            if "plan" in svg.classes():
                all_marks.update(marks(tree, svg.attrs["id"]))
        self.assertTrue(all_marks)
        for mark_id in all_marks:
            entry = tree.by_id.get("f" + mark_id[1:])
            self.assertIsNotNone(entry, mark_id)
            links = [n for n in entry.walk() if n.tag == "a" and n.attrs.get("href") == "#" + mark_id]
            self.assertEqual(len(links), 1, mark_id)
        for a in tree.elements("a"):
            href = a.attrs.get("href", "")
            if re.match(r"^#m[0-9]+-[0-9]+$", href):
                self.assertIn(href[1:], all_marks)
            elif href.startswith("#"):
                self.assertIn(href[1:], tree.by_id, href)
        return all_marks

    def assert_entries_name_marks(self, tree, all_marks, cases):
        """Each (list text, kind, what the entry says, the mark's path) of map0."""
        for text, kind, says, d in cases:
            with self.subTest(text):
                entry = entry_for(tree, "map0", text)
                mark = all_marks["m" + entry.attrs["id"][1:]]
                self.assertEqual(kind_of(mark), kind)
                self.assertIn(says, entry.text())
                self.assertEqual(mark.attrs["d"], d)

    def assert_drawn(self, png, rect, kinds):
        """The plan area holds the one-sided line colour and each kind's colour."""
        counts = chromium.colour_counts(png, rect)
        total = sum(counts.values())
        self.assertGreater(total, 10000)
        self.assertLess(counts.get(BACKGROUND, 0), total * 0.995, "blank plan")
        self.assertGreater(chromium.near(counts, ONE_SIDED, 12), 300)
        for kind in kinds:
            self.assertGreater(chromium.near(counts, chromium.hex_colour(KIND_COLOURS[kind]), 12), 3, kind)


class FixturePage(unittest.TestCase, PageChecks):
    """The hand-made model of tests/page/page_fixtures.cpp."""

    @classmethod
    def setUpClass(cls):
        cls.path = PAGES["fixture"]
        cls.tree = read_tree(cls.path)

    def test_holds_no_external_reference(self):
        self.assert_self_contained(self.path)

    def test_marks_per_kind(self):
        found = {}
        for mark in marks(self.tree, "plan0").values():
            found[kind_of(mark)] = found.get(kind_of(mark), 0) + 1
        self.assertEqual(found, {"exit": 1, "keydoor": 2, "teleport": 1, "untranslated": 1, "widetag": 1,
                                 "cleared": 2, "deftexture": 1, "defthing": 1, "multiplayer": 2, "landing": 1,
                                 "stairs": 2})
        self.assertEqual(marks(self.tree, "plan1"), {})
        self.assertEqual(marks(self.tree, "plan2"), {})
        # The legend counts places: the inert door without vertexes is listed there.
        legend = {li.attrs.get("data-kind"): li.text() for li in self.tree.by_id["map0"].walk() if li.tag == "li"
                  and "tg" in li.classes()}
        self.assertIn("inert door 1", [li.text() for li in self.tree.by_id["map0"].walk() if li.tag == "li"])
        self.assertEqual(legend["deftexture"], "texture taking the default 16")
        self.assertEqual(legend["stairs"], "stairs 1")  # the step sector does not count

    def test_named_marks(self):
        all_marks = self.assert_links_meet_marks(self.tree)
        cases = [  # list text, kind, what the entry says, the mark's path (y negated)
            ("line 7", "exit", "give line 7 special 74 Teleport_NewMap(2, 0)", "M768-512l0 512"),
            ("line 13", "keydoor", "(640,512)-(640,768)", "M640-512l0-256"),
            ("line 12", "teleport", "tag 9: no sector has tag 9", "M512-256l256 0"),
            ("sector 1", "cleared", "tag 0", "M768 0l512 0 0-512-512 0 0 512z"),
            ("sector 2", "cleared", "tag 5", "M0-1024h1280v256h-1280z"),
            ("thing 4", "multiplayer", "type 66 at (400,400)", "M400-400h0"),
            ("sector 3", "stairs", "sector special 26", "M0-768h1280v256h-1280z"),
        ]
        self.assert_entries_name_marks(self.tree, all_marks, cases)
        # The finding's own fix stands in its heading.
        key = entry_for(self.tree, "map0", "line 13").parent.parent
        self.assertIn("special 13 Door_LockedRaise(tag, 35, 75, 3)", key.text())
        # A place without vertexes is listed without a mark.
        door = [n for n in self.tree.by_id["map0"].walk() if n.tag == "li" and n.text().startswith("line 40")]
        self.assertEqual(len(door), 1)
        self.assertNotIn("id", door[0].attrs)

    def test_wad_texts_stay_text(self):
        results, dom = chromium.probe(BROWSER, self.path, [], WINDOW)
        heading = next(n for n in dom.by_id["map1"].walk() if n.tag == "h2")
        self.assertTrue(heading.text().startswith("E<&\"'\u00e9? becomes MAP02"), heading.text())
        table = dom.by_id["maps"]
        self.assertIn("E<&\"'\u00e9?", [a.text() for a in table.walk() if a.tag == "a"])
        warning = next(n for n in dom.by_id["warnings"].walk() if n.tag == "b")
        self.assertEqual(warning.text(), "no MAPINFO lump: <script>alert(1)</script>")
        self.assertEqual(len(dom.elements("script")), 2)  # the page's and the probe's
        self.assertEqual(dom.elements("title")[0].text(), "kolvard-report: maps/s\u00fcd<1>.wad")
        titles = [n.text() for n in dom.by_id["map0"].walk() if n.tag == "b"]
        self.assertIn("A<B&\"'\u00e9? takes the default", titles)
        # The script ran: every plan knows its whole-map view.
        for svg in (n for n in dom.elements("svg") if "plan" in n.classes()):
            self.assertEqual(svg.attrs.get("data-home"), svg.attrs["viewbox"])

    def test_hover_and_click_link_list_and_marks(self):
        exit_entry = entry_for(self.tree, "map0", "line 7").attrs["id"]
        key_entry = entry_for(self.tree, "map0", "line 13").attrs["id"]
        thing_entry = entry_for(self.tree, "map0", "thing 5").attrs["id"]
        exit_mark, key_mark, thing_mark = ("m" + e[1:] for e in (exit_entry, key_entry, thing_entry))
        texture_mark = next(i for i, m in marks(self.tree, "plan0").items() if kind_of(m) == "deftexture")
        home = self.tree.by_id["plan0"].attrs["viewbox"]
        steps = [
            ["hover", "#" + exit_mark],
            ["leave", "#" + exit_mark],
            ["click", "a[href='#%s']" % key_mark],
            ["visibility", "#" + texture_mark],
            ["hover", "#f" + texture_mark[1:]],
            ["visibility", "#" + texture_mark],
            ["leave", "#f" + texture_mark[1:]],
            ["click", "#" + thing_mark],
            ["click", "#map0 .legend li[data-kind='exit']"],
            ["visibility", "#" + exit_mark],
            ["click", "#map0 .legend li[data-kind='exit']"],
            ["visibility", "#" + exit_mark],
            ["click", "#map0 .legend li[data-kind='deftexture']"],
            ["visibility", "#" + texture_mark],
        ]
        results, _ = chromium.probe(BROWSER, self.path, steps, WINDOW)
        for r in results:
            self.assertTrue(r["found"], r["step"])
        hovered = results[0]["state"]
        self.assertEqual(set(hovered["hi"]), {exit_mark, exit_entry})
        for words in ("line 7", "special 11 (S1 exit level)", "give line 7 special 74 Teleport_NewMap(2, 0)",
                      "kolvard-finish makes this fix.", "Heretic goes on to E1M2."):
            self.assertIn(words, hovered["info"]["info0"])
        self.assertEqual(results[1]["state"]["hi"], [])
        clicked = results[2]["state"]
        self.assertEqual(set(clicked["hi"]), {key_mark, key_entry})
        self.assertIn("line 13", clicked["info"]["info0"])
        self.assertIn("Door_LockedRaise", clicked["info"]["info0"])
        # Clicking the entry zoomed the plan onto the line (640,512)-(640,768).
        x, y, w, h = (float(v) for v in clicked["view"]["plan0"].split())
        self.assertNotEqual(clicked["view"]["plan0"], home)
        self.assertLess(abs(x + w / 2 - 640), 2)
        self.assertLess(abs(y + h / 2 + 640), 2)
        # A grouped mark shows only while pointed at.
        self.assertEqual(results[3]["visibility"], "hidden")
        self.assertEqual(results[5]["visibility"], "visible")
        self.assertIn("add A<B&\"'\u00e9? = CASTLE07 under [TEXTURES]", results[5]["state"]["info"]["info0"])
        self.assertEqual(set(results[6]["state"]["hi"]), {key_mark, key_entry})  # back to the pinned one
        self.assertEqual(set(results[7]["state"]["hi"]), {thing_mark, thing_entry})
        self.assertIn("type 68 at (1100,900)", results[7]["state"]["info"]["info0"])
        # The legend hides and shows a kind.
        self.assertEqual(results[9]["visibility"], "hidden")
        self.assertEqual(results[11]["visibility"], "visible")
        self.assertEqual(results[13]["visibility"], "visible")

    def test_screenshot_draws_the_plan(self):
        results, _ = chromium.probe(BROWSER, self.path, [["state", "body"]], WINDOW)
        rect = results[0]["state"]["rect"]["plan0"]
        self.assertLessEqual(rect[1] + rect[3], results[0]["state"]["viewport"][1])
        with tempfile.TemporaryDirectory() as scratch:
            png = chromium.screenshot(BROWSER, self.path, os.path.join(scratch, "shot.png"), WINDOW)
        width, height, _, _ = chromium.decode_png(png)
        self.assertEqual((width, height), WINDOW)
        self.assert_drawn(png, rect, ["exit", "keydoor", "untranslated", "multiplayer", "widetag", "landing",
                                      "defthing"])


class BigPage(unittest.TestCase, PageChecks):
    """A generated map of 30,000 lines."""

    @classmethod
    def setUpClass(cls):
        cls.path = PAGES["big"]
        cls.tree = read_tree(cls.path)

    def test_holds_no_external_reference(self):
        self.assert_self_contained(self.path)

    def test_lines_are_two_paths_and_marks_meet_the_list(self):
        svg = self.tree.by_id["plan0"]
        base = [n for n in svg.children if not isinstance(n, str) and n.tag == "path"]
        self.assertEqual([sorted(n.classes()) for n in base], [["two"], ["one"]])
        # 5,000 rooms of four one-sided walls: the one-sided path moves 5,000 times.
        self.assertEqual(base[1].attrs["d"].count("M"), 5000)
        found = {}
        for mark in self.assert_links_meet_marks(self.tree).values():
            found[kind_of(mark)] = found.get(kind_of(mark), 0) + 1
        self.assertEqual(found, {"untranslated": 52, "cleared": 50, "defthing": 95, "deftexture": 1})

    def test_opens_and_draws(self):
        entry = entry_for(self.tree, "map0", "line 5242").attrs["id"]
        results, dom = chromium.probe(BROWSER, self.path, [["click", "#%s a" % entry]], WINDOW)
        state = results[0]["state"]
        self.assertEqual(set(state["hi"]), {entry, "m" + entry[1:]})
        self.assertNotEqual(state["view"]["plan0"], dom.by_id["plan0"].attrs["data-home"])
        fresh, _ = chromium.probe(BROWSER, self.path, [["state", "body"]], WINDOW)
        rect = fresh[0]["state"]["rect"]["plan0"]
        with tempfile.TemporaryDirectory() as scratch:
            png = chromium.screenshot(BROWSER, self.path, os.path.join(scratch, "shot.png"), WINDOW)
        self.assertLessEqual(rect[1] + rect[3], fresh[0]["state"]["viewport"][1])
        self.assert_drawn(png, rect, ["untranslated", "defthing"])


GRADES = ["stops", "differs", "cosmetic"]


def assert_grades_fold_and_show_everything(test, tree, path):
    """Each finding shows its grade, worst first; cosmetic findings are hidden
    and the marks of those kolvard-finish fixes too (their entries folded)
    until Show everything is checked."""
    entries = [n for n in tree.by_id["map0"].walk() if n.tag == "li" and "finding" in n.classes()]
    grades = [next(c[2:] for c in n.classes() if c.startswith("g-")) for n in entries]
    test.assertEqual(grades, sorted(grades, key=GRADES.index))
    for entry, grade in zip(entries, grades):
        badge = next(n for n in entry.walk() if n.tag == "span" and "gr" in n.classes())
        test.assertEqual(badge.text(), grade)
    quiet, shown = [], []  # marks of fixed or cosmetic findings, and of the others
    for entry in entries:
        ids = [n.attrs["id"] for n in entry.walk() if n.tag == "li" and "id" in n.attrs] + (
            [entry.attrs["id"]] if "id" in entry.attrs else [])
        waits = "cos" in entry.classes() or "fx" in entry.classes()
        (quiet if waits else shown).extend("#m" + i[1:] for i in ids)
    test.assertTrue(quiet and shown, (quiet, shown))
    cosmetic = ["#" + n.attrs["id"] for n in entries if "cos" in n.classes() and "id" in n.attrs]
    cosmetic += ["#" + n.attrs["id"] for e in entries if "cos" in e.classes()
                 for n in e.walk() if n.tag == "li" and "id" in n.attrs]
    probes = [quiet[0], shown[0]] + cosmetic[:1]
    steps = [["display", p] for p in probes] + [["click", "#all"]] + [["display", p] for p in probes]
    results, _ = chromium.probe(BROWSER, path, steps, WINDOW)
    for r in results:
        test.assertTrue(r["found"], r["step"])
    before, after = results[:len(probes)], results[len(probes) + 1:]
    test.assertEqual(before[0]["display"], "none")
    test.assertNotEqual(before[1]["display"], "none")
    for r in after:
        test.assertNotEqual(r["display"], "none", r["step"])
    if cosmetic:
        test.assertEqual(before[2]["display"], "none")


def kinds_of(tree, plan):
    found = {}
    for mark in marks(tree, plan).values():
        found[kind_of(mark)] = found.get(kind_of(mark), 0) + 1
    return found


def plans(tree):
    return [n.attrs["id"] for n in tree.elements("svg") if "plan" in n.classes()]


class FixtureMapPage(unittest.TestCase, PageChecks):
    """kolvard-report --html over the report tests' fixture map, with the
    default table."""

    @classmethod
    def setUpClass(cls):
        cls.path = PAGES["fixture-map"]
        cls.tree = read_tree(cls.path)

    def test_holds_no_external_reference(self):
        self.assert_self_contained(self.path)

    def test_marks_and_list(self):
        self.assertEqual(plans(self.tree), ["plan0"])
        self.assertEqual(kinds_of(self.tree, "plan0"),
                         {"exit": 1, "keydoor": 1, "cleared": 1, "multiplayer": 1, "deftexture": 1, "limit": 1})
        all_marks = self.assert_links_meet_marks(self.tree)
        cases = [  # list text, kind, in the entry, the mark's path (y negated)
            ("line 8", "exit", "(256,100)-(256,200) special 11 tag 0", "M256-100l0-100"),
            ("line 9", "keydoor", "(512,200)-(768,200) special 26 tag 0", "M512-200l256 0"),
            ("sector 1", "cleared", "tag 3 at (784,256), box (768,0)-(1280,512)", "M768 0l0-512 512 0 0 512-512 0z"),
            ("thing 1", "multiplayer", "type 66 at (300,300)", "M300-300h0"),
        ]
        self.assert_entries_name_marks(self.tree, all_marks, cases)
        # The line whose vertex lies outside VERTEXES is listed, not drawn.
        listed = [n for n in self.tree.by_id["map0"].walk() if n.tag == "li" and n.text().startswith("line 10")]
        # (In the inert teleports and in what Hexen cannot do: monsters take it in Heretic.)
        self.assertEqual(len(listed), 2)
        for entry in listed:
            self.assertNotIn("id", entry.attrs)
        titles = [n.text() for n in self.tree.by_id["map0"].walk() if n.tag == "b"]
        self.assertTrue(any("A<B&\"'\u00e9?" in t for t in titles), titles)

    def test_hover_shows_the_fix(self):
        exit_entry = entry_for(self.tree, "map0", "line 8").attrs["id"]
        key_entry = entry_for(self.tree, "map0", "line 9").attrs["id"]
        results, _ = chromium.probe(BROWSER, self.path, [["hover", "#m" + exit_entry[1:]],
                                                         ["click", "#%s a" % key_entry]], WINDOW)
        info = results[0]["state"]["info"]["info0"]
        for words in ("line 8", "special 11 (S1 exit level)", "Teleport_EndGame", "kolvard-finish makes this fix."):
            self.assertIn(words, info)
        self.assertEqual(set(results[1]["state"]["hi"]), {key_entry, "m" + key_entry[1:]})
        self.assertIn("Door_LockedRaise(0, 16, 150, 1)", results[1]["state"]["info"]["info0"])

    def test_screenshot_draws_the_plan(self):
        results, _ = chromium.probe(BROWSER, self.path, [["state", "body"]], WINDOW)
        rect = results[0]["state"]["rect"]["plan0"]
        self.assertLessEqual(rect[1] + rect[3], results[0]["state"]["viewport"][1])
        with tempfile.TemporaryDirectory() as scratch:
            png = chromium.screenshot(BROWSER, self.path, os.path.join(scratch, "shot.png"), WINDOW, "#all")
        self.assert_drawn(png, rect, ["exit", "keydoor", "multiplayer"])

    def test_grades_fold_and_show_everything(self):
        assert_grades_fold_and_show_everything(self, self.tree, self.path)


class SamplePage(unittest.TestCase, PageChecks):
    """kolvard-report --html over the bundled sample with the default table:
    what its maps show, not how many it has."""

    @classmethod
    def setUpClass(cls):
        cls.path = PAGES["sample"]
        cls.tree = read_tree(cls.path)

    def test_holds_no_external_reference(self):
        self.assert_self_contained(self.path)

    def test_first_map_marks(self):
        heading = next(n for n in self.tree.by_id["map0"].walk() if n.tag == "h2")
        self.assertTrue(heading.text().startswith("E1M1 becomes MAP01"), heading.text())
        found = kinds_of(self.tree, "plan0")
        self.assertEqual(found.get("exit"), 1)
        self.assertEqual(found.get("cleared"), 1)
        all_marks = self.assert_links_meet_marks(self.tree)
        exit_entry = entry_for(self.tree, "map0", "line 55")
        self.assertEqual(kind_of(all_marks["m" + exit_entry.attrs["id"][1:]]), "exit")
        self.assertIn("(1296,784)-(1296,720) special 11 tag 0", exit_entry.text())
        secret = entry_for(self.tree, "map0", "sector 3")
        self.assertEqual(kind_of(all_marks["m" + secret.attrs["id"][1:]]), "cleared")
        self.assertIn("Set sector special 9 (secret) on the sector.", secret.parent.parent.text())
        # Every map of the summary table has its section, linked.
        rows = [a.attrs["href"] for a in self.tree.by_id["maps"].walk() if a.tag == "a"]
        self.assertEqual(rows, ["#map%d" % i for i in range(len(plans(self.tree)))])

    def test_screenshot_draws_the_plan(self):
        results, _ = chromium.probe(BROWSER, self.path, [["state", "body"]], WINDOW)
        rect = results[0]["state"]["rect"]["plan0"]
        self.assertLessEqual(rect[1] + rect[3], results[0]["state"]["viewport"][1])
        with tempfile.TemporaryDirectory() as scratch:
            png = chromium.screenshot(BROWSER, self.path, os.path.join(scratch, "shot.png"), WINDOW, "#all")
        self.assert_drawn(png, rect, ["exit", "deathmatch"])

    def test_grades_fold_and_show_everything(self):
        assert_grades_fold_and_show_everything(self, self.tree, self.path)
        # Shown by default: what kolvard-finish leaves, not the many things it gives deathmatch.
        results, _ = chromium.probe(BROWSER, self.path, [["state", "body"]], WINDOW)
        rect = results[0]["state"]["rect"]["plan0"]
        with tempfile.TemporaryDirectory() as scratch:
            png = chromium.screenshot(BROWSER, self.path, os.path.join(scratch, "shot.png"), WINDOW)
        counts = chromium.colour_counts(png, rect)
        self.assertEqual(chromium.near(counts, chromium.hex_colour(KIND_COLOURS["deathmatch"]), 12), 0)


def report_page(report, table, source, scratch, name):
    """The page kolvard-report --html writes for a copy of source, beside a copy of the table."""
    work = os.path.join(scratch, name)
    os.mkdir(work)
    shutil.copy(table, os.path.join(work, "HEXEN.CS"))
    shutil.copy(source, os.path.join(work, "SOURCE.WAD"))
    subprocess.run([os.path.abspath(report), "--html", "page.html", "SOURCE.WAD"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(work, "page.html")


def main():
    global BROWSER
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixtures", required=True, help="the page_fixtures program")
    parser.add_argument("--report", required=True, help="the kolvard-report program")
    parser.add_argument("--table", required=True, help="the default HEXEN.CS")
    parser.add_argument("--sample", required=True, help="the bundled SAMPLE.WAD")
    args, rest = parser.parse_known_args()
    BROWSER = chromium.find_chromium()
    if BROWSER is None:
        print("no chromium: skipped")
        return 77
    with tempfile.TemporaryDirectory(prefix="kolvard-pages-") as scratch:
        subprocess.run([args.fixtures, scratch], check=True)
        PAGES["fixture"] = os.path.join(scratch, "fixture.html")
        PAGES["big"] = os.path.join(scratch, "big.html")
        fixture_map = os.path.join(scratch, "fixture.wad")
        subprocess.run([args.fixtures, "wad", fixture_map], check=True)
        PAGES["fixture-map"] = report_page(args.report, args.table, fixture_map, scratch, "fixture-map")
        PAGES["sample"] = report_page(args.report, args.table, args.sample, scratch, "sample")
        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
