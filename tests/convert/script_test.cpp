/*
 * Verifies the fixed block of script code that the converter adds to a map, and the step that adds
 * it. The block is checked from several sides: against a table of fixed offsets, by walking its
 * code without the listing, against the listing in behavior.acs, and against a generated file.
 * Offsets count from the block's first byte, and code, operands and tables are 4-byte words, which
 * is why positions move in steps of 4.
 */
#include "convert/script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "pcodes.h"
#include "support/conversion.h"

namespace kolvard {
namespace {

std::int32_t at32(std::span<const std::uint8_t> b, std::int32_t offset) {
  return readLe32s(b, static_cast<std::size_t>(offset));
}

TEST(ScriptImage, LayoutMatchesTheFixedTable) {
  const auto image = scriptImage();
  ASSERT_EQ(image.size(), 7424u);
  EXPECT_EQ(image[0], 'A');
  EXPECT_EQ(image[1], 'C');
  EXPECT_EQ(image[2], 'S');
  EXPECT_EQ(image[3], 0);
  EXPECT_EQ(at32(image, 4), 7160);
  EXPECT_EQ(at32(image, 7160), 17);
  // Per script its stored number, code offset and argument count, 12 bytes in all. The 17 entries
  // from 7164 end at 7164 + 204 = 7368, where the string count stands.
  const std::int32_t expected[17][3] = {
      {1, 8, 0},       {2, 856, 0},     {3, 1004, 0},    {4, 1428, 0},  {5, 1528, 0},  {6, 1628, 0},
      {7, 1632, 0},    {8, 1848, 0},    {9, 2204, 1},    {10, 2564, 0}, {11, 2568, 0}, {12, 4992, 1},
      {13, 5068, 0},   {14, 5252, 1},   {1200, 5564, 0}, {1254, 6296, 0}, {1255, 6616, 0}};
  for (int i = 0; i < 17; ++i)
    for (int f = 0; f < 3; ++f) EXPECT_EQ(at32(image, 7164 + 12 * i + 4 * f), expected[i][f]) << i << " " << f;
  EXPECT_EQ(at32(image, 7368), 13);
  const std::int32_t offsets[13] = {7032, 7038, 7044, 7050, 7056, 7064, 7072, 7080, 7096, 7104, 7129, 7138, 7148};
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(at32(image, 7372 + 4 * i), offsets[i]);
    // A string runs up to the next one's offset, its zero byte included; the last has no
    // successor, so its end is given as 7158. Two zero bytes then fill the gap to the directory at
    // 7160.
    const std::int32_t end = i < 12 ? offsets[i + 1] : 7158;
    for (std::int32_t b = offsets[i]; b < end - 1; ++b) EXPECT_GE(image[static_cast<std::size_t>(b)], 0x20) << i;
    EXPECT_EQ(image[static_cast<std::size_t>(end - 1)], 0) << "string " << i << " ends with its zero byte";
  }
  EXPECT_EQ(image[7158], 0);
  EXPECT_EQ(image[7159], 0);
}

// Walks each script's code: defined p-codes with their operands, jumps inside
// the script, string indices in range, a terminate before the next script,
// zero bytes behind it, and a delay in every backward jump's loop.
TEST(ScriptImage, EveryScriptIsValidCode) {
  const auto image = scriptImage();
  for (std::size_t n = 0; n < acs::kScriptSlots.size(); ++n) {
    const std::int32_t start = acs::kScriptSlots[n].offset;
    const std::int32_t end = acs::slotEnd(n);
    SCOPED_TRACE(::testing::Message() << "script " << acs::kScriptSlots[n].storedNumber);
    std::int32_t pc = start;
    std::int32_t lastDelay = -1;
    bool terminated = false;
    // The operand of a push directly before, or -1 after any other instruction. As -1 is below 13,
    // an index is checked only when the instruction right before its use pushed it.
    std::int32_t lastPush = -1;
    std::int32_t furthestTarget = start;  // code up to here can still run
    while (pc < end && !terminated) {
      const std::int32_t code = at32(image, pc);
      ASSERT_GE(code, 0);
      // The range must hold before the code serves as an index into kPCodes.
      ASSERT_LE(code, 101);
      const int operands = acs::kPCodes[static_cast<std::size_t>(code)].operands;
      ASSERT_LE(pc + 4 * (1 + operands), end);
      if (code == 55 || code == 56 || code == 61 || code == 62) lastDelay = pc;
      if (code == 52 || code == 53 || code == 79) {
        const std::int32_t target = at32(image, pc + 4);
        EXPECT_GE(target, start);
        EXPECT_LT(target, end);
        furthestTarget = std::max(furthestTarget, target);
        // lastDelay is the latest delay passed, so it lies inside the loop unless it stands before
        // the target. A jump at 100 back to 60 passes with a delay at 80 and fails with the last
        // one at 40.
        if (target <= pc) {
          EXPECT_GE(lastDelay, target) << "a loop without a delay";
        }
      }
      if (code == 87) {
        EXPECT_LT(lastPush, 13) << "string index";
      }
      lastPush = code == 3 ? at32(image, pc + 4) : -1;
      EXPECT_NE(code, 69) << "restart loops without a delay";
      // A terminate ends the script only when no jump seen so far leads past it. After a jump to
      // 140, a terminate at 120 closes just one branch and the walk goes on.
      terminated = code == acs::kTerminate && pc >= furthestTarget;
      pc += 4 * (1 + operands);
    }
    EXPECT_TRUE(terminated);
    for (std::int32_t b = pc; b < end; ++b) ASSERT_EQ(image[static_cast<std::size_t>(b)], 0) << b;
  }
}

// The listing's scripts, read independently of the assembler: per script its
// p-code names and operands ("@label" for a jump), per label the index of the
// instruction behind it; and the strings.
struct ListedScript {
  std::vector<std::vector<std::string>> code;
  std::map<std::string, std::size_t> labels;
};

// Hands its results back through the parameters because ASSERT_TRUE needs a function returning
// void. A failed open leaves only this function, so the vectors stay empty and the caller's size
// check stops the test.
void readListing(std::vector<ListedScript>& scripts, std::vector<std::string>& strings) {
  std::ifstream in(KOLVARD_DATA_DIR "/behavior.acs");
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);) {
    // Handled before comments are cut off, so a semicolon inside a string's text survives.
    if (line.rfind("string", 0) == 0) {
      strings.push_back(line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
      continue;
    }
    line = line.substr(0, line.find(';'));
    std::istringstream words(line);
    std::vector<std::string> tokens{std::istream_iterator<std::string>(words), {}};
    if (tokens.empty() || tokens[0] == "end") continue;
    if (tokens[0] == "script") {
      scripts.emplace_back();
    } else if (tokens[0].back() == ':') {
      // Labels and instructions go to the script opened last, so a script line must come before
      // either. A label adds no code: it stores the number of instructions so far, which is the
      // index of the next one.
      scripts.back().labels[tokens[0].substr(0, tokens[0].size() - 1)] = scripts.back().code.size();
    } else {
      scripts.back().code.push_back(tokens);
    }
  }
}

