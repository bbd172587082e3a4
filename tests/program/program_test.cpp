#include "program/program.h"

#include <gtest/gtest.h>

namespace kolvard {
namespace {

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

}  // namespace
}  // namespace kolvard
