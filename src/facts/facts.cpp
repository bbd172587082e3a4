/*
 * Works out the Hexen values that stand in for Heretic records, with readable text beside the
 * numbers. The line functions return a LineFacts with a fix or a reason, sectorFacts answers in a
 * similar shape for sectors, and thingFacts gives bit masks. No record changes until applyLineFix
 * writes a fix into a line; fixedFlags and fixedOptions only compute a new word. An exit runs
 * through hereticMapOf, hereticExit and hexenMapNumber in that order. Calls share no mutable
 * state, since the statics are constant tables.
 */
#include "facts/facts.h"

#include <algorithm>

#include "facts/line_actions.h"
#include "text/text.h"

namespace kolvard {

namespace {

std::string argsText(std::span<const std::uint8_t> args) {
  std::string out = "(";
  for (std::size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + std::to_string(args[i]);
  return out + ")";
}

// argCount limits how many of the five argument bytes the text shows; the record itself still
// carries all five.
struct Named {
  std::uint8_t number;
  const char* name;
  std::size_t argCount;
};

// The table is static, so the returned pointer stays valid after the call. A number outside the
// table gives null, which the callers turn into an empty name or a text without one.
const Named* namedSpecial(std::uint8_t special) {
  static constexpr Named kNames[] = {
      {10, "Door_Close", 2},
      {11, "Door_Open", 2},
      {12, "Door_Raise", 3},
      {kDoorLockedRaise, "Door_LockedRaise", 4},
      {20, "Floor_LowerByValue", 3},
      {21, "Floor_LowerToLowest", 2},
      {22, "Floor_LowerToNearest", 2},
      {23, "Floor_RaiseByValue", 3},
      {24, "Floor_RaiseToHighest", 2},
      {25, "Floor_RaiseToNearest", 2},
      {kStairsBuildUp, "Stairs_BuildUp", 5},
      {28, "Floor_RaiseAndCrush", 3},
      {40, "Ceiling_LowerByValue", 3},
      {42, "Ceiling_CrushAndRaise", 3},
      {43, "Ceiling_LowerAndCrush", 3},
      {44, "Ceiling_CrushStop", 1},
      {63, "Plat_DownByValue", 4},
      {70, "Teleport", 1},
      {80, "ACS_Execute", 5},
      {kTeleportNewMap, "Teleport_NewMap", 2},
      {kTeleportEndGame, "Teleport_EndGame", 0},
      {kScrollTextureLeft, "Scroll_Texture_Left", 1},
      {kScrollTextureRight, "Scroll_Texture_Right", 1},
      {112, "Light_ChangeToValue", 2},
      {114, "Light_Glow", 4},
      {115, "Light_Flicker", 3},
      {116, "Light_Strobe", 5},
      {133, "Thing_Destroy", 1},
  };
  for (const Named& n : kNames)
    if (n.number == special) return &n;
  return nullptr;
}

}  // namespace

std::string hexenSpecialName(std::uint8_t special) {
  const Named* n = namedSpecial(special);
  return n ? n->name : "";
}

// An unnamed special shows all five arguments, because its real count is not known here. A named
// one that takes none, such as 75, gets no parentheses at all.
std::string hexenSpecialText(std::uint8_t special, const std::array<std::uint8_t, 5>& args) {
  const std::string head = "special " + std::to_string(special);
  const Named* n = namedSpecial(special);
  if (!n) return head + argsText(args);
  return head + " " + n->name + (n->argCount ? argsText(std::span<const std::uint8_t>(args).first(n->argCount)) : "");
}

std::string activationText(std::uint16_t bits) {
  const std::uint16_t activation = bits & kActivationMask;
  std::string out = activation == kActivationUse ? "use" : activation == kActivationImpact ? "impact" : "cross";
  if (bits & kLineRepeat) out += ", repeatable";
  return out;
}

// Clearing the whole action mask 0x1E00 first keeps an old activation from mixing with the new
// one. A line with flags 0x1204 and bits 0x0400 ends at 0x0404: push and repeat go, use comes in,
// and the two-sided bit stays.
LineFix actionFix(std::uint8_t special, std::array<std::uint8_t, 5> args, std::uint16_t bits) {
  LineFix fix;
  fix.special = special;
  fix.args = args;
  fix.clearFlags = kLineActionBits;
  fix.setFlags = bits;
  fix.text = hexenSpecialText(special, args);
  fix.activation = activationText(bits);
  return fix;
}

std::string sectorName(std::int64_t sector) { return "sector " + std::to_string(sector); }

std::string fixKindText(FixKind kind) {
  switch (kind) {
    case FixKind::exit: return "exits";
    case FixKind::keyDoor: return "key doors";
    case FixKind::scroller: return "wall scrollers";
    case FixKind::stairs: return "stairs";
    case FixKind::sectorSpecial: return "sector specials";
    case FixKind::stairStep: return "stair steps";
    case FixKind::thingOptions: return "thing options";
    case FixKind::manualDoor: return "manual doors";
    case FixKind::lineSpecial: return "line specials";
    case FixKind::teleport: return "teleports";
    case FixKind::lights: return "lights";
    case FixKind::doorTimers: return "door timers";
    case FixKind::bossFloors: return "boss floors";
  }
  return "";
}

// Bits are cleared before they are set, so a bit named in both masks ends up set. The work is done
// unsigned because the stored flags are a signed 16-bit field.
std::int16_t fixedFlags(const LineFix& fix, std::int16_t flags) {
  const auto bits = static_cast<std::uint16_t>((static_cast<std::uint16_t>(flags) & ~fix.clearFlags) | fix.setFlags);
  return static_cast<std::int16_t>(bits);
}

void applyLineFix(const LineFix& fix, HexenLinedef& line) {
  line.special = fix.special;
  line.args = fix.args;
  line.flags = fixedFlags(fix, line.flags);
}

// ---- Exits ----------------------------------------------------------------

std::optional<HereticMap> hereticMapOf(const LumpName& marker) {
  // 0 marks a character outside 1-9, so E0M1 or E1MA is refused by the zero test below. The length
  // test before it rules out longer names such as E1M10.
  auto digit = [](std::uint8_t c) { return c >= '1' && c <= '9' ? c - '0' : 0; };
  const std::string name = upperCase(nameToString(marker));
  if (name.size() != 4 || name[0] != 'E' || name[2] != 'M') return std::nullopt;
  const int e = digit(marker[1]), m = digit(marker[3]);
  if (e == 0 || m == 0) return std::nullopt;
  return HereticMap{e, m};
}

// Markers that name no Heretic map are dropped, and of several for one map the first is kept, in
// input order. Since at most 81 maps exist, the linear search of seen stays short.
std::vector<LumpName> oneMarkerPerHereticMap(std::span<const LumpName> markers) {
  std::vector<LumpName> out;
  std::vector<HereticMap> seen;
  for (const LumpName& m : markers) {
    const auto map = hereticMapOf(m);
    if (!map || std::find(seen.begin(), seen.end(), *map) != seen.end()) continue;
    seen.push_back(*map);
    out.push_back(m);
  }
  return out;
}

std::string hereticMapName(HereticMap map) {
  return "E" + std::to_string(map.episode) + "M" + std::to_string(map.map);
}

// Nine maps to an episode: E2M3 becomes (2 - 1) x 9 + 3 = 12, and the highest, E9M9, becomes 81.
int hexenMapNumber(HereticMap map) { return (map.episode - 1) * 9 + map.map; }

std::optional<ExitDestination> hereticExit(HereticMap from, ExitKind kind) {
  // Heretic's G_DoCompleted: the secret exit always leads to map 9; leaving
  // map 9 returns to the map after the secret exit's map; map 8 ends the
  // episode.
  static constexpr int kAfterSecret[5] = {7, 5, 5, 5, 4};
  // The secret exit is tested before the map number, so it leads to map 9 even from map 8, where a
  // normal exit would end the episode.
  if (kind == ExitKind::secret) return ExitDestination{false, {from.episode, 9}};
  if (from.map == 9) {
    // Guards the index into kAfterSecret, which has entries for episodes 1 to 5 alone.
    if (from.episode < 1 || from.episode > 5) return std::nullopt;
    return ExitDestination{false, {from.episode, kAfterSecret[from.episode - 1]}};
  }
  if (from.map == 8) return ExitDestination{true, from};
  return ExitDestination{false, {from.episode, from.map + 1}};
}

bool isExitSpecial(std::int16_t s) { return s == 11 || s == 51 || s == 52 || s == 105; }

// The special is split into two independent questions, secret or normal and walked over or used,
// and the answers pick the destination and the activation. For example, 51 on E1M3 is a used
// secret exit: with E1M9 among the markers it becomes special 74 with arguments 9 and 0, noted as
// MAP09. The caller must pass an exit special, as any other number would be read as a normal
// switch exit.
LineFacts exitFacts(const HereticLinedef& line, const LumpName& from, std::span<const LumpName> markers) {
  LineFacts out;
  out.kind = FixKind::exit;
  const bool secret = line.special == 51 || line.special == 105;
  const bool walkOver = line.special == 52 || line.special == 105;
  const std::uint16_t bits = walkOver ? kActivationCross : kActivationUse;
  const auto map = hereticMapOf(from);
  if (!map) {
    out.reason = "the map's marker " + shownName(from) + " names no Heretic map";
    return out;
  }
  const auto destination = hereticExit(*map, secret ? ExitKind::secret : ExitKind::normal);
  if (!destination) {
    out.reason = "Heretic knows no map after " + hereticMapName(*map);
    return out;
  }
  // Markers are compared as parsed maps rather than as names, so a lower-case e1m4 also counts as
  // present.
  const bool present = std::any_of(markers.begin(), markers.end(),
                                   [&](const LumpName& m) { return hereticMapOf(m) == destination->map; });
  if (destination->endsGame || !present) {
    out.fix = actionFix(kTeleportEndGame, {}, bits);
    out.notes.push_back(destination->endsGame ? "ends the game, as Heretic does after " + hereticMapName(*map)
                                              : "ends the game: map not in this PWAD");
  } else {
    // The narrowing loses nothing, because a destination found among the markers has a number of
    // at most 81.
    const auto number = static_cast<std::uint8_t>(hexenMapNumber(destination->map));
    out.fix = actionFix(kTeleportNewMap, {number, 0, 0, 0, 0}, bits);
    out.notes.push_back("to " + hereticMapName(destination->map) + " (MAP" + (number < 10 ? "0" : "") +
                        std::to_string(number) + ")");
  }
  // Hexen's exits act only from a line's front; Heretic's walk-over exits
  // fired from either side.
  if (walkOver && line.backSide >= 0) out.notes.push_back("two-sided: Hexen exits only when crossed from the front");
  return out;
}

// ---- Key doors ------------------------------------------------------------

std::string keyColourText(KeyColour c) {
  switch (c) {
    case KeyColour::blue: return "blue";
    case KeyColour::yellow: return "yellow";
    case KeyColour::green: return "green";
  }
  return "";
}

std::int16_t hereticKeyThing(KeyColour c) {
  switch (c) {
    case KeyColour::blue: return 79;
    case KeyColour::yellow: return 80;
    case KeyColour::green: return 73;
  }
  return 0;
}

bool isHereticKeyThing(std::int16_t type) { return type == 79 || type == 80 || type == 73; }

std::optional<KeyColour> doorKey(std::int16_t s) {
  switch (s) {
    case 26: case 32: return KeyColour::blue;
    case 27: case 34: return KeyColour::yellow;
    case 28: case 33: return KeyColour::green;
    default: return std::nullopt;
  }
}

// Subtracting 8029 makes the locks start at 1: 8030 gives 1 and 8039 gives 10. An empty result,
// not 0, means the type opens no lock.
std::optional<std::uint8_t> hexenKeyLock(std::int16_t type) {
  if (type >= 8030 && type <= 8039) return static_cast<std::uint8_t>(type - 8029);
  if (type == 8200) return std::uint8_t{11};
  return std::nullopt;
}

// The slots are filled in kKeyColours order, which matches the order of the KeyColour enum.
// KeyLocks::of relies on that when it indexes by the enum value, so the two orders must change
// together.
KeyLocks keyLocks(const ConversionTables& tables) {
  KeyLocks out;
  for (std::size_t i = 0; i < kKeyColours.size(); ++i) {
    // The thing the converted map really holds, the table's default included.
    const std::int16_t hexen = lookupThing(tables, hereticKeyThing(kKeyColours[i]));
    out.byColour[i] = KeyLock{hexen, hexenKeyLock(hexen)};
  }
  return out;
}

// Each pair of colours is looked at once, and a colour without a lock is skipped, so two missing
// locks do not count as a clash. Three colours on one lock give three messages, one for each pair.
std::vector<std::string> keyLockClashes(const KeyLocks& locks) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kKeyColours.size(); ++i)
    for (std::size_t j = i + 1; j < kKeyColours.size(); ++j)
      if (locks.byColour[i].lock && locks.byColour[i].lock == locks.byColour[j].lock)
        out.push_back(keyColourText(kKeyColours[i]) + " and " + keyColourText(kKeyColours[j]) +
                      " keys share lock " + std::to_string(*locks.byColour[i].lock));
  return out;
}

