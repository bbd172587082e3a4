#include "finish/finish.h"

#include <cstdint>
#include <map>
#include <optional>

#include "finish/map_finish.h"
#include "finish/mapinfo.h"
#include "finish/reconvert.h"
#include "wad/wad_input.h"
#include "program/command_line.h"
#include "program/program.h"
#include "program/temporary.h"
#include "tables/tables.h"
#include "text/text.h"

namespace kolvard {

namespace {

std::string finishBanner() { return std::string(kFinishBannerStart) + kVersion; }

constexpr OptionRule kFinishRules[] = {{"--dry-run", ""}, kHelpOption, kVersionOption};

void usage(Console& console) {
  console.line(finishBanner());
  console.line();
  console.line("Usage: KOLVARD-FINISH [--dry-run] <source_wad> <converted_wad> <finished_wad>");
  console.line();
  console.line(" source_wad    : The Heretic pwad");
  console.line(" converted_wad : The pwad kolvard made from it");
  console.line(" finished_wad  : The finished pwad to write");
  console.line(" --dry-run     : List the fixes, write nothing");
}

constexpr const char* kFinishingSuffix = ".finishing";

// A lump kolvard-finish adds behind the converted ones.
struct AddedLump {
  LumpName name{};
  Bytes bytes;
};

// Writes the finished PWAD under a temporary name in its directory, closes
// the converted PWAD, and puts the finished file in place only then; any
// failure, a lack of memory included, erases the temporary file, so the
// finished path holds either its old file or the whole new one.
void writeFinished(FileSystem& files, WadInput& converted, const std::map<std::size_t, const Bytes*>& changed,
                   const std::vector<AddedLump>& added, const std::string& finished) {
  // The converted lumps, a changed one at its new size, then the added ones:
  // the layout is known before the first byte.
  std::vector<LumpEntry> directory = converted.directory;
  for (const AddedLump& a : added) directory.push_back(LumpEntry{0, static_cast<std::int32_t>(a.bytes.size()), a.name});
  std::int64_t position = WadHeader::kSize;
  for (std::size_t j = 0; j < directory.size(); ++j) {
    LumpEntry& e = directory[j];
    if (const auto c = changed.find(j); c != changed.end()) e.size = static_cast<std::int32_t>(c->second->size());
    e.filePos = static_cast<std::int32_t>(position);
    position += e.size;
  }
  // Hexen's WAD reader, like kolvard's, takes offsets as 32-bit.
  if (position + static_cast<std::int64_t>(directory.size() * LumpEntry::kSize) > INT32_MAX)
    fail(kDiskFull, Where::writeFinished);
  WadHeader header = converted.header;
  header.lumpCount = static_cast<std::int32_t>(directory.size());
  header.directoryOffset = static_cast<std::int32_t>(position);
  std::array<std::uint8_t, WadHeader::kSize> headerBytes{};
  encode(header, headerBytes);
  Bytes directoryBytes(directory.size() * LumpEntry::kSize);
  for (std::size_t j = 0; j < directory.size(); ++j)
    encode(directory[j],
           std::span<std::uint8_t, LumpEntry::kSize>(directoryBytes.data() + j * LumpEntry::kSize, LumpEntry::kSize));

  const TemporaryFile temporary = createTemporary(files, finished, kFinishingSuffix, Where::createFinished);
  const FileId out = temporary.file;
  bool open = true;
  try {
    auto write = [&](std::span<const std::uint8_t> bytes) { check(files.write(out, bytes), Where::writeFinished); };
    write(headerBytes);
    for (std::size_t j = 0; j < converted.directory.size(); ++j) {
      const LumpEntry& source = converted.directory[j];
      if (const auto c = changed.find(j); c != changed.end()) {
        write(*c->second);
      } else if (source.size > 0) {
        // Copied byte for byte, by the host where it can.
        check(files.seek(converted.file, source.filePos), Where::seekConverted);
        const IoResult r = files.copy(converted.file, out, source.size);
        if (r.error != 0) fail(r.error, r.onWrite ? Where::writeFinished : Where::readConverted);
        if (r.count != source.size) fail(kDeviceFault, Where::readConverted);
      }
    }
    for (const AddedLump& a : added) write(a.bytes);
    write(directoryBytes);
    open = false;
    check(files.close(out), Where::closeFinished);
    // Every input is done with before the finished file takes its place.
    closeWadInput(files, converted);
    check(renameTemporary(files, temporary, finished), Where::renameFinished);
  } catch (...) {
    // The first failure is the one reported; the clean-up's own outcome
    // cannot change it.
    if (open) files.close(out);
    dropTemporary(files, temporary);
    throw;
  }
}

// The run inside the failure runner; returns the refusal text, empty when
// the inputs were accepted.
std::string finish(FileSystem& files, Console& console, const std::string& sourcePath,
                   const std::string& convertedPath, const std::string& finishedPath, bool dryRun) {
  ConversionTables tables;
  loadConversionTables(files, tables);
  // The source as the conversion reads it, so that every source kolvard
  // converts is one kolvard-finish finishes; the converted PWAD strictly.
  WadInput source = openWadInput(files, sourcePath, kFinishSourceLocations, WadPolicy::cut);
  WadInput converted = openWadInput(files, convertedPath, kConvertedLocations);
  auto refuse = [&](const std::string& text) {
    closeWadInput(files, source);
    closeWadInput(files, converted);
    return text;
  };
  if (!source.problem.empty()) return refuse("The source pwad is not a WAD file: " + source.problem + ".");
  if (!converted.problem.empty()) return refuse("The converted pwad is not a WAD file: " + converted.problem + ".");
  if (const auto mismatch = conversionMismatch(source.directory, converted.directory))
    return refuse("The converted pwad is not kolvard's conversion of the source: " + *mismatch + ".");
  if (const auto layout = layoutMismatch(converted.header, converted.directory, converted.fileSize))
    return refuse("The converted pwad is not kolvard's conversion of the source: " + *layout + ".");

  // What kolvard writes for the source now: a converted record that differs
  // was edited after the conversion (or converted from an older source) and
  // is kept as it stands.
  const ReconvertedLumps reconverted = reconvertSource(files, sourcePath);
  const std::vector<MapPlace> places = mapPlaces(source.directory);
  std::vector<LumpName> markers;
  for (const MapPlace& p : places) markers.push_back(p.marker);
  markers = oneMarkerPerHereticMap(markers);
  const KeyLocks locks = keyLocks(tables);
  std::vector<MapResult> results;
  results.reserve(places.size());
  std::map<std::size_t, const Bytes*> changed;  // converted entry: its finished bytes
  std::string list;                             // the maps' list, as each is finished
  std::map<std::array<std::pair<std::int64_t, std::int64_t>, 4>, ListingPlaces> listingPlaces;
  for (const MapPlace& p : places) {
    console.write("Finishing Map \"" + shownName(p.marker) + "\"... ");
    if (!p.inHereticOrder) {
      results.push_back(skippedMap(p.marker, "its lumps are not in Heretic's order"));
    } else {
      auto sourceLump = [&](std::size_t after) { return readLump(files, source, source.directory[p.source + after]); };
      auto convertedLump = [&](std::size_t after) {
        return readLump(files, converted, converted.directory[p.converted + after]);
      };
      const SourceMapLumps heretic{sourceLump(kThingsAfterMarker), sourceLump(kLinedefsAfterMarker),
                                   sourceLump(kSidedefsAfterMarker), sourceLump(kVertexesAfterMarker),
                                   sourceLump(kSectorsAfterMarker), sourceLump(kSegsAfterMarker),
                                   sourceLump(kSubsectorsAfterMarker), sourceLump(kNodesAfterMarker)};
      const ConvertedMapLumps hexen{convertedLump(kThingsAfterMarker), convertedLump(kLinedefsAfterMarker),
                                    convertedLump(kSectorsAfterMarker), convertedLump(kBehaviorAfterMarker)};
      auto differing = [&](std::size_t after, const Bytes& lump, std::size_t recordSize) {
        const auto expected = reconverted.find(static_cast<std::int64_t>(p.source + after) + 1);
        return expected == reconverted.end() ? std::set<std::int64_t>{}
                                             : differingRecords(expected->second, lump, recordSize);
      };
      const EditedRecords edited{differing(kThingsAfterMarker, hexen.things, HexenThing::kSize),
                                 differing(kLinedefsAfterMarker, hexen.linedefs, HexenLinedef::kSize),
                                 differing(kSectorsAfterMarker, hexen.sectors, Sector::kSize)};
      results.push_back(finishMap(p.marker, markers, locks, heretic, hexen, edited));
      MapResult& r = results.back();
      changed[p.converted + kThingsAfterMarker] = &r.finished.things;
      changed[p.converted + kLinedefsAfterMarker] = &r.finished.linedefs;
      changed[p.converted + kSectorsAfterMarker] = &r.finished.sectors;
      // A map whose scripts kolvard-finish compiles gets a larger BEHAVIOR.
      if (!r.finished.behavior.empty()) changed[p.converted + kBehaviorAfterMarker] = &r.finished.behavior;
    }
    // Listed now: what the list needs of the map's geometry and facts goes
    // with it, and only the finished lumps stay until they are written.
    MapResult& r = results.back();
    // Maps on the same source lumps locate their sectors once.
    std::array<std::pair<std::int64_t, std::int64_t>, 4> lumps{};
    for (std::size_t k = 0; const std::size_t after : {kLinedefsAfterMarker, kSidedefsAfterMarker, kVertexesAfterMarker,
                                                         kSectorsAfterMarker}) {
      const std::size_t e = p.source + after;
      if (e < source.directory.size()) lumps[k] = {source.directory[e].filePos, source.directory[e].size};
      ++k;
    }
    list += finishListText(r, p.inHereticOrder ? &listingPlaces[lumps] : nullptr);
    r.geometry = {};
    r.facts = {};
    console.line("done!");
  }
  closeWadInput(files, source);
  console.line();
  if (results.empty())
    console.line("The source pwad holds no Heretic map: nothing to finish.");
  else
    console.write(list);
  // MAPINFO: the source's own reaches the finished PWAD as kolvard copied it.
  std::vector<AddedLump> added;
  if (!results.empty()) {
    console.line();
    const std::vector<MapInfoEntry> entries = mapInfoEntries(markers, tables);
    if (hasMapInfo(source.directory)) {
      console.write(mapInfoKeptText());
    } else if (!entries.empty()) {
      const std::string text = mapInfoText(entries);
      added.push_back({makeName("MAPINFO"), Bytes(text.begin(), text.end())});
      console.write(mapInfoWrittenText(entries));
    }
    console.write(musicText());
  }
  console.line();
  if (dryRun) {
    console.line("Dry run: nothing written.");
  } else {
    console.write("Writing \"" + shownText(finishedPath) + "\"... ");
    writeFinished(files, converted, changed, added, finishedPath);
    console.line("done!");
    return "";
  }
  closeWadInput(files, converted);
  return "";
}

}  // namespace

std::string finishingName(FileSystem& files, const std::string& finished) {
  int n = 0;
  while (n + 1 < kTemporaryNames && files.exists(temporaryName(finished, kFinishingSuffix, n))) ++n;
  return temporaryName(finished, kFinishingSuffix, n);
}

int runFinish(FileSystem& files, Console& console, const std::vector<std::string>& arguments) {
  const ParsedCommandLine parsed = parseCommandLine(arguments, kFinishRules);
  if (parsed.line && parsed.line->has(kHelpOption.name)) {
    usage(console);
    return 0;
  }
  if (parsed.line && parsed.line->has(kVersionOption.name)) {
    console.line(finishBanner());
    return 0;
  }
  if (!parsed.line || parsed.line->paths.size() != 3) {
    usage(console);
    console.line();
    return refuse(console, "kolvard-finish: " + (parsed.line ? std::string("it takes three paths, not ") +
                                                                   std::to_string(parsed.line->paths.size())
                                                             : parsed.error));
  }
  const bool dryRun = parsed.line->has("--dry-run");
  const std::vector<std::string>& paths = parsed.line->paths;
  const std::string source = normalisePath(paths[0]);
  const std::string converted = normalisePath(paths[1]);
  const std::string finished = normalisePath(paths[2]);
  if (!checkSourceExists(files, console, source)) return kRefused;
  if (!files.exists(converted)) return refuse(console, "Your converted pwad does not exist.");
  if (files.sameFile(source, converted)) return refuse(console, "The converted pwad cannot be the source pwad.");
  if (files.sameFile(finished, source) || files.sameFile(finished, converted))
    return refuse(console, "The finished pwad cannot be the source or the converted pwad.");
  // HEXEN.CS is read before the finished file takes its place, and renaming
  // over it would replace the user's table.
  if (files.sameFile(finished, kTableFileName))
    return refuse(console, std::string("The conversion table ") + kTableFileName + " cannot be the finished pwad.");
  // A kolvard run in this directory may hold its working copy there.
  if (files.sameFile(finished, kWorkingCopy))
    return refuse(console, std::string("The working copy ") + kWorkingCopy + " cannot be the finished pwad.");
  std::string refusal;
  const int code = runOnConsole(console, [&] {
    refusal = finish(files, console, source, converted, finished, dryRun);
  });
  if (code != 0) return code;
  if (!refusal.empty()) return refuse(console, refusal);
  return 0;
}

}  // namespace kolvard
