/*
 * normalisePath is expected to append ".wad" only when the last part of a path holds no dot. The
 * first table's results are the same on every host; the second gives one result for Windows and
 * one for other hosts, because they split a path differently.
 */
#include "program/program.h"

#include <gtest/gtest.h>

namespace kolvard {
namespace {

// A dot at either end of the name counts too, so "x." and ".hidden" stay unchanged, while an empty
// name becomes ".wad".
TEST(NormalisePath, AddsWadOnlyWhenTheNameHasNoExtension) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"maps/mylevel", "maps/mylevel.wad"}, {"levelname_long", "levelname_long.wad"}, {"a.b.wad", "a.b.wad"},
      {"x.", "x."},                         {"dir.d/file", "dir.d/file.wad"},         {"Mixed.Wad", "Mixed.Wad"},
      {"back\\slash", "back\\slash.wad"},   {"c:name", "c:name.wad"},                 {"", ".wad"},
      {"dir/", "dir/.wad"},                 {".hidden", ".hidden"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalisePath(c.in), c.out) << c.in;
}

// Windows also separates folders with "\\" and ends a drive with ":".
TEST(NormalisePath, TheHostsSeparatorsEndTheFolders) {
#ifdef _WIN32
  const bool windows = true;
#else
  const bool windows = false;
#endif
  // In "dir.d\\file" Windows finds the dot in a folder and adds ".wad"; elsewhere the backslash is
  // part of the name, so its dot counts.
  const struct {
    const char* in;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"dir.d\\file", "dir.d\\file", "dir.d\\file.wad"},
      {"c:.\\maps.d\\lvl", "c:.\\maps.d\\lvl", "c:.\\maps.d\\lvl.wad"},
      {"d.x:name", "d.x:name", "d.x:name.wad"},
      {"dir.d/sub\\x.wad", "dir.d/sub\\x.wad", "dir.d/sub\\x.wad"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalisePath(c.in), windows ? c.windows : c.posix) << c.in;
}

}  // namespace
}  // namespace kolvard
