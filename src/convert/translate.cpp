/*
 * Turns the special of one Heretic line into a Hexen special with arguments and activation flags,
 * driven by a table of rules. A line's number leads through an index to its rule, and the rule
 * says where the first argument comes from: the line's tag, the tag of the door's sector or the id
 * of a landing. Where no rule exists or the target cannot be found, the line stays in the map
 * without a special, and the returned outcome tells why. Teleports depend on the landings and door
 * lines may tag sectors, so lines are not independent of what ran before.
 */
#include "convert/translate.h"

#include <array>

namespace kolvard {

namespace {

// Short names for the table's third column. The tag is taken from the line itself, while the other
// two are looked up by translateSpecial for each line.
constexpr ArgSource T = ArgSource::tag;
constexpr ArgSource D = ArgSource::doorTag;
constexpr ArgSource L = ArgSource::landingTid;
// The five activations the table uses.
constexpr std::uint16_t Cross = 0;
// These bits are ORed into the line's own flags, so the zero of Cross leaves them as they were.
constexpr std::uint16_t Repeat = kRepeatable;
constexpr std::uint16_t Use = kActivateUse;
constexpr std::uint16_t UseRepeat = kActivateUse | kRepeatable;
// The rows with this activation are the same ones that use D, the manual doors.
constexpr std::uint16_t PushRepeat = kActivatePush | kRepeatable;

// Heretic special, Hexen special, arg1 source, arg2, arg3, activation ORed in.
constexpr std::array<SpecialRule, 80> kRules = {{
    {1, 12, D, 35, 75, PushRepeat},  {2, 11, T, 35, 0, Cross},        {3, 10, T, 35, 0, Cross},
    {4, 13, T, 35, 75, Cross},       {6, 42, T, 100, 99, Cross},      {10, 62, T, 50, 75, Cross},
    {13, 112, T, 255, 0, Cross},     {14, 35, T, 25, 4, Use},         {15, 35, T, 25, 3, Use},
    {16, 10, T, 35, 0, Cross},       {18, 24, T, 35, 0, Use},         {19, 21, T, 25, 0, Cross},
    {20, 24, T, 35, 0, Use},         {21, 62, T, 50, 75, Use},        {22, 24, T, 35, 0, Cross},
    {23, 21, T, 25, 0, Use},         {25, 42, T, 100, 99, Cross},     {26, 12, D, 35, 75, PushRepeat},
    {27, 12, D, 35, 75, PushRepeat}, {28, 12, D, 35, 75, PushRepeat}, {29, 13, T, 35, 75, Use},
    {30, 24, T, 35, 0, Cross},       {31, 11, D, 35, 0, PushRepeat},  {32, 11, D, 35, 0, PushRepeat},
    {33, 11, D, 35, 0, PushRepeat},  {34, 11, D, 35, 0, PushRepeat},  {35, 112, T, 0, 0, Cross},
    {36, 21, T, 150, 0, Cross},      {37, 21, T, 25, 0, Cross},       {38, 21, T, 25, 0, Cross},
    {39, 70, L, 0, 0, Cross},        {41, 43, T, 50, 250, Use},       {42, 10, T, 35, 0, UseRepeat},
    {43, 43, T, 50, 250, UseRepeat}, {44, 42, T, 100, 99, Cross},     {45, 21, T, 25, 0, UseRepeat},
    {46, 11, D, 35, 0, PushRepeat},  {47, 24, T, 35, 0, Use},         {49, 42, T, 100, 99, Use},
    {50, 10, T, 35, 0, Use},         {55, 28, T, 55, 99, Use},        {56, 28, T, 55, 99, Cross},
    {57, 44, T, 0, 0, Cross},        {58, 35, T, 25, 3, Cross},       {59, 35, T, 25, 3, Cross},
    {60, 21, T, 25, 0, UseRepeat},   {61, 11, T, 35, 0, UseRepeat},   {62, 62, T, 50, 75, UseRepeat},
    {63, 13, T, 35, 75, UseRepeat},  {65, 28, T, 55, 99, UseRepeat},  {66, 35, T, 25, 3, UseRepeat},
    {67, 35, T, 25, 4, Use},         {68, 24, T, 35, 0, Use},         {69, 24, T, 35, 0, UseRepeat},
    {70, 21, T, 150, 0, UseRepeat},  {71, 21, T, 150, 0, Use},        {72, 42, T, 100, 99, Repeat},
    {73, 42, T, 100, 99, Repeat},    {74, 44, T, 0, 0, Repeat},       {75, 10, T, 35, 0, Repeat},
    {76, 10, T, 35, 0, Repeat},      {77, 42, T, 100, 99, Repeat},    {79, 112, T, 0, 0, Repeat},
    {81, 112, T, 255, 0, Repeat},    {82, 21, T, 25, 0, Repeat},      {83, 21, T, 25, 0, Repeat},
    {84, 21, T, 25, 0, Repeat},      {86, 11, T, 35, 0, Repeat},      {88, 62, T, 50, 75, Repeat},
    {90, 13, T, 35, 75, Repeat},     {92, 35, T, 25, 3, Repeat},      {93, 35, T, 25, 3, Repeat},
    {94, 28, T, 55, 99, Repeat},     {95, 24, T, 35, 0, Repeat},      {96, 24, T, 35, 0, Repeat},
    {97, 70, L, 0, 0, Repeat},       {98, 21, T, 150, 0, Repeat},     {100, 11, T, 200, 0, Repeat},
    {102, 21, T, 25, 0, Use},        {103, 11, T, 35, 0, Use},
}};

// Going through the unsigned type gives negative tags a defined result: 300 becomes 44 and -1
// becomes 255.
std::uint8_t lowByte(std::int16_t value) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF); }

