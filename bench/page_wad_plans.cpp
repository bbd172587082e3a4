// Writes a report page for every map of a WAD, read with the program's WAD
// layer and map geometry, with a stand-in for the report's findings of about
// the same weight: every line with a special, every sector with a special
// (outlined), every thing, and each texture name as one grouped finding.
//   page_wad_plans <wad> <page.html>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "failure/failure.h"
#include "files/posix_files.h"
#include "locate/locate.h"
#include "page/page.h"
#include "wad/map_access.h"

using namespace kolvard;

namespace {

// Entry numbers count from 1. A negative size in the directory is taken as 0, so such a lump comes
// back empty.
std::vector<std::uint8_t> lumpBytes(WadFiles& run, std::int64_t entry) {
  const LumpEntry e = sourceEntry(run, entry);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(e.size, 0)));
  readInput(run, e.filePos, bytes, Where::readLumpData);
  return bytes;
}

PlanPoint planPoint(MapPoint p) { return {p.x, p.y}; }

// `things` is the entry number of a THINGS lump. The marker is the entry just before it and the
// other lumps lie at fixed distances after it, so they are found by position and their names are
// not checked.
PageMap readMap(WadFiles& run, std::int64_t things) {
  PageMap map;
  map.marker = nameToString(sourceEntry(run, things - 1).name);
  map.hexenMarker = map.marker;
  const auto vertexes = lumpBytes(run, things + kVertexesFromThings);
  const auto linedefs = lumpBytes(run, things + kLinedefsFromThings);
  const auto sidedefs = lumpBytes(run, things + kSidedefsFromThings);
  const auto sectors = lumpBytes(run, things + kLinedefsFromThings + kSectorsFromLinedefs);
  const MapGeometry geometry = buildMapGeometry({vertexes, linedefs, sidedefs, sectors});

  // One slot for each linedef, empty when an end has no vertex, so that a line number from
  // linesFacing can index it directly.
  std::vector<std::optional<PlanSegment>> segments;
  PageFinding special{MarkKind::untranslatedSpecial, "a line special", "", {}};
  std::map<std::string, PageFinding> textures;
  for (std::size_t i = 0; i < geometry.linedefs.size(); ++i) {
    const HereticLinedef& l = geometry.linedefs[i];
    const auto a = vertexAt(geometry, l.v1), b = vertexAt(geometry, l.v2);
    // The empty slot goes in before the skip below; otherwise each later line would shift down by
    // one and sectors would get wrong outlines.
    segments.emplace_back();
    if (!a || !b) continue;
    const PlanSegment s{planPoint(*a), planPoint(*b)};
    segments.back() = s;
    map.lines.push_back({s, l.backSide >= 0});
    const auto index = static_cast<std::int64_t>(i);
    if (l.special != 0) special.places.push_back({PlaceSubject::line, index, s, "special " + std::to_string(l.special), ""});
    for (const std::int16_t side : {l.frontSide, l.backSide}) {
      // A negative side means none: a line with sides 5 and -1 contributes the textures of side 5
      // only. Numbers past the last sidedef are passed over too.
      if (side < 0 || static_cast<std::size_t>(side) >= geometry.sidedefs.size()) continue;
      const Sidedef& sd = geometry.sidedefs[static_cast<std::size_t>(side)];
      for (const LumpName& name : {sd.upperTexture, sd.middleTexture, sd.lowerTexture}) {
        const std::string text = nameToString(name);
        if (text == "-" || text.empty()) continue;
        // The first use of a name creates its finding, and later uses set the same kind and title
        // again and add a place. A sidedef with one texture both above and below adds two places.
        PageFinding& f = textures[text];
        f.kind = MarkKind::defaultTexture;
        f.title = text + " takes the default";
        f.places.push_back({PlaceSubject::side, side, s, "", ""});
      }
    }
  }
  PageFinding cleared{MarkKind::clearedSectorSpecial, "a sector special", "", {}};
  for (std::size_t s = 0; s < geometry.sectors.size(); ++s) {
    if (geometry.sectors[s].special == 0) continue;
    PlanArea area;
    // Lines without a segment are left out of the outline. A sector that no line faces still gets
    // its place, with an empty outline.
    for (const std::int64_t line : linesFacing(geometry, static_cast<std::int64_t>(s)))
      if (segments[static_cast<std::size_t>(line)]) area.outline.push_back(*segments[static_cast<std::size_t>(line)]);
    cleared.places.push_back({PlaceSubject::sector, static_cast<std::int64_t>(s), area, "", ""});
  }
  PageFinding thingList{MarkKind::defaultThing, "a thing", "", {}};
  const auto thingBytes = lumpBytes(run, things);
  // A partial record at the end is ignored: with 10-byte records, 25 bytes give things 0 and 1,
  // since 20 + 10 exceeds 25.
  for (std::size_t i = 0; i + HereticThing::kSize <= thingBytes.size(); i += HereticThing::kSize) {
    HereticThing t;
    decode(std::span<const std::uint8_t, HereticThing::kSize>(thingBytes.data() + i, HereticThing::kSize), t);
    thingList.places.push_back({PlaceSubject::thing, static_cast<std::int64_t>(i / HereticThing::kSize),
                                PlanPoint{t.x, t.y}, "type " + std::to_string(t.type), ""});
  }
  map.findings = {special, cleared, thingList};
  // The map is ordered by key, so the texture findings follow the three fixed ones in name order.
  for (auto& [name, f] : textures) map.findings.push_back(std::move(f));
  return map;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: page_wad_plans <wad> <page.html>\n");
    return 2;
  }
  PosixFileSystem files;
  StdoutConsole console;
  WadFiles run{files, console, {}, {}};
  PageModel model;
  model.source = argv[1];
  try {
    openInputWad(run, argv[1]);
    // Starts at 2 because readMap takes entry i - 1 as the marker, and includes lumpCount because
    // entries count from 1.
    for (std::int64_t i = 2; i <= lumpCount(run); ++i)
      if (nameToString(sourceEntry(run, i).name) == "THINGS") model.maps.push_back(readMap(run, i));
    closeInputWad(run);
  } catch (const RunError& e) {
    // The page is opened only after all maps are read, so a failed read leaves an existing page as
    // it was.
    std::fprintf(stderr, "%s\n", runtimeErrorText(e.code, e.where).c_str());
    return 1;
  }
  std::size_t lines = 0;
  for (const PageMap& map : model.maps) lines += map.lines.size();
  std::printf("%zu maps, %zu lines\n", model.maps.size(), lines);
  const std::string page = renderPage(model);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(page.data(), static_cast<std::streamsize>(page.size()));
  // Closing flushes what is still buffered, so a late write failure also shows in the exit status.
  out.close();
  return out ? 0 : 1;
}
