// Hexen's ACS p-codes: number, name and count of inline operands.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kolvard::acs {

// Describes one compiled ACS block as constants: a p-code table for decoding its 32-bit words, and
// the byte offsets that divide it into script code, strings and directory. A p-code's number is
// its index in the table, which gives the name and how many words follow. Script slots lie back to
// back in ascending offset order, so each one's end comes from its successor, and the last stops
// where the strings begin.
struct PCode {
  std::string_view name;
  // Counted in words, so an instruction takes 1 + operands words: LSPEC1DIRECT has 2 and fills 12
  // bytes.
  int operands;
};

// Indexed by p-code number; 0 to 101 are all the p-codes Hexen defines.
inline constexpr std::array<PCode, 102> kPCodes = {{
    {"NOP", 0}, {"TERMINATE", 0}, {"SUSPEND", 0}, {"PUSHNUMBER", 1},
    {"LSPEC1", 1}, {"LSPEC2", 1}, {"LSPEC3", 1}, {"LSPEC4", 1}, {"LSPEC5", 1},
    {"LSPEC1DIRECT", 2}, {"LSPEC2DIRECT", 3}, {"LSPEC3DIRECT", 4}, {"LSPEC4DIRECT", 5},
    {"LSPEC5DIRECT", 6}, {"ADD", 0}, {"SUBTRACT", 0}, {"MULTIPLY", 0}, {"DIVIDE", 0},
    {"MODULUS", 0}, {"EQ", 0}, {"NE", 0}, {"LT", 0}, {"GT", 0}, {"LE", 0}, {"GE", 0},
    {"ASSIGNSCRIPTVAR", 1}, {"ASSIGNMAPVAR", 1}, {"ASSIGNWORLDVAR", 1},
    {"PUSHSCRIPTVAR", 1}, {"PUSHMAPVAR", 1}, {"PUSHWORLDVAR", 1},
    {"ADDSCRIPTVAR", 1}, {"ADDMAPVAR", 1}, {"ADDWORLDVAR", 1},
    {"SUBSCRIPTVAR", 1}, {"SUBMAPVAR", 1}, {"SUBWORLDVAR", 1},
    {"MULSCRIPTVAR", 1}, {"MULMAPVAR", 1}, {"MULWORLDVAR", 1},
    {"DIVSCRIPTVAR", 1}, {"DIVMAPVAR", 1}, {"DIVWORLDVAR", 1},
    {"MODSCRIPTVAR", 1}, {"MODMAPVAR", 1}, {"MODWORLDVAR", 1},
    {"INCSCRIPTVAR", 1}, {"INCMAPVAR", 1}, {"INCWORLDVAR", 1},
    {"DECSCRIPTVAR", 1}, {"DECMAPVAR", 1}, {"DECWORLDVAR", 1},
    {"GOTO", 1}, {"IFGOTO", 1}, {"DROP", 0}, {"DELAY", 0}, {"DELAYDIRECT", 1},
    {"RANDOM", 0}, {"RANDOMDIRECT", 2}, {"THINGCOUNT", 0}, {"THINGCOUNTDIRECT", 2},
    {"TAGWAIT", 0}, {"TAGWAITDIRECT", 1}, {"POLYWAIT", 0}, {"POLYWAITDIRECT", 1},
    {"CHANGEFLOOR", 0}, {"CHANGEFLOORDIRECT", 2}, {"CHANGECEILING", 0}, {"CHANGECEILINGDIRECT", 2},
    {"RESTART", 0}, {"ANDLOGICAL", 0}, {"ORLOGICAL", 0}, {"ANDBITWISE", 0}, {"ORBITWISE", 0},
    {"EORBITWISE", 0}, {"NEGATELOGICAL", 0}, {"LSHIFT", 0}, {"RSHIFT", 0}, {"UNARYMINUS", 0},
    {"IFNOTGOTO", 1}, {"LINESIDE", 0}, {"SCRIPTWAIT", 0}, {"SCRIPTWAITDIRECT", 1},
    {"CLEARLINESPECIAL", 0}, {"CASEGOTO", 2}, {"BEGINPRINT", 0}, {"ENDPRINT", 0},
    {"PRINTSTRING", 0}, {"PRINTNUMBER", 0}, {"PRINTCHARACTER", 0}, {"PLAYERCOUNT", 0},
    {"GAMETYPE", 0}, {"GAMESKILL", 0}, {"TIMER", 0}, {"SECTORSOUND", 0}, {"AMBIENTSOUND", 0},
    {"SOUNDSEQUENCE", 0}, {"SETLINETEXTURE", 0}, {"SETLINEBLOCKING", 0}, {"SETLINESPECIAL", 0},
    {"THINGSOUND", 0}, {"ENDPRINTBOLD", 0},
}};

// Must stay equal to the index of TERMINATE in kPCodes.
inline constexpr std::int32_t kTerminate = 1;

// The fixed layout of the block.
inline constexpr std::int32_t kImageSize = 7424;
inline constexpr std::int32_t kStringStart = 7032;
// The directory fills the rest of the image: 4 + 17 * 12 bytes for scripts and 4 + 13 * 4 for
// strings make 264, and 7160 + 264 = 7424.
inline constexpr std::int32_t kDirectoryOffset = 7160;

struct ScriptSlot {
  // Hexen adds 1000 to the number of an OPEN script, so 1200 is script 200, started when the map
  // loads.
  std::int32_t storedNumber;
  std::int32_t offset;
  std::int32_t arguments;
};

// Keep offsets ascending, since slotEnd reads the next entry.
inline constexpr std::array<ScriptSlot, 17> kScriptSlots = {{
    {1, 8, 0},       {2, 856, 0},     {3, 1004, 0},    {4, 1428, 0},   {5, 1528, 0},
    {6, 1628, 0},    {7, 1632, 0},    {8, 1848, 0},    {9, 2204, 1},   {10, 2564, 0},
    {11, 2568, 0},   {12, 4992, 1},   {13, 5068, 0},   {14, 5252, 1},  {1200, 5564, 0},
    {1254, 6296, 0}, {1255, 6616, 0},
}};

// The first entry must equal kStringStart.
inline constexpr std::array<std::int32_t, 13> kStringOffsets = {
    7032, 7038, 7044, 7050, 7056, 7064, 7072, 7080, 7096, 7104, 7129, 7138, 7148};

// Where the slot of script n (0-based) ends.
constexpr std::int32_t slotEnd(std::size_t n) {
  // For n = 5 this gives 1632, leaving script 6 a single word from 1628; for n = 16 it gives 7032.
  return n + 1 < kScriptSlots.size() ? kScriptSlots[n + 1].offset : kStringStart;
}

}  // namespace kolvard::acs
