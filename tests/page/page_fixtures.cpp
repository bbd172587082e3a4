// Writes report pages of hand-made models, and source WADs for
// kolvard-report --html, for the browser tests and the benchmark:
//   page_fixtures <dir>                  fixture.html and big.html in <dir>
//   page_fixtures big <lines> <file>     a page: one map of about <lines> lines
//   page_fixtures wad <file>             the report tests' map (page/fixture_map.h)
//   page_fixtures bigwad <lines> <file>  a Heretic map of about <lines> lines
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "page/fixture_map.h"
#include "page/page.h"

using namespace kolvard;

namespace {

// Binary mode keeps the bytes as they are, with no change of line ends. The stream is closed
// before its state is read, because buffered data may be written only then and a full disk would
// otherwise go unnoticed. A file that could not be opened also gives false.
bool save(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return static_cast<bool>(out);
}

PlanSegment seg(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) { return {{x1, y1}, {x2, y2}}; }

// Four walls of a box, counter-clockwise.
void room(PageMap& map, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  // The order is south, east, north, west. Callers count on it and on exactly four lines per room
  // when they name lines by number.
  map.lines.push_back({seg(x0, y0, x1, y0), false});
  map.lines.push_back({seg(x1, y0, x1, y1), false});
  map.lines.push_back({seg(x1, y1, x0, y1), false});
  map.lines.push_back({seg(x0, y1, x0, y0), false});
}

// Copies the segment from the map, so the line must already be in map.lines; the index is not
// checked. A place that cannot be drawn is written out with std::monostate instead.
Place onLine(const PageMap& map, std::int64_t line, std::string detail, std::string fix = {}) {
  return {PlaceSubject::line, line, map.lines[static_cast<std::size_t>(line)].segment, std::move(detail),
          std::move(fix)};
}

// The browser tests' map: every kind of mark once or more, with the names
// and fixes the tests look for. The tests know these values; keep them in
// step with tests/page/browser_test.py.
PageModel fixtureModel() {
  PageModel model;
  // The literal is split because a hex escape takes in all the hex digits that follow, and the d
  // would become part of \xBC.
  model.source = "maps/s\xC3\xBC" "d<1>.wad";  // UTF-8 in the host's path
  model.defaultTexture = "CASTLE07";
  model.defaultFlat = "F_012";
  model.defaultThing = 9001;
  // Markup in a warning must come out as text on the page, not as an element.
  model.warnings.push_back({"no MAPINFO lump: <script>alert(1)</script>", "add a MAPINFO lump with one cluster per map"});

  PageMap map;
  map.marker = "E1M1";
  map.hexenMarker = "MAP01";
  // Rooms and joining lines go in before any finding, since the findings refer to lines by number
  // and copy their segments.
  room(map, 0, 0, 512, 512);        // lines 0-3
  room(map, 768, 0, 1280, 512);     // lines 4-7
  room(map, 0, 768, 1280, 1024);    // lines 8-11
  map.lines.push_back({seg(512, 256, 768, 256), true});   // 12
  map.lines.push_back({seg(640, 512, 640, 768), true});   // 13
  map.lines.push_back({seg(256, 512, 256, 768), true});   // 14
  map.lines.push_back({seg(1024, 512, 1024, 768), true});  // 15

  map.findings.push_back({MarkKind::exit, "special 11 (S1 exit level): no Hexen exit", "",
                          {onLine(map, 7, "(768,512)-(768,0) tag 0", "give line 7 special 74 Teleport_NewMap(2, 0)")},
                          "kolvard-finish makes this fix.", {"Heretic goes on to E1M2."}});
  map.findings.push_back({MarkKind::keyDoor,
                          "special 26 (DR blue key door): opens without a key",
                          "special 13 Door_LockedRaise(tag, 35, 75, 3)",
                          {onLine(map, 13, "(640,512)-(640,768)"), onLine(map, 14, "(256,512)-(256,768)")}});
  map.findings.push_back({MarkKind::inertTeleport, "special 97 (WR teleport): inert", "give sector a tag 9",
                          {onLine(map, 12, "tag 9: no sector has tag 9")}});
  map.findings.push_back({MarkKind::untranslatedSpecial, "special 99 (scroll): no translation", "",
                          {onLine(map, 15, "(1024,512)-(1024,768)", "special 100 Scroll_Texture_Left(64)")}});
  map.findings.push_back({MarkKind::wideTag, "tag 8000 does not fit a byte", "use a tag below 256",
                          {onLine(map, 9, "tag 8000")}});
  map.findings.push_back({MarkKind::inertDoor, "special 1 (DR door): inert", "",
                          {{PlaceSubject::line, 40, std::monostate{}, "a vertex outside VERTEXES", ""}}});
  PlanArea second;
  for (std::size_t i = 4; i < 8; ++i) second.outline.push_back(map.lines[i].segment);
  second.inside = {1024, 256};
  second.box = {{768, 0}, {1280, 512}};
  PlanArea third;
  third.inside = {640, 896};
  third.box = {{0, 768}, {1280, 1024}};
  map.findings.push_back({MarkKind::clearedSectorSpecial, "sector special 9 (secret) cleared",
                          "count the secret in a script",
                          {{PlaceSubject::sector, 1, second, "tag 0", ""}, {PlaceSubject::sector, 2, third, "tag 5", ""}}});
  PageFinding texture{MarkKind::defaultTexture, std::string("A<B&\"'\xE9\x01 takes the default"),
                      std::string("add A<B&\"'\xE9\x01 = CASTLE07 under [TEXTURES]"), {}};
  // One place on each of the 16 lines, so this finding overlaps the marks of the line findings
  // above.
  for (std::int64_t side = 0; side < 16; ++side)
    texture.places.push_back(onLine(map, side, "middle"));
  // onLine() makes places of the line kind; here the same numbers and segments are to be shown as
  // sidedefs.
  for (Place& p : texture.places) p.subject = PlaceSubject::side;
  map.findings.push_back(texture);
  map.findings.push_back({MarkKind::defaultThing, "thing type 2035 takes the default 9001", "add 2035 = HEXEN under [THINGS]",
                          {{PlaceSubject::thing, 3, PlanPoint{100, 100}, "at (100,100)", ""}}});
  map.findings.push_back({MarkKind::multiplayerThing, "multiplayer-only thing becomes deathmatch-only and dormant",
                          "clear option bit 16",
                          {{PlaceSubject::thing, 4, PlanPoint{400, 400}, "type 66 at (400,400)", ""},
                           {PlaceSubject::thing, 5, PlanPoint{1100, 900}, "type 68 at (1100,900)", ""}}});
  map.findings.push_back({MarkKind::reusedLandingId, "landing id 1 used again", "",
                          {{PlaceSubject::thing, 6, PlanPoint{900, 300}, "at (900,300)", ""}}});
  PlanArea step;
  step.box = {{0, 512}, {1280, 768}};
  // The closing 1 is the count of the finding. The step added below is a second place that gets
  // its own mark, yet the finding still counts as one.
  PageFinding stairs{MarkKind::stairs, "special 7 (S1 build stairs): no Hexen stairs", "special 8 Stairs_BuildUpDoom(2, 8, 8)",
                     {onLine(map, 10, "(1280,1024)-(0,1024)")}, "", {}, 1};
  stairs.places.push_back({PlaceSubject::sector, 3, step, "step 1", "sector special 26"});
  map.findings.push_back(stairs);
  // Has no places: it concerns the whole map, so it is counted once and has no mark.
  map.findings.push_back({MarkKind::mapWide, "E1M1 and E2M1 both become MAP01", "rename one map", {}});
  // Moved only now, as the calls to onLine() above still read map.lines.
  model.maps.push_back(std::move(map));

  PageMap named;
  // Markup, quotes, a Latin-1 byte and a control byte in a marker, which the page shows in its
  // summary table and in the map's heading.
  named.marker = "E<&\"'\xE9\x01";
  named.hexenMarker = "MAP02";
  room(named, -128, -128, 128, 128);
  model.maps.push_back(std::move(named));

  // No lines and no findings, so the plan has nothing to take its size from and falls back on its
  // least extent.
  PageMap empty;
  empty.marker = "E1M3";
  empty.hexenMarker = "MAP03";
  model.maps.push_back(std::move(empty));
  return model;
}

// A map of about `lineCount` lines: a grid of rooms joined by two-sided
// lines, with a mark of a few kinds every so often.
PageModel bigModel(std::int64_t lineCount) {
  PageModel model;
  model.source = "big.wad";
  model.defaultTexture = "CASTLE07";
  model.defaultFlat = "F_012";
  model.defaultThing = 9001;
  PageMap map;
  map.marker = "E1M1";
  map.hexenMarker = "MAP01";
  // The four findings are filled side by side over all rooms and attached at the end, so a big map
  // has few findings with many places each.
  PageFinding special{MarkKind::untranslatedSpecial, "special 99 (scroll): no translation", "", {}};
  PageFinding cleared{MarkKind::clearedSectorSpecial, "sector special 5 cleared", "", {}};
  PageFinding things{MarkKind::defaultThing, "thing type 2001 takes the default 9001", "", {}};
  PageFinding texture{MarkKind::defaultTexture, "STARTAN3 takes the default", "", {}};
  // Six lines a room: four walls and two joining lines. The division drops the rest, so 30000
  // lines give 5000 rooms, and fewer than six give none.
  const std::int64_t rooms = lineCount / 6;
  // Grows to the smallest square grid that holds all rooms: for 5000 it stops at 71, as 70 * 70 =
  // 4900 is too few and 71 * 71 = 5041 is enough.
  std::int64_t side = 1;
  while (side * side < rooms) ++side;
  for (std::int64_t r = 0; r < rooms; ++r) {
    // Rooms are 64 wide and 96 apart, which leaves a gap of 32 for the joining lines. With 71
    // columns x runs from -16000 to -9280.
    const auto x = static_cast<std::int32_t>((r % side) * 96 - 16000);
    const auto y = static_cast<std::int32_t>((r / side) * 96 - 16000);
    // Taken before the room is added, so it is the number of the room's first wall.
    const std::size_t first = map.lines.size();
    room(map, x, y, x + 64, y + 64);
    map.lines.push_back({seg(x + 64, y + 16, x + 96, y + 16), true});
    map.lines.push_back({seg(x + 16, y + 64, x + 16, y + 96), true});
    const auto lineIndex = static_cast<std::int64_t>(first);
    // Four lines after the first wall comes the first joining line, which must be in the list
    // already. The steps 97, 101, 53 and 7 are primes, so the kinds seldom fall on the same room;
    // 5000 rooms give 52 of these places.
    if (r % 97 == 0) special.places.push_back(onLine(map, lineIndex + 4, "tag 0"));
    if (r % 101 == 0) {
      PlanArea area;
      for (std::size_t i = first; i < first + 4; ++i) area.outline.push_back(map.lines[i].segment);
      area.inside = {x + 32, y + 32};
      area.box = {{x, y}, {x + 64, y + 64}};
      cleared.places.push_back({PlaceSubject::sector, r, area, "", ""});
    }
    if (r % 53 == 0) things.places.push_back({PlaceSubject::thing, r, PlanPoint{x + 32, y + 32}, "", ""});
    if (r % 7 == 0) texture.places.push_back({PlaceSubject::side, lineIndex, map.lines[first].segment, "middle", ""});
  }
  map.findings = {special, cleared, things, texture};
  model.maps.push_back(std::move(map));
  return model;
}

bool saveBytes(const std::string& path, const testing::Bytes& bytes) {
  return save(path, std::string(bytes.begin(), bytes.end()));
}

// A grid of rooms, each a sector of four walls and two two-sided detail
// lines, with findings every so often: a wall scroller, a secret, a thing
// type the default table lacks.
testing::Bytes bigWad(std::int64_t lineCount) {
  testing::MapBuilder map;
  // The same grid as in bigModel(), here as 16-bit map records. The coordinates alone fit up to
  // 508 rooms a side, where the last east wall is at 32736.
  const std::int64_t rooms = lineCount / 6;
  std::int64_t side = 1;
  while (side * side < rooms) ++side;
  for (std::int64_t r = 0; r < rooms; ++r) {
    const auto x = static_cast<std::int16_t>((r % side) * 96 - 16000);
    const auto y = static_cast<std::int16_t>((r / side) * 96 - 16000);
    // Noted before the room is added, so that its first wall can be given a special further down.
    const std::size_t wall = map.linedefs.size();
    const std::int16_t room = map.room(x, y, static_cast<std::int16_t>(x + 64), static_cast<std::int16_t>(y + 64));
    // Two slanting lines inside the room, from (x+16,y+16) to (x+24,y+48) and from (x+40,y+16) to
    // (x+48,y+48). Both of their sides face the same sector, so they divide nothing, and the thing
    // at (x+32,y+32) stands between them.
    for (const int k : {16, 40}) {
      const std::int16_t a = map.vertex(static_cast<std::int16_t>(x + k), static_cast<std::int16_t>(y + 16));
      const std::int16_t b = map.vertex(static_cast<std::int16_t>(x + k + 8), static_cast<std::int16_t>(y + 48));
      map.line(a, b, map.side(room), map.side(room));
    }
    if (r % 97 == 0) map.linedefs[wall].special = 48;
    if (r % 101 == 0) map.sectors[static_cast<std::size_t>(room)].special = 9;
    map.thing(static_cast<std::int16_t>(x + 32), static_cast<std::int16_t>(y + 32), r % 53 == 0 ? 2001 : 1);
  }
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  return wad.build();
}

}  // namespace

// Returns 0 when all is written, 1 when a file could not be written and 2 for a wrong call. A
// single argument is taken as a directory whatever its name, and it must exist, since opening a
// file does not create one.
int main(int argc, char** argv) {
  if (argc == 2) {
    const std::string dir = argv[1];
    if (!save(dir + "/fixture.html", renderPage(fixtureModel()))) return 1;
    if (!save(dir + "/big.html", renderPage(bigModel(30000)))) return 1;
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "big") == 0) return save(argv[3], renderPage(bigModel(std::stoll(argv[2])))) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "wad") == 0) return saveBytes(argv[2], testing::fixture()) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "bigwad") == 0) return saveBytes(argv[3], bigWad(std::stoll(argv[2]))) ? 0 : 1;
  std::fprintf(stderr, "usage: page_fixtures <dir> | big <lines> <file> | wad <file> | bigwad <lines> <file>\n");
  return 2;
}
