#include "convert/translate.h"

#include <algorithm>
#include <array>

namespace kolvard {

namespace {

constexpr ArgSource T = ArgSource::tag;
constexpr ArgSource D = ArgSource::doorTag;
constexpr ArgSource L = ArgSource::landingTid;

// Heretic special, Hexen special, arg1 source, arg2, arg3, bits ORed in.
constexpr std::array<SpecialRule, 80> kRules = {{
    {1, 12, D, 35, 75, 0x1200},   {2, 11, T, 35, 0, 0},         {3, 10, T, 35, 0, 0},
    {4, 13, T, 35, 75, 0},        {6, 42, T, 100, 99, 0},       {10, 62, T, 50, 75, 0},
    {13, 112, T, 255, 0, 0},      {14, 35, T, 25, 4, 0x0400},   {15, 35, T, 25, 3, 0x0400},
    {16, 10, T, 35, 0, 0},        {18, 24, T, 35, 0, 0x0400},   {19, 21, T, 25, 0, 0},
    {20, 24, T, 35, 0, 0x0400},   {21, 62, T, 50, 75, 0x0400},  {22, 24, T, 35, 0, 0},
    {23, 21, T, 25, 0, 0x0400},   {25, 42, T, 100, 99, 0},      {26, 12, D, 35, 75, 0x1200},
    {27, 12, D, 35, 75, 0x1200},  {28, 12, D, 35, 75, 0x1200},  {29, 13, T, 35, 75, 0x0400},
    {30, 24, T, 35, 0, 0},        {31, 11, D, 35, 0, 0x1200},   {32, 11, D, 35, 0, 0x1200},
    {33, 11, D, 35, 0, 0x1200},   {34, 11, D, 35, 0, 0x1200},   {35, 112, T, 0, 0, 0},
    {36, 21, T, 150, 0, 0},       {37, 21, T, 25, 0, 0},        {38, 21, T, 25, 0, 0},
    {39, 70, L, 0, 0, 0},         {41, 43, T, 50, 250, 0x0400}, {42, 10, T, 35, 0, 0x0600},
    {43, 43, T, 50, 250, 0x0600}, {44, 42, T, 100, 99, 0},      {45, 21, T, 25, 0, 0x0600},
    {46, 11, D, 35, 0, 0x1200},   {47, 24, T, 35, 0, 0x0400},   {49, 42, T, 100, 99, 0x0400},
    {50, 10, T, 35, 0, 0x0400},   {55, 28, T, 55, 99, 0x0400},  {56, 28, T, 55, 99, 0},
    {57, 44, T, 0, 0, 0},         {58, 35, T, 25, 3, 0},        {59, 35, T, 25, 3, 0},
    {60, 21, T, 25, 0, 0x0600},   {61, 11, T, 35, 0, 0x0600},   {62, 62, T, 50, 75, 0x0600},
    {63, 13, T, 35, 75, 0x0600},  {65, 28, T, 55, 99, 0x0600},  {66, 35, T, 25, 3, 0x0600},
    {67, 35, T, 25, 4, 0x0400},   {68, 24, T, 35, 0, 0x0400},   {69, 24, T, 35, 0, 0x0600},
    {70, 21, T, 150, 0, 0x0600},  {71, 21, T, 150, 0, 0x0400},  {72, 42, T, 100, 99, 0x0200},
    {73, 42, T, 100, 99, 0x0200}, {74, 44, T, 0, 0, 0x0200},    {75, 10, T, 35, 0, 0x0200},
    {76, 10, T, 35, 0, 0x0200},   {77, 42, T, 100, 99, 0x0200}, {79, 112, T, 0, 0, 0x0200},
    {81, 112, T, 255, 0, 0x0200}, {82, 21, T, 25, 0, 0x0200},   {83, 21, T, 25, 0, 0x0200},
    {84, 21, T, 25, 0, 0x0200},   {86, 11, T, 35, 0, 0x0200},   {88, 62, T, 50, 75, 0x0200},
    {90, 13, T, 35, 75, 0x0200},  {92, 35, T, 25, 3, 0x0200},   {93, 35, T, 25, 3, 0x0200},
    {94, 28, T, 55, 99, 0x0200},  {95, 24, T, 35, 0, 0x0200},   {96, 24, T, 35, 0, 0x0200},
    {97, 70, L, 0, 0, 0x0200},    {98, 21, T, 150, 0, 0x0200},  {100, 11, T, 200, 0, 0x0200},
    {102, 21, T, 25, 0, 0x0400},  {103, 11, T, 35, 0, 0x0400},
}};

std::uint8_t lowByte(std::int16_t value) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF); }