// ---- Scrollers ------------------------------------------------------------

LineFacts scrollerFacts(std::int16_t hereticSpecial) {
  LineFacts out;
  out.kind = FixKind::scroller;
  if (hereticSpecial != 48 && hereticSpecial != 99) {
    out.reason = "special " + std::to_string(hereticSpecial) + " is no wall scroller";
    return out;
  }
  // Heretic moves the front texture one unit a tic; Hexen moves it arg1 x
  // 1/64 unit a tic (choco src/hexen/p_anim.c: textureoffset += arg1 << 10).
  LineFix fix;
  // The fix is built without actionFix so that both flag masks stay 0 and the line keeps its own
  // flags, with activation left empty. The argument 64 makes 64 x 1/64 = 1 unit a tic, Heretic's
  // speed.
  fix.special = hereticSpecial == 48 ? kScrollTextureLeft : kScrollTextureRight;
  fix.args = {64, 0, 0, 0, 0};
  fix.text = hexenSpecialText(fix.special, fix.args);
  out.fix = fix;
  return out;
}

// ---- Boss deaths ----------------------------------------------------------

std::optional<BossDeath> bossDeath(HereticMap map) {
  if (map.map != 8) return std::nullopt;
  // E3's boss is D'Sparil: the map holds his first form (7), whose death
  // brings the second, whose death counts.
  switch (map.episode) {
    case 1: return BossDeath{6, "Iron Lich", false};
    case 2: return BossDeath{9, "Maulotaur", true};
    case 3: return BossDeath{7, "D'Sparil", true};
    case 4: return BossDeath{6, "Iron Lich", true};
    case 5: return BossDeath{9, "Maulotaur", true};
    default: return std::nullopt;
  }
}

