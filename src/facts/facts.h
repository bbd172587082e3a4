// Heretic's behaviour where the conversion loses it, and the Hexen record that
// restores it: exits in Heretic's map order, key doors, wall scrollers, stair
// steps, sector specials and thing options (the other line specials in
// facts/line_actions.h). One source of truth for the
// report's fix texts and for what kolvard-finish writes. Pure functions over
// records; nothing here touches a file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "locate/locate.h"
#include "tables/tables.h"
#include "wad/records.h"

namespace kolvard {

// Hexen line flag bits (Heretic's bits below 0x0200 mean the same).
inline constexpr std::uint16_t kLineTwoSided = 0x0004;
inline constexpr std::uint16_t kLineRepeat = 0x0200;
inline constexpr std::uint16_t kActivationMask = 0x1C00;
inline constexpr std::uint16_t kActivationCross = 0x0000;
inline constexpr std::uint16_t kActivationUse = 0x0400;
inline constexpr std::uint16_t kActivationImpact = 0x0C00;
// What a fixed line's special decides: how it fires and whether it repeats.
inline constexpr std::uint16_t kLineActionBits = kActivationMask | kLineRepeat;

// Hexen thing option bits.
inline constexpr std::uint16_t kThingDormant = 0x0010;
inline constexpr std::uint16_t kThingSingle = 0x0100;
inline constexpr std::uint16_t kThingCoop = 0x0200;
inline constexpr std::uint16_t kThingDeathmatch = 0x0400;
// Heretic's "multiplayer only" option bit.
inline constexpr std::uint16_t kHereticMultiplayerOnly = 0x0010;

// Hexen line specials the fixes use.
inline constexpr std::uint8_t kDoorLockedRaise = 13;
inline constexpr std::uint8_t kStairsBuildUp = 27;
inline constexpr std::uint8_t kTeleportNewMap = 74;
inline constexpr std::uint8_t kTeleportEndGame = 75;
inline constexpr std::uint8_t kScrollTextureLeft = 100;
inline constexpr std::uint8_t kScrollTextureRight = 101;

enum class FixKind {
  exit,
  keyDoor,
  scroller,
  stairs,
  sectorSpecial,
  stairStep,
  thingOptions,
  manualDoor,   // 1 and 31: the door behind the line
  lineSpecial,  // every other tagged special of Heretic's
  teleport,     // 39 and 97
  // started by kolvard-finish's scripts
  lights,
  doorTimers,
  bossFloors,
};
std::string fixKindText(FixKind kind);
// "sector 12": how the facts' reasons and notes name a sector.
std::string sectorName(std::int64_t sector);

// A Hexen line action: special, five arguments, and the flag bits to clear
// and then set. text is in Hexen's terms: "special 74 Teleport_NewMap(4, 0)";
// activation says how it fires: "use", "cross", "use, repeatable", or "" when
// the line's flags are kept.
struct LineFix {
  std::uint8_t special = 0;
  std::array<std::uint8_t, 5> args{};
  std::uint16_t clearFlags = 0;
  std::uint16_t setFlags = 0;
  std::string text;
  std::string activation;
  friend bool operator==(const LineFix&, const LineFix&) = default;
};

// The name of a special the fixes or the scripts use, as in ACC's
// zspecial.acs ("Door_Raise"); empty for the others.
std::string hexenSpecialName(std::uint8_t special);
// "special 12 Door_Raise(0, 16, 150)": the name and as many arguments as the
// special takes.
std::string hexenSpecialText(std::uint8_t special, const std::array<std::uint8_t, 5>& args);
// "use", "cross", "impact", each with ", repeatable" when the bit is set.
std::string activationText(std::uint16_t bits);
// A fix that decides how the line fires: activation and repeat bits replaced.
LineFix actionFix(std::uint8_t special, std::array<std::uint8_t, 5> args, std::uint16_t bits);

std::int16_t fixedFlags(const LineFix& fix, std::int16_t flags);
// Gives the line the fix's special, arguments and flags; sides and vertexes stay.
void applyLineFix(const LineFix& fix, HexenLinedef& line);

// What one Heretic line special needs: a fix, or why there is none, and what
// still differs from Heretic after the fix (notes).
struct LineFacts {
  FixKind kind = FixKind::exit;
  std::optional<LineFix> fix;
  std::string reason;  // set when there is no fix
  std::vector<std::string> notes;
};

// ---- Exits and Heretic's map order ----------------------------------------

struct HereticMap {
  int episode = 0;
  int map = 0;
  friend bool operator==(const HereticMap&, const HereticMap&) = default;
};

// The map of an ExMy marker whose two digits are 1-9; none otherwise.
std::optional<HereticMap> hereticMapOf(const LumpName& marker);
std::string hereticMapName(HereticMap map);
// The number in the MAPxx marker kolvard writes for the map: (e - 1) x 9 + m.
int hexenMapNumber(HereticMap map);

enum class ExitKind { normal, secret };
// Where Heretic's G_DoCompleted goes from the map: a secret exit to ExM9, a
// normal exit from ExM9 back to E1M7, E2M5, E3M5, E4M5 or E5M4, from ExM8 to
// the end of the game, otherwise to the next map. None where Heretic knows no
// next map (ExM9 of an episode above 5).
struct ExitDestination {
  bool endsGame = false;
  HereticMap map;
};
std::optional<ExitDestination> hereticExit(HereticMap from, ExitKind kind);

bool isExitSpecial(std::int16_t hereticSpecial);  // 11, 51, 52, 105
// The fix for an exit line (11, 52 normal; 51, 105 secret) of the map with
// marker `from`, in a PWAD whose map markers are `markers`: 74
// Teleport_NewMap(map, 0) where the map Heretic goes to is in the PWAD, 75
// Teleport_EndGame where Heretic ends the game or the map is missing. Switch
// exits get use activation, walk-over exits cross; not repeatable.
LineFacts exitFacts(const HereticLinedef& line, const LumpName& from, std::span<const LumpName> markers);
// The first marker of each Heretic map among `markers` (81 at most): all an
// exit asks of the PWAD's markers is which maps they name, so the callers
// pass these and each exit costs at most 81 looks, however many maps.
std::vector<LumpName> oneMarkerPerHereticMap(std::span<const LumpName> markers);

// ---- Key doors ------------------------------------------------------------

enum class KeyColour { blue, yellow, green };
inline constexpr std::array<KeyColour, 3> kKeyColours = {KeyColour::blue, KeyColour::yellow, KeyColour::green};
std::string keyColourText(KeyColour colour);
// Heretic's key things: 79 blue, 80 yellow, 73 green.
std::int16_t hereticKeyThing(KeyColour colour);
bool isHereticKeyThing(std::int16_t type);
// The key a Heretic door special needs: 26, 32 blue; 27, 34 yellow; 28, 33 green.
std::optional<KeyColour> doorKey(std::int16_t hereticSpecial);
// Hexen key things 8030-8039 open locks 1-10, 8200 lock 11.
std::optional<std::uint8_t> hexenKeyLock(std::int16_t hexenType);

struct KeyLock {
  std::int16_t hexenType = 0;         // what the table turns the Heretic key into
  std::optional<std::uint8_t> lock;   // none: that type is no Hexen key
};
struct KeyLocks {
  std::array<KeyLock, 3> byColour;    // in kKeyColours order
  const KeyLock& of(KeyColour colour) const { return byColour[static_cast<std::size_t>(colour)]; }
};
KeyLocks keyLocks(const ConversionTables& tables);
// "blue and green keys share lock 1" for each lock that two colours open.
std::vector<std::string> keyLockClashes(const KeyLocks& locks);

// ---- Wall scrollers -------------------------------------------------------

// 48 -> 100 Scroll_Texture_Left(64), 99 -> 101 Scroll_Texture_Right(64);
// flags kept.
LineFacts scrollerFacts(std::int16_t hereticSpecial);

// ---- Boss deaths ----------------------------------------------------------

// Heretic's A_BossDeath (choco src/heretic/p_enemy.c): on map 8 of an
// episode, when the last of that episode's boss dies, the floors of the
// sectors tagged 666 lower to the highest neighbouring floor; in episodes 2-5
// every other monster dies first. Hexen has nothing like it.
inline constexpr std::int16_t kBossDeathTag = 666;
// Hexen's sorcerer boss (MT_SORCBOSS): its death starts the script its
// special numbers instead of running the special (X/p_inter.c P_KillMobj).
inline constexpr std::int16_t kHexenSorcererBoss = 10080;
struct BossDeath {
  std::int16_t bossThing = 0;  // the Heretic thing type placed in the map
  std::string boss;            // "Iron Lich"
  bool killsOthers = false;
};
// The boss death of the map, none for maps other than E1M8 to E5M8.
std::optional<BossDeath> bossDeath(HereticMap map);

// ---- Dispatch -------------------------------------------------------------

bool isStairSpecial(std::int16_t hereticSpecial);  // 7, 8, 106, 107
// The kind of fix a Heretic line special belongs to, none for the others
// (and for the specials kolvard leaves untranslated that Hexen cannot do).
std::optional<FixKind> lineFixKind(std::int16_t hereticSpecial);

// ---- Sector specials ------------------------------------------------------

// What a Heretic sector special did, and the Hexen special that does it too:
// 9 (secret) and 40-51 (wind) are kept, the currents 20-39 go to the nearest
// of Hexen's 201-212; everything else has no fix (reason says why).
struct SectorFacts {
  std::string heretic;                      // "secret", "lava damage, weak"
  std::optional<std::int16_t> hexenSpecial;
  std::string hexen;                        // "sector special 204 (current east, slow)"
  std::string reason;                       // set when there is no fix
  std::vector<std::string> notes;
};
SectorFacts sectorFacts(std::int16_t hereticSpecial);
std::string hexenSectorSpecialText(std::int16_t hexenSpecial);

// ---- Things ---------------------------------------------------------------

// Heretic spawns every thing but its keys in deathmatch, and a multiplayer-
// only thing in every multiplayer game: the option bits to clear and set on
// the converted thing. Nothing for player and deathmatch starts, whose bits
// neither engine reads.
struct ThingFacts {
  std::uint16_t clearOptions = 0;
  std::uint16_t setOptions = 0;
  bool multiplayerOnly = false;
};
ThingFacts thingFacts(const HereticThing& thing);
std::int16_t fixedOptions(const ThingFacts& facts, std::int16_t options);

}  // namespace kolvard
