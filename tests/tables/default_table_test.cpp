// The bundled HEXEN.CS, read under the program's own rules, gives exactly the
// entries its lines intend, and every Hexen name and type it produces exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "tables/tables.h"

namespace kolvard {
namespace {

std::string readText(const std::string& path) {
  // Binary mode keeps the CR LF pairs, which text mode on Windows would turn into single LFs
  // before the line-end check sees them.
  std::ifstream in(path, std::ios::binary);
  // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. A file
  // that does not open is reported and then read as empty.
  EXPECT_TRUE(in) << path;
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

// Non-comment lines of a reference list (first column for .tsv files).
std::set<std::string> referenceColumn(const std::string& file, bool skipHeader) {
  std::set<std::string> out;
  std::istringstream in(readText(std::string(KOLVARD_REFERENCE_DIR) + "/" + file));
  std::string line;
  if (skipHeader) std::getline(in, line);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Without a tab, find gives npos and substr takes the whole line, so the same code serves the
    // plain lists and the .tsv files.
    out.insert(line.substr(0, line.find('\t')));
  }
  return out;
}

struct DefaultTable : ::testing::Test {
  // Runs before each test. The parsed tables and the raw lines come from the same text, so a test
  // can hold one against the other.
  void SetUp() override {
    text = readText(std::string(KOLVARD_DATA_DIR) + "/HEXEN.CS");
    parseConversionTables(text, tables);
    lines = tableFileLines(text);
  }
  std::string text;
  ConversionTables tables;
  std::vector<std::string> lines;
};

TEST_F(DefaultTable, EveryLineIsWhatItLooksLike) {
  EXPECT_EQ(text.find('\t'), std::string::npos);
  // With CR LF an empty line reads CR LF CR LF, so two LFs side by side mean that an empty line
  // ended in a bare LF.
  EXPECT_EQ(text.find("\n\n"), std::string::npos) << "line ends are CR LF";
  std::string section;
  std::size_t textures = 0, flats = 0, things = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      // Section names must match exactly, because the checks and counts below compare against
      // these same strings.
      EXPECT_TRUE(line == "[DEFAULTS]" || line == "[TEXTURES]" || line == "[FLATS]" || line == "[THINGS]");
      section = line;
      continue;
    }
    // ASSERT stops the test here, as the rules below depend on the section; the count of "=" is
    // asserted likewise, since the split into key and value needs exactly one.
    ASSERT_FALSE(section.empty()) << "an entry before the first section";
    // One "=", no spaces, names within 8 characters, upper case already.
    ASSERT_EQ(std::count(line.begin(), line.end(), '='), 1);
    EXPECT_EQ(line.find(' '), std::string::npos);
    EXPECT_EQ(upperCase(line), line);
    const std::string key = line.substr(0, line.find('=')), value = line.substr(line.find('=') + 1);
    EXPECT_FALSE(key.empty());
    EXPECT_FALSE(value.empty());
    if (section == "[THINGS]" || key == "DEFAULTTHING") {
      // Converting to a number and back must give the same text. DEFAULTTHING is let through
      // because it is a word, and only its value is a number.
      EXPECT_EQ(intToString(stringToInt(key)) == key || key == "DEFAULTTHING", true);
      EXPECT_EQ(intToString(stringToInt(value)), value) << "a number that reads as written";
    } else {
      EXPECT_LE(value.size(), 8u);
      // Keys under [DEFAULTS] are setting names, not lump names, and may be longer: DEFAULTTHING
      // has 12 characters.
      if (section != "[DEFAULTS]") {
        EXPECT_LE(key.size(), 8u);
      }
    }
    // Each comparison adds 1 or 0, so every entry line is counted under its own section.
    textures += section == "[TEXTURES]";
    flats += section == "[FLATS]";
    things += section == "[THINGS]";
  }
  // The parser must hold as many entries as there are lines, so an entry it dropped or merged
  // shows up as a difference.
  EXPECT_EQ(tables.textureMap.size(), textures);
  EXPECT_EQ(tables.flatMap.size(), flats);
  EXPECT_EQ(tables.thingMap.size(), things);
}

