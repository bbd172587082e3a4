// Heretic's stairs in Hexen's terms. Heretic's step search (EV_BuildStairs,
// choco src/heretic/p_floor.c) starts at each sector with the line's tag and
// walks, step by step, the first two-sided line whose front faces the current
// step and whose back sector has the first step's floor flat. Hexen's
// (choco src/hexen/p_floor.c ProcessStairSector) spreads from the tagged
// sectors through every two-sided neighbour that carries sector special 26,
// then 27, 26 and so on, with the last tagged sector's floor flat. So the
// steps after the first get 26, 27, 26, ... and the line becomes
// 27 Stairs_BuildUp(tag, speed, step height, 0, 0).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "facts/facts.h"
#include "locate/locate.h"

namespace kolvard {

// Heretic raises every stair at FLOORSPEED (one unit a tic, Hexen speed 8),
// in steps of 8 (7, 8) or 16 units (106, 107).
inline constexpr std::uint8_t kStairSpeed = 8;
std::uint8_t stairStepHeight(std::int16_t hereticSpecial);

struct StairStep {
  std::int64_t sector = 0;
  std::int16_t hexenSpecial = 0;  // 26 or 27
  friend bool operator==(const StairStep&, const StairStep&) = default;
};

struct StairLine {
  std::int64_t line = 0;
  std::int16_t hereticSpecial = 0;
  std::int16_t tag = 0;
  // Heretic's chains, one per tagged sector in sector order; each begins
  // with its tagged sector. One list for all the lines of a tag (many lines
  // on one long chain would otherwise hold it again and again); null when
  // the tag cannot be used.
  std::shared_ptr<const std::vector<std::vector<std::int64_t>>> chains;
  LineFacts facts;  // the fix, or the reason (an ambiguous chain) there is none
};

struct StairPlan {
  std::vector<StairLine> lines;  // every stair line, in line order
  std::vector<StairStep> steps;  // the sector specials the fixed lines need, by sector
};

// hexenFloors: the floor flat of each sector as the converted map has it (the
// flat Hexen's builder compares); empty to compare the Heretic flats.
StairPlan planStairs(const MapGeometry& map, std::span<const LumpName> hexenFloors = {});

}  // namespace kolvard
