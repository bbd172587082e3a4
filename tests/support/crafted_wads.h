// Small WADs crafted against the companions' bounds: each grows one measure
// of the report or the finisher (output, memory, time) as far as its shape
// allows, for the tests that pin the bounds and for the benchmark.
#pragma once

#include "support/wad_builder.h"

namespace kolvard::testing {

// `maps` empty maps, every one marked E1M1.
Bytes sameMarkerMaps(int maps);
// One chain of `steps` stair steps (sector 0 tagged 1) and `lines` stair
// lines (special 7) on tag 1.
Bytes stairChain(int steps, int lines);
// One secret sector (special 9) faced by `lines` lines that all share one
// vertex.
Bytes secretFan(int lines);
// `entries` maps (E1M1, E1M2, ...) whose lumps are all one set of lumps of a
// map of `lines` lines, with findings on sectors and lines.
Bytes sharedLumps(int entries, int lines);
// One map of `lines` lines between random vertices, sectors facing them with
// flats HEXEN.CS lacks (every sector a finding of its own place).
Bytes manyLines(int lines);

}  // namespace kolvard::testing