TEST(ScriptImage, DisassemblyMatchesTheListing) {
  std::vector<ListedScript> scripts;
  std::vector<std::string> strings;
  readListing(scripts, strings);
  ASSERT_EQ(scripts.size(), acs::kScriptSlots.size());
  const auto image = scriptImage();
  for (std::size_t n = 0; n < scripts.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "script " << acs::kScriptSlots[n].storedNumber);
    // A first pass gives each listed instruction its offset, needed before the comparison because
    // a jump may lead forward. An instruction takes 4 bytes per token, so a name with two operands
    // takes 12.
    std::vector<std::int32_t> offsets;
    std::int32_t pc = acs::kScriptSlots[n].offset;
    for (const auto& ins : scripts[n].code) {
      offsets.push_back(pc);
      pc += 4 * static_cast<std::int32_t>(ins.size());
    }
    pc = acs::kScriptSlots[n].offset;
    for (std::size_t i = 0; i < scripts[n].code.size(); ++i) {
      const auto& ins = scripts[n].code[i];
      const std::int32_t code = at32(image, pc);
      ASSERT_LE(code, 101);
      EXPECT_EQ(acs::kPCodes[static_cast<std::size_t>(code)].name, ins[0]) << "instruction " << i;
      // Equal operand counts keep pc, which moves by the listing's token count, in step with the
      // image.
      ASSERT_EQ(static_cast<std::size_t>(acs::kPCodes[static_cast<std::size_t>(code)].operands), ins.size() - 1);
      for (std::size_t k = 1; k < ins.size(); ++k) {
        const std::int32_t operand = at32(image, pc + 4 * static_cast<std::int32_t>(k));
        if (ins[k][0] == '@')
          EXPECT_EQ(operand, offsets.at(scripts[n].labels.at(ins[k].substr(1)))) << ins[k];
        else
          EXPECT_EQ(operand, std::stoi(ins[k])) << ins[0];
      }
      pc += 4 * static_cast<std::int32_t>(ins.size());
    }
  }
  ASSERT_EQ(strings.size(), 13u);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    const auto offset = static_cast<std::size_t>(at32(image, 7372 + 4 * static_cast<std::int32_t>(i)));
    // Building a string from a char pointer stops at the first zero byte, so a misplaced
    // terminator shows up here too.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + offset)), strings[i]);
  }
}

