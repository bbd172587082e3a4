// Small WAD files built in code for the tests.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "wad/records.h"

namespace kolvard::testing {

using Bytes = std::vector<std::uint8_t>;

template <typename Record>
Bytes pack(const std::vector<Record>& records) {
  Bytes out(records.size() * Record::kSize);
  for (std::size_t i = 0; i < records.size(); ++i)
    encode(records[i], std::span<std::uint8_t, Record::kSize>(out.data() + i * Record::kSize, Record::kSize));
  return out;
}

template <typename Record>
std::vector<Record> unpack(std::span<const std::uint8_t> bytes) {
  std::vector<Record> out(bytes.size() / Record::kSize);
  for (std::size_t i = 0; i < out.size(); ++i)
    decode(std::span<const std::uint8_t, Record::kSize>(bytes.data() + i * Record::kSize, Record::kSize), out[i]);
  return out;
}

class WadBuilder {
 public:
  WadBuilder& lump(const std::string& name, Bytes data = {});
  WadBuilder& lump(const LumpName& name, Bytes data);
  // Header, then the lumps back to back, then the directory.
  Bytes build(const std::string& identification = "PWAD") const;

 private:
  std::vector<std::pair<LumpName, Bytes>> lumps_;
};

struct MapBuilder {
  std::vector<HereticThing> things;
  std::vector<HereticLinedef> linedefs;
  std::vector<Sidedef> sidedefs;
  std::vector<Vertex> vertexes;
  std::vector<Sector> sectors;

  std::int16_t vertex(std::int16_t x, std::int16_t y);
  std::int16_t sector(const std::string& floor = "FLOOR00", const std::string& ceiling = "FLAT504",
                      std::int16_t tag = 0, std::int16_t special = 0);
  std::int16_t side(std::int16_t sector, const std::string& middle = "GRSTNPB");
  // A line from a to b with the given sides.
  std::int16_t line(std::int16_t a, std::int16_t b, std::int16_t front, std::int16_t back = -1,
                    std::int16_t special = 0, std::int16_t tag = 0);
  // A rectangular room whose four one-sided walls face inwards; returns its
  // sector.
  std::int16_t room(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t tag = 0);
  void thing(std::int16_t x, std::int16_t y, std::int16_t type, std::int16_t options = 7, std::int16_t angle = 0);

  // The marker and the ten map lumps in Heretic's order.
  void addTo(WadBuilder& wad, const std::string& marker) const;
};

struct ParsedWad {
  WadHeader header;
  std::vector<LumpEntry> directory;
  Bytes bytes;
  Bytes lump(std::size_t index) const;
  std::string name(std::size_t index) const;
};

// Reads a WAD file's header and directory; entries must lie in the file.
ParsedWad parseWad(const Bytes& bytes);

}  // namespace kolvard::testing
