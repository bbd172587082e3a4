// The map the page tests run the report over (tests/report/report_page_test.cpp
// and, through page_fixtures, the browser tests).
#pragma once

#include <string>

#include "support/wad_builder.h"

namespace kolvard::testing {

// A weird texture name: markup, quotes, a Latin-1 byte and a control byte.
inline const std::string kOddTexture = "A<B&\"'\xE9\x01";

// One map with a finding of each way a place is drawn: lines, a sector, a
// thing, sidedefs (on their lines), and a line whose vertex lies outside
// VERTEXES (listed, not drawn).
inline Bytes fixture() {
  MapBuilder map;
  map.room(0, 0, 512, 512);        // sector 0, lines 0-3
  map.room(768, 0, 1280, 512, 3);  // sector 1, lines 4-7
  map.sectors[1].special = 9;      // secret
  map.sidedefs[0].middleTexture = makeName(kOddTexture);
  const std::int16_t a = map.vertex(256, 100), b = map.vertex(256, 200);
  map.line(a, b, 0, -1, 11);  // line 8: exit switch
  const std::int16_t door = map.sector("FLOOR00", "FLAT504");
  const std::int16_t c = map.vertex(512, 200), d = map.vertex(768, 200);
  map.line(c, d, map.side(0), map.side(door), 26);  // line 9: blue key door
  map.line(a, 999, 0, -1, 97, 9);                    // line 10: its second vertex lies outside VERTEXES
  map.thing(100, 100, 1);
  map.thing(300, 300, 66, 7 | 16);  // thing 1: multiplayer only
  WadBuilder wad;
  map.addTo(wad, "E1M1");
  return wad.build();
}

}  // namespace kolvard::testing
