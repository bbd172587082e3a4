/*
 * Feeds table text to the parser and checks the entries, the defaults and the answers of the
 * lookups. parseConversionTables fills a ConversionTables, whose textureMap, flatMap and thingMap
 * hold the entries in file order; lookupTexture and lookupFlat then rewrite a name in place, while
 * lookupThing returns a number. Line splitting is checked by itself through tableFileLines, the
 * two memos are compared with the plain lookups, and loadConversionTables runs on a fake file
 * system. A table is parsed before lookups or memos work on it; one that was never parsed answers
 * with an empty name and 0.
 */
#include "tables/tables.h"

#include <gtest/gtest.h>

#include "support/fake_files.h"

namespace kolvard {
namespace {

// Puts CR LF behind each line, the last one too: {"a", "b"} becomes "a\r\nb\r\n".
std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

// nameToString stops at the first zero byte, so checks made through this helper say nothing about
// the bytes behind it.
std::string name(const LumpName& n) { return nameToString(n); }

TEST(TableFile, ExampleFileGivesTheTablesItDescribes) {
  ConversionTables t;
  parseConversionTables(crlf({"#sample table", "[DEFAULTS]", "DEFAULTTEXTURE=GREYWALL", "Default Flat = floorx",
                              "DEFAULTTHING=0", "[TEXTURES]", "-=-", "REDBRIK=GREYWALL", "  blueston = bluewall",
                              "[FLATS]", "SANDA=FLOORX", "[THINGS]", "7=107", "12 = 31"}),
                        t);
  EXPECT_EQ(name(t.defaultTexture), "GREYWALL");
  EXPECT_EQ(name(t.defaultFlat), "FLOORX");
  EXPECT_EQ(t.defaultThing, 0);
  // "-=-" counts as an entry with "-" on both sides, hence three textures, with blueston at index
  // 2.
  ASSERT_EQ(t.textureMap.size(), 3u);
  EXPECT_EQ(name(t.textureMap[0].heretic), "-");
  EXPECT_EQ(name(t.textureMap[0].hexen), "-");
  EXPECT_EQ(name(t.textureMap[2].heretic), "BLUESTON");
  EXPECT_EQ(name(t.textureMap[2].hexen), "BLUEWALL");
  ASSERT_EQ(t.flatMap.size(), 1u);
  ASSERT_EQ(t.thingMap.size(), 2u);
  EXPECT_EQ(t.thingMap[1].heretic, 12);
  EXPECT_EQ(t.thingMap[1].hexen, 31);
  LumpName lower = makeName("redbrik");
  lookupTexture(t, lower);
  EXPECT_EQ(name(lower), "GREYWALL");
  // A name without an entry takes the default texture; in the same way thing 8, which is not in
  // the map, takes the default thing 0.
  LumpName unknown = makeName("NOSUCH");
  lookupTexture(t, unknown);
  EXPECT_EQ(name(unknown), "GREYWALL");
  EXPECT_EQ(lookupThing(t, 7), 107);
  EXPECT_EQ(lookupThing(t, 8), 0);
}

// Each case: lines of the file (CR LF ends), then the texture and thing
// entries and the defaults it gives.
TEST(TableFile, TrickyLines) {
  // A line is a section or a comment only if it begins with that mark in its first column and, for
  // a section, matches exactly; "  [FLATS]" is thus an entry with an empty key. An entry splits at
  // its first equals sign. Spaces go before the cut to eight bytes: "grey wall" has nine
  // characters, yet gives GREYWALL and not GREYWAL.
  const struct {
    const char* what;
    std::vector<const char*> lines;
    std::vector<std::pair<std::string, std::string>> textures;
    std::vector<std::pair<int, int>> things;
    // The empty name and 0 are what stays when no line sets a default. 0 is also the result of
    // DEFAULTTHING=abc, while "$10" is read as hexadecimal and gives 16.
    std::string defaultTexture;
    int defaultThing;
  } cases[] = {
      {"comments only", {"# a", "", "#[TEXTURES]"}, {}, {}, "", 0},
      {"lower-case section ignored", {"[THINGS]", "[textures]", "1=2"}, {}, {{1, 2}}, "", 0},
      {"section with trailing space ignored", {"[TEXTURES]", "[THINGS] ", "A=B"}, {{"A", "B"}}, {}, "", 0},
      {"indented section is an entry", {"[TEXTURES]", "  [FLATS]"}, {{"", "[FLATS]"}}, {}, "", 0},
      {"indented comment is an entry", {"[THINGS]", "  # x"}, {}, {{0, 0}}, "", 0},
      {"spaces-only line is an entry", {"[TEXTURES]", "   ", "[THINGS]", " "}, {{"", ""}}, {{0, 0}}, "", 0},
      {"value keeps further equals", {"[TEXTURES]", "A=B=C"}, {{"A", "B=C"}}, {}, "", 0},
      {"no equals: empty key", {"[TEXTURES]", "ABC"}, {{"", "ABC"}}, {}, "", 0},
      {"case and spaces do not matter", {"[TEXTURES]", "red brik = grey wall"}, {{"REDBRIK", "GREYWALL"}}, {}, "", 0},
      {"names cut to eight", {"[TEXTURES]", "LONGNAME123=ANOTHERLONG"}, {{"LONGNAME", "ANOTHERL"}}, {}, "", 0},
      {"entries before a section ignored", {"A=B", "[THINGS]", "1=2"}, {}, {{1, 2}}, "", 0},
      {"defaults set again", {"[DEFAULTS]", "DEFAULTTHING=5", "defaultthing = $10", "DEFAULTTEXTURE=x"}, {}, {}, "X", 16},
      {"default thing not a number", {"[DEFAULTS]", "DEFAULTTHING=abc"}, {}, {}, "", 0},
      {"sections accumulate", {"[TEXTURES]", "A=1", "[THINGS]", "3=4", "[TEXTURES]", "B=2"}, {{"A", "1"}, {"B", "2"}}, {{3, 4}}, "", 0},
      {"tabs are characters", {"[TEXTURES]", "\tA=B"}, {{"\tA", "B"}}, {}, "", 0},
      {"unknown default key ignored", {"[DEFAULTS]", "=ROCK", "DEFAULTROCK=1"}, {}, {}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (const char* l : c.lines) text += std::string(l) + "\r\n";
    // A new table for each case keeps the entries and defaults of one case out of the next.
    ConversionTables t;
    parseConversionTables(text, t);
    // ASSERT leaves the test here when the counts differ; the loop below would otherwise index
    // past the end of the shorter list.
    ASSERT_EQ(t.textureMap.size(), c.textures.size());
    for (std::size_t i = 0; i < c.textures.size(); ++i) {
      EXPECT_EQ(name(t.textureMap[i].heretic), c.textures[i].first);
      EXPECT_EQ(name(t.textureMap[i].hexen), c.textures[i].second);
    }
    ASSERT_EQ(t.thingMap.size(), c.things.size());
    for (std::size_t i = 0; i < c.things.size(); ++i) {
      EXPECT_EQ(t.thingMap[i].heretic, c.things[i].first);
      EXPECT_EQ(t.thingMap[i].hexen, c.things[i].second);
    }
    EXPECT_EQ(name(t.defaultTexture), c.defaultTexture);
    EXPECT_EQ(t.defaultThing, c.defaultThing);
  }
}

// CR followed by LF is one line end; in the other order they are two, with an empty line between.
// An end behind the last line adds no further line. The byte 0x1A ends the text wherever it
// stands, even among the characters beyond the 255 that a line keeps.
TEST(TableFile, LineEndsOfEveryKind) {
  const struct {
    const char* what;
    // Literals such as "\x1A" "c" are written in two pieces because a hex escape takes in all hex
    // digits that follow it, and a and c are such digits.
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR", "a\rb\r", {"a", "b"}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"end-of-file byte", "a\r\nb\x1A" "c\r\nd", {"a", "b"}},
      {"end-of-file byte first", "\x1A" "a", {}},
      {"empty file", "", {}},
      {"long line cut", std::string(300, 'x') + "\r\ny", {std::string(255, 'x'), "y"}},
      {"end-of-file byte in the cut part", std::string(300, 'x') + "\x1A" + "\r\ny", {std::string(255, 'x')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tableFileLines(c.text), c.lines);
  }
}

TEST(Lookups, FirstMatchDefaultAndLargeTables) {
  std::string text = "[DEFAULTS]\r\nDEFAULTFLAT=FLOOR\r\nDEFAULTTHING=9001\r\n[FLATS]\r\n";
  for (int i = 0; i < 10000; ++i) text += "F" + std::to_string(i) + "=H" + std::to_string(i) + "\r\n";
  // F5 and thing 5 now have two entries each. The earlier ones must win, so the lookups below
  // expect H5 and 6, not SECOND and 7.
  text += "F5=SECOND\r\n[THINGS]\r\n5=6\r\n5=7\r\n";
  for (int i = 100; i < 10100; ++i) text += std::to_string(i) + "=" + std::to_string(i + 1) + "\r\n";
  ConversionTables t;
  parseConversionTables(text, t);
  LumpName f = makeName("f9999");
  lookupFlat(t, f);
  EXPECT_EQ(name(f), "H9999");
  f = makeName("F5");
  lookupFlat(t, f);
  EXPECT_EQ(name(f), "H5");
  f = makeName("NONE");
  lookupFlat(t, f);
  EXPECT_EQ(name(f), "FLOOR");
  EXPECT_EQ(lookupThing(t, 5), 6);
  EXPECT_EQ(lookupThing(t, 10099), 10100);
  EXPECT_EQ(lookupThing(t, 4), 9001);
  // Without any defaults a miss does not leave the name as it was: ANY is overwritten with eight
  // zero bytes.
  ConversionTables empty;
  LumpName n = makeName("ANY");
  lookupTexture(empty, n);
  EXPECT_EQ(n, LumpName{});
  EXPECT_EQ(lookupThing(empty, 1), 0);
}

TEST(Lookups, NamesCompareUpToTheirFirstZeroByteAndUpperCasedOnlyFromAToZ) {
  ConversionTables t;
  // "ab" upper-cases to the key AB, which is already there, so its value SECOND is dropped.
  parseConversionTables(
      "[DEFAULTS]\r\nDEFAULTTEXTURE=NONE\r\n[TEXTURES]\r\nAB=FIRST\r\nab=SECOND\r\n\xE1Z=HIGH\r\n@[`{=SIGNS\r\n", t);
  // The default NONE marks a miss. 0xE1 and 0xC1 differ by 0x20, just as a and A do, and so do `
  // and @ or { and [; a case fold that merely cleared that bit would wrongly make these names
  // equal.
  const struct {
    LumpName name;
    const char* hexen;
  } cases[] = {
      {makeName("ab"), "FIRST"},
      {{'A', 'B', 0, 'C', 'D', 0, 0, 0}, "FIRST"},  // the bytes behind a zero byte do not count
      {{'a', 'b', 0, 0, 0, 0, 0, 'x'}, "FIRST"},
      {{0xE1, 'z', 0, 0, 0, 0, 0, 0}, "HIGH"},      // 0xE1 stays 0xE1
      {{0xC1, 'Z', 0, 0, 0, 0, 0, 0}, "NONE"},
      {makeName("@[`{"), "SIGNS"},                  // the neighbours of the letters stay as they are
      {makeName("`{@["), "NONE"},
      {makeName("ABC"), "NONE"},
      {{'A', 'B', 'A', 'B', 'A', 'B', 'A', 'B'}, "NONE"},
  };
  for (const auto& c : cases) {
    // The lookup overwrites its argument, so it works on a copy and the failure message can still
    // show the name asked for.
    LumpName n = c.name;
    lookupTexture(t, n);
    EXPECT_EQ(name(n), c.hexen) << name(c.name);
  }
  EXPECT_EQ(t.textureMap.size(), 3u);  // the second AB is never found
}

TEST(Lookups, ManyKeysEachFindTheirFirstEntry) {
  std::string text = "[TEXTURES]\r\n";
  for (int i = 0; i < 60000; ++i) text += "K" + std::to_string(i) + "=V" + std::to_string(i) + "\r\n";
  // Each seventh key comes again in lower case. These repeats are not stored, which is why the map
  // still has 60,000 entries below.
  for (int i = 0; i < 60000; i += 7) text += "k" + std::to_string(i) + "=LATER\r\n";
  text += "[THINGS]\r\n";
  for (int i = -32768; i < 32768; i += 3) text += std::to_string(i) + "=" + std::to_string(i / 2) + "\r\n";
  for (int i = -32768; i < 32768; i += 6) text += std::to_string(i) + "=1\r\n";
  ConversionTables t;
  parseConversionTables(text, t);
  EXPECT_EQ(t.textureMap.size(), 60000u);
  for (int i = 0; i < 60000; i += 13) {
    LumpName n = makeName("K" + std::to_string(i));
    lookupTexture(t, n);
    ASSERT_EQ(name(n), "V" + std::to_string(i));
  }
  // Adding 32768 gives the distance from the first key, so a remainder of 0 picks the numbers the
  // first loop wrote: -32768 has distance 0 and gives -16384, while -32767 has distance 1 and
  // gives the default 0.
  for (int i = -32768; i < 32768; ++i)
    ASSERT_EQ(lookupThing(t, static_cast<std::int16_t>(i)), (i + 32768) % 3 == 0 ? i / 2 : 0) << i;
}

TEST(Memos, RememberedLookupsEqualTheLookups) {
  // The empty name gets an entry that differs from the default DEF, and thing 0 gets 5 where the
  // default is 77. A memo that took an unused slot for one of these keys would give a wrong answer
  // here.
  std::string text = "[DEFAULTS]\r\nDEFAULTTEXTURE=DEF\r\nDEFAULTTHING=77\r\n[TEXTURES]\r\n=EMPTY\r\n";
  for (int i = 0; i < 600; i += 2) text += "T" + std::to_string(i) + "=H" + std::to_string(i) + "\r\n";
  text += "[THINGS]\r\n0=5\r\n";
  for (int i = -2000; i < 2000; i += 3) text += std::to_string(i * 64) + "=" + std::to_string(i) + "\r\n";
  ConversionTables t;
  parseConversionTables(text, t);
  LookupMemo textures(t, lookupTexture);
  ThingMemo things(t);
  // A fixed start value makes the sequence the same in each run, so a failure at step k can be
  // repeated. The type is unsigned because its overflow wraps, where a signed one would be
  // undefined.
  std::uint32_t noise = 7;
  for (int k = 0; k < 20000; ++k) {
    noise = noise * 1103515245u + 12345u;
    // Names that meet in the memo's slots, the empty one and names with
    // bytes behind a zero byte among them.
    LumpName name = makeName(noise % 7 == 0 ? "" : "t" + std::to_string(noise % 700));
    // The longest name, t699, fills four bytes, so byte 7 lies behind a zero byte: the stored
    // bytes may change, but the key does not.
    if (noise % 11 == 0) name[7] = static_cast<std::uint8_t>(noise >> 8);
    LumpName want = name;
    lookupTexture(t, want);
    // The compare below covers all eight bytes, so the memo must leave exactly what the plain
    // lookup leaves, also behind the end of the name.
    textures.renameAt(name.data());
    ASSERT_EQ(name, want) << k;
    // The 500 possible values run from -16000 to 499 * 64 - 16000 = 15936, so the cast to 16 bits
    // loses nothing and types come up again often enough to be remembered.
    const auto type = static_cast<std::int16_t>(static_cast<int>(noise >> 16) % 500 * 64 - 16000);
    ASSERT_EQ(things.lookup(type), lookupThing(t, type)) << type;
  }
}

TEST(LoadTables, ReadsTheFileInChunksAndReportsAMissingOne) {
  testing::FakeFileSystem fs;
  // The text comes to 36,792 bytes. An entry lost or split where two reads meet would show in the
  // count of 3000.
  std::string text = "[TEXTURES]\r\n";
  for (int i = 0; i < 3000; ++i) text += "T" + std::to_string(i) + "=W" + std::to_string(i) + "\r\n";
  fs.files["HEXEN.CS"] = std::vector<std::uint8_t>(text.begin(), text.end());
  ConversionTables t;
  loadConversionTables(fs, t);
  ASSERT_EQ(t.textureMap.size(), 3000u);
  EXPECT_EQ(name(t.textureMap[2999].hexen), "W2999");
  EXPECT_EQ(fs.openHandles(), 0);
  // With the file gone the loader has to throw a RunError; FAIL is reached only if it returns
  // normally.
  fs.files.clear();
  try {
    loadConversionTables(fs, t);
    FAIL() << "no error";
  } catch (const RunError& e) {
    EXPECT_EQ(e.code, 2);
    EXPECT_EQ(e.where, Where::openTables);
  }
}

}  // namespace
}  // namespace kolvard
