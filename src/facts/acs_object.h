// Hexen's compiled script object (the BEHAVIOR lump), as X/p_acs.c
// P_LoadACScripts reads it: "ACS\0", the directory's offset, the p-code of
// every script, the strings, then the directory (the scripts' numbers, code
// offsets and argument counts, then the strings' offsets). Every number is a
// 32-bit little-endian int; offsets count from the lump's start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kolvard {

// The p-codes the scripts of kolvard-finish use (X/p_acs.c PCodeCmds order).
namespace pcode {
inline constexpr std::int32_t kTerminate = 1;
inline constexpr std::int32_t kPushNumber = 3;
inline constexpr std::int32_t kLSpec1Direct = 9;  // LSPEC1DIRECT .. LSPEC5DIRECT: 9 .. 13
inline constexpr std::int32_t kLessThan = 21;
inline constexpr std::int32_t kAssignMapVar = 26;
inline constexpr std::int32_t kPushMapVar = 29;
inline constexpr std::int32_t kIncMapVar = 47;
inline constexpr std::int32_t kDelayDirect = 56;
inline constexpr std::int32_t kThingCountDirect = 60;
inline constexpr std::int32_t kIfNotGoto = 79;
}  // namespace pcode

// Open scripts are stored 1000 above their number (X/p_acs.c
// P_LoadACScripts starts those at once).
inline constexpr std::int32_t kOpenScriptBase = 1000;

// One script's code as words: p-codes and their operands. A jump's operand
// is an absolute offset, filled in when the script is laid out.
class AcsCode {
 public:
  // A line special with constant arguments (1 to 5): LSPECnDIRECT.
  void special(std::uint8_t number, std::span<const std::uint8_t> args);
  void op(std::int32_t pcode) { words_.push_back(pcode); }
  void op(std::int32_t pcode, std::int32_t operand) {
    words_.push_back(pcode);
    words_.push_back(operand);
  }
  void op(std::int32_t pcode, std::int32_t first, std::int32_t second) {
    op(pcode, first);
    words_.push_back(second);
  }
  // A jump whose target is the next mark(); returns the jump for mark().
  std::size_t jump(std::int32_t pcode);
  // The jump's target: the word that follows.
  void mark(std::size_t jump) { targets_.push_back({jump, words_.size()}); }
  // The words with each jump aimed at `base` + 4 x its target word.
  std::vector<std::int32_t> laidOut(std::int32_t base) const;
  std::size_t size() const { return words_.size(); }

 private:
  std::vector<std::int32_t> words_;
  std::vector<std::pair<std::size_t, std::size_t>> targets_;  // operand word, target word
};

struct AcsScript {
  std::int32_t number = 0;  // 0-999
  bool open = false;
  std::int32_t arguments = 0;
  AcsCode code;
};

// The object with the scripts added behind its own: its bytes up to its
// directory stay as they are (every script, string and jump it holds keeps
// its offset), the new code follows, then the directory with its own scripts
// first. None when the object is malformed, a number is taken, or the lump
// would pass 2 GiB.
std::optional<std::vector<std::uint8_t>> addScripts(std::span<const std::uint8_t> object,
                                                   std::span<const AcsScript> scripts);

}  // namespace kolvard