bool isStairSpecial(std::int16_t s) { return s == 7 || s == 8 || s == 106 || s == 107; }

// The last test asks facts/line_actions.h, after the specials with a kind of their own have been
// taken out. The kinds for sectors, things and scripts are not returned from here, as they do not
// start from a line special.
std::optional<FixKind> lineFixKind(std::int16_t s) {
  if (isExitSpecial(s)) return FixKind::exit;
  if (doorKey(s)) return FixKind::keyDoor;
  if (s == 48 || s == 99) return FixKind::scroller;
  if (isStairSpecial(s)) return FixKind::stairs;
  if (s == 1 || s == 31) return FixKind::manualDoor;
  if (s == 39 || s == 97) return FixKind::teleport;
  if (isFinishedLineSpecial(s)) return FixKind::lineSpecial;
  return std::nullopt;
}

// ---- Sector specials ------------------------------------------------------

std::string hexenSectorSpecialText(std::int16_t s) {
  // Hexen's currents run in four directions of three speeds from 201, so 208 is offset 7: 7 / 3 =
  // 2 is south and 7 % 3 = 1 is medium.
  static constexpr const char* kDirections[] = {"north", "east", "south", "west"};
  static constexpr const char* kSpeeds[] = {"slow", "medium", "fast"};
  std::string what;
  if (s == 9) what = "secret";
  else if (s == 26 || s == 27) what = "stair step";
  else if (s >= 40 && s <= 51) what = "wind";
  else if (s >= 201 && s <= 212)
    what = std::string("current ") + kDirections[(s - 201) / 3] + ", " + kSpeeds[(s - 201) % 3];
  return "sector special " + std::to_string(s) + (what.empty() ? "" : " (" + what + ")");
}

