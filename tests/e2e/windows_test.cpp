// Windows' own cases of the file layer, run through the built binary.
#include <gtest/gtest.h>

TEST(Windows, Placeholder) {}
