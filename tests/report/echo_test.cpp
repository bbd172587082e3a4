// Every byte the companions echo from outside (paths, options, table
// entries) is shown as WAD names are: each byte below 0x20, 0x7F and 0x80 to
// 0x9F as "?", in the text and the JSON alike; the page shows characters
// that draw as nothing or reorder the text by their code.
#include <gtest/gtest.h>

#include "driver/run.h"
#include "files/read_only_overlay.h"
#include "finish/finish.h"
#include "page/page.h"
#include "report/report.h"
#include "support/fake_files.h"
#include "support/wad_builder.h"

namespace kolvard {
namespace {

using testing::Bytes;

const std::string kEscapingTable =
    "[DEFAULTS]\r\nDEFAULTTEXTURE=CASTLE07\r\nDEFAULTFLAT=F_012\r\nDEFAULTTHING=9001\r\n"
    "[TEXTURES]\r\n-=-\r\nGRSTNPB=CA\x1b[2JTLE\r\n[FLATS]\r\nFLOOR00=F_010\r\nFLAT504=F_009\r\n[THINGS]\r\n1=1\r\n";

testing::FakeFileSystem sources() {
  testing::MapBuilder map;
  map.room(0, 0, 256, 256);
  map.thing(64, 64, 1);
  testing::WadBuilder wad;
  map.addTo(wad, "E1M1");
  testing::FakeFileSystem fake;
  for (const char* name : {"SRC.WAD", "S\x1b]0;owned\x07.WAD", "\xE2\x80\xAE" "DAW.CRS", "S\x9b" "1m.WAD"})
    fake.files[name] = wad.build();
  fake.files["HEXEN.CS"] = Bytes(kEscapingTable.begin(), kEscapingTable.end());
  return fake;
}

// Bytes no terminal should get from the companions: every control byte but
// the line ends, DEL, and the C1 controls.
bool controlFree(const std::string& text) {
  for (const char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F || (b >= 0x80 && b <= 0x9F)) return false;
  }
  return true;
}

TEST(Echo, EveryByteFromOutsideIsShownAsWadNamesAre) {
  const struct {
    const char* what;
    const char* program;  // "report" or "finish"
    std::vector<std::string> arguments;
    const char* shows;
  } cases[] = {
      {"an unknown option", "report", {"--\x1b[31m", "SRC.WAD"}, "kolvard-report: unknown option --?[31m\r\n"},
      {"an unknown option, C1", "report", {"--\x9b" "31m", "SRC.WAD"}, "kolvard-report: unknown option --?31m\r\n"},
      {"the source path in the text", "report", {"S\x1b]0;owned\x07.WAD"}, "Conversion report for S?]0;owned?.WAD\r\n"},
      {"the source path in the JSON", "report", {"--json", "S\x1b]0;owned\x07.WAD"}, "\"source\": \"S?]0;owned?.WAD\""},
      {"a C1 byte of the path in the JSON", "report", {"--json", "S\x9b" "1m.WAD"}, "\"source\": \"S?1m.WAD\""},
      {"a table entry in a fix, text", "report", {"SRC.WAD"}, "Change [TEXTURES] GRSTNPB=CA?[2JTL in HEXEN.CS"},
      {"a table entry in a fix, JSON", "report", {"--json", "SRC.WAD"}, "Change [TEXTURES] GRSTNPB=CA?[2JTL in HEXEN.CS"},
      {"a table entry as a name, JSON", "report", {"--json", "SRC.WAD"}, "\"name\": \"CA?[2JTL\""},
      {"a page path refused", "report", {"--html", "S\x1b]0;owned\x07.WAD", "S\x1b]0;owned\x07.WAD"},
       "kolvard-report: the page S?]0;owned?.WAD would overwrite the source_wad.\r\n"},
      {"the finished path echoed", "finish", {"SRC.WAD", "CONV.WAD", "FIN\x1b[2J.WAD"}, "Writing \"FIN?[2J.WAD\"... done!\r\n"},
      {"an unknown option of the finish", "finish", {"--\x1b[2J", "SRC.WAD", "CONV.WAD", "FIN.WAD"},
       "kolvard-finish: unknown option --?[2J\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeFileSystem fake = sources();
    testing::CapturedConsole console;
    if (std::string(c.program) == "report") {
      ReadOnlyOverlay files(fake);
      runReport(files, console, c.arguments, &fake);
    } else {
      testing::CapturedConsole conversion;
      ASSERT_EQ(runConversion(fake, conversion, {"SRC.WAD", "CONV.WAD"}), 0);
      runFinish(fake, console, c.arguments);
    }
    EXPECT_NE(console.text().find(c.shows), std::string::npos) << console.text().substr(0, 2000);
    EXPECT_TRUE(controlFree(console.text()));
    EXPECT_EQ(console.text().find("\\u00"), std::string::npos);  // no JSON escape of a control character
  }
}

TEST(Echo, ThePageShowsInvisibleCharactersOfPathsByTheirCode) {
  testing::FakeFileSystem fake = sources();
  ReadOnlyOverlay files(fake);
  testing::CapturedConsole console;
  ASSERT_EQ(runReport(files, console, {"--html", "P.HTML", "\xE2\x80\xAE" "DAW.CRS"}, &fake), 0);
  const std::string page(fake.files["P.HTML"].begin(), fake.files["P.HTML"].end());
  EXPECT_NE(page.find("<title>kolvard-report: &lt;U+202E&gt;DAW.CRS</title>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th>Source</th><td>&lt;U+202E&gt;DAW.CRS</td></tr>"), std::string::npos);
  EXPECT_EQ(page.find("\xE2\x80\xAE"), std::string::npos);
}

TEST(Echo, PathCharactersOnThePage) {
  const struct {
    const char* path;
    const char* html;
  } cases[] = {
      {"maps/E1.wad", "maps/E1.wad"},
      {"caf\xC3\xA9.wad", "caf\xC3\xA9.wad"},                               // UTF-8 stays
      {"\xE2\x80\xAE" "daw.exe", "&lt;U+202E&gt;daw.exe"},                   // right-to-left override
      {"a\xE2\x81\xA6" "b\xE2\x81\xA9", "a&lt;U+2066&gt;b&lt;U+2069&gt;"},  // isolates
      {"a\xE2\x80\x8B" "b", "a&lt;U+200B&gt;b"},                             // zero width space
      {"\xEF\xBB\xBFx", "&lt;U+FEFF&gt;x"},                                  // byte order mark
      {"a\xE2\x80\xA8" "b", "a&lt;U+2028&gt;b"},                             // line separator
      {"a\xC2\xAD" "b", "a&lt;U+00AD&gt;b"},                                 // soft hyphen
      {"a\xD8\x9C" "b", "a&lt;U+061C&gt;b"},                                 // Arabic letter mark
      {"a\xF3\xA0\x80\x81" "b", "a&lt;U+E0001&gt;b"},                        // language tag
      {"a\x1b" "b\x7f" "c", "a?b?c"},                                        // controls
      {"a\xC2\x9B" "b", "a??b"},                                             // C1 control in UTF-8
      {"a\xE2\x80" "b", "a??b"},                                             // a cut sequence
      {"<&>", "&lt;&amp;&gt;"},
  };
  for (const auto& c : cases) EXPECT_EQ(htmlPathText(c.path), c.html) << c.path;
}

}  // namespace
}  // namespace kolvard