void makeInert(const HereticLinedef& line, HexenLinedef& out) {
  out.flags = line.flags;
  out.special = 0;
  out.args = {};
}

void setTranslated(const HereticLinedef& line, const SpecialRule& rule, std::uint8_t arg1, HexenLinedef& out) {
  out.flags = static_cast<std::int16_t>(static_cast<std::uint16_t>(line.flags) | rule.bits);
  out.special = rule.hexen;
  out.args = {arg1, rule.arg2, rule.arg3, 0, 0};
}

SpecialOutcome doorOutcome(DoorTagResult result) {
  switch (result) {
    case DoorTagResult::noBackSide: return SpecialOutcome::doorNoBackSide;
    case DoorTagResult::backSideOutside: return SpecialOutcome::doorBackSideOutside;
    case DoorTagResult::sectorOutside: return SpecialOutcome::doorSectorOutside;
    case DoorTagResult::noTagLeft: return SpecialOutcome::doorNoTagLeft;
    case DoorTagResult::tagged: break;
  }
  return SpecialOutcome::translated;
}

}  // namespace

std::span<const SpecialRule> specialRules() { return kRules; }

const SpecialRule* findSpecialRule(std::int16_t heretic) {
  auto it = std::lower_bound(kRules.begin(), kRules.end(), heretic,
                             [](const SpecialRule& r, std::int16_t n) { return r.heretic < n; });
  return it != kRules.end() && it->heretic == heretic ? &*it : nullptr;
}

SpecialTranslation translateSpecial(RunContext& run, LinedefConversion& conversion, const HereticLinedef& line,
                                    HexenLinedef& out) {
  const SpecialRule* rule = findSpecialRule(line.special);
  if (rule == nullptr) {
    makeInert(line, out);
    return {line.special == 0 ? SpecialOutcome::none : SpecialOutcome::unknown, nullptr, std::nullopt};
  }
  std::uint8_t arg1 = lowByte(line.tag);
  switch (rule->arg1) {
    case ArgSource::tag:
      break;
    case ArgSource::doorTag: {
      const DoorTag door = tagDoorSector(run, conversion, line);
      if (door.result != DoorTagResult::tagged) {
        makeInert(line, out);
        return {doorOutcome(door.result), rule, door};
      }
      arg1 = lowByte(door.tag);
      setTranslated(line, *rule, arg1, out);
      return {SpecialOutcome::translated, rule, door};
    }
    case ArgSource::landingTid: {
      // Hexen teleports name a landing by thing id; Heretic names the sector.
      const std::int64_t sector = findSectorByTag(run, conversion, line.tag);
      if (sector < 0) {
        makeInert(line, out);
        return {SpecialOutcome::teleportNoSector, rule, std::nullopt};
      }
      auto landing = std::find_if(run.landings.begin(), run.landings.end(),
                                  [&](const TeleportLanding& t) { return t.sector == sector; });
      if (landing == run.landings.end()) {
        makeInert(line, out);
        const bool unresolved = std::any_of(run.landings.begin(), run.landings.end(),
                                            [](const TeleportLanding& t) { return t.sector < 0; });
        return {unresolved ? SpecialOutcome::teleportLandingUnresolved : SpecialOutcome::teleportNoLanding, rule,
                std::nullopt};
      }
      arg1 = lowByte(landing->tid);
      break;
    }
  }
  setTranslated(line, *rule, arg1, out);
  return {SpecialOutcome::translated, rule, std::nullopt};
}

}  // namespace kolvard