// The block's directory holds each script as the listing declares it: its
// number (open scripts 1000 above) and its argument count.
TEST(ScriptImage, DirectoryMatchesTheListing) {
  std::ifstream in(KOLVARD_DATA_DIR "/behavior.acs");
  ASSERT_TRUE(in);
  std::vector<std::pair<std::int32_t, std::int32_t>> declared;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, kind, args;
    std::int32_t number = 0, arguments = 0;
    if (!(words >> word) || word != "script") continue;
    ASSERT_TRUE(words >> number >> kind >> args >> arguments) << line;
    declared.emplace_back(kind == "open" ? number + 1000 : number, arguments);
  }
  const auto image = scriptImage();
  const std::int32_t directory = at32(image, 4);
  ASSERT_EQ(at32(image, directory), static_cast<std::int32_t>(declared.size()));
  for (std::size_t i = 0; i < declared.size(); ++i) {
    // Entries follow the 4-byte count. The word at entry + 4, the code offset, is left to the
    // layout test.
    const std::int32_t entry = directory + 4 + 12 * static_cast<std::int32_t>(i);
    EXPECT_EQ(at32(image, entry), declared[i].first) << i;
    EXPECT_EQ(at32(image, entry + 8), declared[i].second) << i;
  }
}

TEST(ScriptImage, EmbeddedBlockEqualsTheGeneratedOne) {
  std::ifstream in(KOLVARD_GENERATED_BEHAVIOR, std::ios::binary);
  ASSERT_TRUE(in);
  const std::vector<std::uint8_t> generated{std::istreambuf_iterator<char>(in), {}};
  const auto image = scriptImage();
  EXPECT_EQ(generated, std::vector<std::uint8_t>(image.begin(), image.end()));
}

TEST(AddScriptLump, BlockmapIsFollowedByBehavior) {
  const testing::Bytes source =
      testing::WadBuilder().lump("BLOCKMAP", {1, 2, 3}).lump("BEHAVIOR", {7}).lump("blockmap").build();
  testing::Conversion conv(source);
  addScriptLump(conv.run, 1);
  copyLump(conv.run, 2);
  addScriptLump(conv.run, 3);
  const testing::ParsedWad out = conv.finish();
  EXPECT_EQ(conv.console.text(),
            "Copying Lump \"BLOCKMAP\"... done!\r\nAdding Lump \"BEHAVIOR\"... done!\r\n"
            "Copying Lump \"BEHAVIOR\"... done!\r\n"
            "Copying Lump \"blockmap\"... done!\r\nAdding Lump \"BEHAVIOR\"... done!\r\n");
  ASSERT_EQ(out.directory.size(), 5u);
  EXPECT_EQ(out.directory[1].name, (LumpName{'B', 'E', 'H', 'A', 'V', 'I', 'O', 'R'}));
  // The added block starts behind the header and BLOCKMAP's 3 bytes. The source's own BEHAVIOR
  // stays as a separate lump of 1 byte and the empty blockmap adds none, so the second block
  // starts at 12 + 3 + 7424 + 1 = 7440.
  EXPECT_EQ(out.directory[1].filePos, 12 + 3);
  EXPECT_EQ(out.directory[1].size, 7424);
  EXPECT_EQ(out.lump(2), (testing::Bytes{7}));
  EXPECT_EQ(out.directory[4].filePos, 12 + 3 + 7424 + 1);
  const auto image = scriptImage();
  EXPECT_EQ(out.lump(4), testing::Bytes(image.begin(), image.end()));
}

}  // namespace
}  // namespace kolvard