// The ranges with a Hexen counterpart return early through keep, and the rest fall to the switch,
// where none records a reason and leaves hexenSpecial empty. A caller should therefore test
// hexenSpecial, not the text, to learn whether there is something to write.
SectorFacts sectorFacts(std::int16_t s) {
  SectorFacts out;
  auto keep = [&](std::int16_t hexen, std::string heretic) {
    out.heretic = std::move(heretic);
    out.hexenSpecial = hexen;
    out.hexen = hexenSectorSpecialText(hexen);
  };
  auto none = [&](std::string heretic, std::string reason) {
    out.heretic = std::move(heretic);
    out.reason = std::move(reason);
  };
  if (s == 9) {
    keep(9, "secret");
    out.notes.push_back("Hexen counts the secret but shows no total");
    return out;
  }
  // The winds have the same numbers in both games, so s is kept and the arithmetic only serves the
  // text: 47 is offset 7, south and medium.
  if (s >= 40 && s <= 51) {
    static constexpr const char* kWinds[] = {"east", "north", "south", "west"};
    static constexpr const char* kForces[] = {"weak", "medium", "strong"};
    keep(s, std::string("wind ") + kWinds[(s - 40) / 3] + ", " + kForces[(s - 40) % 3]);
    out.notes.push_back("Hexen's wind pushes players only");
    return out;
  }
  if (s >= 20 && s <= 39) {
    // Heretic pushes at 5, 10, 25, 30, 35 x 2048 (its five speeds per
    // direction), Hexen at 5, 10, 25 x 2048: the two fastest become Hexen's
    // fastest.
    static constexpr int kHereticSpeeds[] = {5, 10, 25, 30, 35};
    static constexpr const char* kDirections[] = {"east", "north", "south", "west"};
    // Heretic's currents start with east but Hexen's with north, so the first number of each
    // direction is looked up instead of computed. The entries must stay in the order of
    // kDirections above.
    static constexpr int kHexenBase[] = {204, 201, 207, 210};  // east, north, south, west
    const int direction = (s - 20) / 5, speed = (s - 20) % 5;
    // Special 33 is offset 13, so direction 2 (south) and speed 3 (30 x 2048). The speed is capped
    // at 2, which gives 207 + 2 = 209, Hexen's fast south current, and the note below records the
    // difference.
    keep(static_cast<std::int16_t>(kHexenBase[direction] + std::min(speed, 2)),
         std::string("current ") + kDirections[direction] + ", " + std::to_string(kHereticSpeeds[speed]) + " x 2048");
    if (speed > 2)
      out.notes.push_back("Hexen pushes at 25 x 2048, Heretic at " + std::to_string(kHereticSpeeds[speed]) + " x 2048");
    return out;
  }
  const std::string noLight = "Hexen has no sector special for this light";
  const std::string noDamage = "Hexen damages only on lava flat X_001, not by sector special";
  switch (s) {
    // A plain sector is the one case with neither a Hexen special nor a reason, since nothing was
    // lost.
    case 0: out.heretic = "none"; break;
    case 1: none("flickering light", noLight); break;
    case 2: none("fast strobe light", noLight); break;
    case 3: none("slow strobe light", noLight); break;
    case 4: none("fast strobe, scroll east, lava damage", noDamage); break;
    case 5: none("lava damage, weak", noDamage); break;
    case 7: none("sludge damage", noDamage); break;
    case 8: none("glowing light", noLight); break;
    case 10: none("door closes after 30 s", "Hexen has no timed door sector special"); break;
    case 11: none("damage and exit", "Hexen has no damage-and-exit sector special"); break;
    case 12: none("synchronised slow strobe", noLight); break;
    case 13: none("synchronised fast strobe", noLight); break;
    case 14: none("door opens after 5 minutes", "Hexen has no timed door sector special"); break;
    case 15: none("low friction (ice)", "Hexen's ice comes from flat F_033, not by sector special"); break;
    case 16: none("lava damage, strong", noDamage); break;
    default: none("not a Heretic sector special", "Hexen stops the game on an unknown sector special"); break;
  }
  return out;
}