// The line keeps its flags, so whatever they say apart from the special still holds.
void makeInert(const HereticLinedef& line, HexenLinedef& out) {
  out.flags = line.flags;
  out.special = 0;
  out.args = {};
}

// A rule supplies at most three arguments; the last two are zero for every translated line.
void setTranslated(const HereticLinedef& line, const SpecialRule& rule, std::uint8_t arg1, HexenLinedef& out) {
  out.flags = static_cast<std::int16_t>(static_cast<std::uint16_t>(line.flags) | rule.bits);
  out.special = rule.hexen;
  out.args = {arg1, rule.arg2, rule.arg3, 0, 0};
}

// A tagged door has no failure to report, so it leaves the switch and counts as translated.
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

namespace {

// For each Heretic special up to the highest in the table, its rule's place
// plus one, or 0: one load per line instead of a search.
constexpr std::size_t kRuleSlots = 104;
// The place is stored plus one so that 0 can mean no rule. Special 6 is the fifth row, index 4,
// and gets slot 5; special 5 has no row and keeps 0. With 80 rules each value fits a byte.
constexpr std::array<std::uint8_t, kRuleSlots> kRuleOfSpecial = [] {
  std::array<std::uint8_t, kRuleSlots> slots{};
  for (std::size_t i = 0; i < kRules.size(); ++i)
    slots[static_cast<std::size_t>(kRules[i].heretic)] = static_cast<std::uint8_t>(i + 1);
  return slots;
}();
// The rows ascend by Heretic special, so checking the last one covers them all. A rule for 104 or
// higher needs a larger kRuleSlots.
static_assert(kRules.back().heretic < static_cast<std::int16_t>(kRuleSlots));

}  // namespace

const SpecialRule* findSpecialRule(std::int16_t heretic) {
  // The special is a signed number read from the map, so both ends are checked before it serves as
  // an index; -5 and 200 both give null.
  if (heretic < 0 || static_cast<std::size_t>(heretic) >= kRuleSlots) return nullptr;
  const std::uint8_t slot = kRuleOfSpecial[static_cast<std::size_t>(heretic)];
  return slot == 0 ? nullptr : &kRules[slot - 1];
}

// Every path sets the flags, special and arguments of out. The result keeps the rule even when the
// line was made inert, so an observer can see which translation failed.
SpecialTranslation translateSpecial(RunContext& run, LinedefConversion& conversion, const HereticLinedef& line,
                                    HexenLinedef& out) {
  const SpecialRule* rule = findSpecialRule(line.special);
  if (rule == nullptr) {
    makeInert(line, out);
    // A line without a special and one whose special has no rule come out the same; only the
    // outcome separates them. Special 48, for example, is not in the table and is reported as
    // unknown.
    return {line.special == 0 ? SpecialOutcome::none : SpecialOutcome::unknown, nullptr, std::nullopt};
  }
  std::uint8_t arg1 = lowByte(line.tag);
  switch (rule->arg1) {
    case ArgSource::tag:
      break;
    case ArgSource::doorTag: {
      // The line's own tag plays no part for a manual door. If it is 7 and the sector behind the
      // line has tag 12, the argument becomes 12.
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
      const std::int64_t sector = firstSectorWithTag(run, conversion, line.tag);
      // Sector 0 is a valid place, so only a negative result means that no sector has the tag.
      if (sector < 0) {
        makeInert(line, out);
        return {SpecialOutcome::teleportNoSector, rule, std::nullopt};
      }
      const TeleportLanding* landing = firstLandingIn(run, conversion, sector);
      if (landing == nullptr) {
        makeInert(line, out);
        // When some landing of the map could not be placed in a sector, it may be the one wanted
        // here, so that case gets its own outcome.
        return {someLandingUnresolved(run, conversion) ? SpecialOutcome::teleportLandingUnresolved
                                                       : SpecialOutcome::teleportNoLanding,
                rule, std::nullopt};
      }
      // For special 97 with tag 5, where the first sector tagged 5 holds a landing with id 3, the
      // line gets special 70, first argument 3 and the repeat bit.
      arg1 = lowByte(landing->tid);
      break;
    }
  }
  // Only tag and landing rules arrive here; doors have returned above, together with their
  // DoorTag.
  setTranslated(line, *rule, arg1, out);
  return {SpecialOutcome::translated, rule, std::nullopt};
}

}  // namespace kolvard