TEST_F(DefaultTable, CoversEveryHereticNameOnce) {
  std::set<std::string> textureKeys, flatKeys;
  std::set<int> thingKeys;
  // insert reports false in second when the key is already there, which is how a duplicate entry
  // is caught.
  for (const NameMapping& m : tables.textureMap) EXPECT_TRUE(textureKeys.insert(nameToString(m.heretic)).second);
  for (const NameMapping& m : tables.flatMap) EXPECT_TRUE(flatKeys.insert(nameToString(m.heretic)).second);
  for (const ThingMapping& m : tables.thingMap) EXPECT_TRUE(thingKeys.insert(m.heretic).second) << m.heretic;
  // Only missing names fail here; the table may hold keys that the reference list lacks.
  for (const std::string& name : referenceColumn("heretic-textures.txt", false)) EXPECT_TRUE(textureKeys.contains(name)) << name;
  for (const std::string& name : referenceColumn("heretic-flats.txt", false)) EXPECT_TRUE(flatKeys.contains(name)) << name;
  for (const std::string& number : referenceColumn("heretic-things.tsv", true))
    EXPECT_TRUE(thingKeys.contains(std::stoi(number))) << number;
  EXPECT_TRUE(textureKeys.contains("-"));
}

TEST_F(DefaultTable, ProducesOnlyWhatHexenHas) {
  const auto hexenTextures = referenceColumn("hexen-textures.txt", false);
  const auto hexenFlats = referenceColumn("hexen-flats.txt", false);
  std::set<int> hexenThings;
  for (const std::string& n : referenceColumn("hexen-things.tsv", true)) hexenThings.insert(std::stoi(n));
  EXPECT_TRUE(hexenTextures.contains(nameToString(tables.defaultTexture)));
  EXPECT_TRUE(hexenFlats.contains(nameToString(tables.defaultFlat)));
  EXPECT_TRUE(hexenThings.contains(tables.defaultThing));
  // The default has to stay clear of the player starts too, as the mapped types do below.
  EXPECT_GT(tables.defaultThing, 4);
  for (const NameMapping& m : tables.textureMap) {
    const std::string hexen = nameToString(m.hexen);
    // "-" stands for no texture, so it is accepted without being in the Hexen list.
    EXPECT_TRUE(hexen == "-" || hexenTextures.contains(hexen)) << hexen;
  }
  for (const NameMapping& m : tables.flatMap) EXPECT_TRUE(hexenFlats.contains(nameToString(m.hexen))) << nameToString(m.hexen);
  for (const ThingMapping& m : tables.thingMap) {
    EXPECT_TRUE(hexenThings.contains(m.hexen)) << m.heretic << "=" << m.hexen;
    // Hexen reads every type up to 4 as a player start.
    if (m.heretic >= 1 && m.heretic <= 4) {
      // The four player starts must keep their own numbers; the other branch keeps any other thing
      // from becoming one.
      EXPECT_EQ(m.hexen, m.heretic);
    } else {
      EXPECT_GT(m.hexen, 4) << m.heretic;
    }
    // Hexen 9 and 41 spawn a rock and a mushroom whatever their other entries say.
    EXPECT_NE(m.hexen, 9);
    EXPECT_NE(m.hexen, 41);
  }
  // These go through the look-up functions instead of the raw maps: 14 stays 14, and 50 becomes
  // 54.
  EXPECT_EQ(lookupThing(tables, 14), 14);
  EXPECT_EQ(lookupThing(tables, 50), 54);
  LumpName dash = makeName("-");
  // The result is read back from the argument, which is why the name needs a variable of its own.
  lookupTexture(tables, dash);
  EXPECT_EQ(nameToString(dash), "-");
}

}  // namespace
}  // namespace kolvard