// ---- Things ---------------------------------------------------------------

ThingFacts thingFacts(const HereticThing& thing) {
  // Heretic reads no option bit above 0x0010 and spawns every thing but its
  // keys in deathmatch; a multiplayer-only thing appears, awake, in every
  // multiplayer game. The game-mode bits say exactly that, whatever kolvard
  // made of the higher bits.
  ThingFacts out;
  // Both engines place player starts (1-4) and deathmatch starts (11) before
  // they read any option bit (choco src/heretic/p_mobj.c and src/hexen/p_mobj.c
  // P_SpawnMapThing), so their bits mean nothing to fix.
  if ((thing.type >= 1 && thing.type <= 4) || thing.type == 11) return out;
  // Keys are told apart because they are the one group that does not get the deathmatch bit.
  const bool key = isHereticKeyThing(thing.type);
  out.multiplayerOnly = (static_cast<std::uint16_t>(thing.options) & kHereticMultiplayerOnly) != 0;
  // The conditional binds more loosely than the bitwise or, so its second branch is single and
  // coop together. An ordinary thing gets 0x0700, a multiplayer-only one 0x0600, and a
  // multiplayer-only key just 0x0200.
  const std::uint16_t modes = static_cast<std::uint16_t>(
      (out.multiplayerOnly ? kThingCoop : kThingSingle | kThingCoop) | (key ? 0 : kThingDeathmatch));
  out.setOptions = modes;
  // Heretic's multiplayer-only bit and Hexen's dormant bit are both 0x0010, so a bit carried over
  // would make the thing spawn asleep. A multiplayer-only thing that is no key therefore clears
  // 0x0100 and 0x0010, together 0x0110.
  out.clearOptions = static_cast<std::uint16_t>(((kThingSingle | kThingCoop | kThingDeathmatch) & ~modes) |
                                                (out.multiplayerOnly ? kThingDormant : 0));
  return out;
}

// Bits outside the two masks, such as the skill bits, pass through. With the masks of a
// multiplayer-only thing, options 0x0017 become 0x0607. For player and deathmatch starts both
// masks are 0 and the options come back unchanged.
std::int16_t fixedOptions(const ThingFacts& facts, std::int16_t options) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>((static_cast<std::uint16_t>(options) & ~facts.clearOptions) | facts.setOptions));
}

}  // namespace kolvard
