// kolvard's own console texts as the tests expect them, byte for byte:
// written out here, never taken from the program's code.
#pragma once

#include <string>

namespace kolvard::testing {

inline const std::string kBanner =
    "KOLVARD - Heretic to Hexen PWAD converter version 1.00\r\n          Heretic maps in, Hexen maps out\r\n\r\n";
inline const std::string kCopying = "Making a working copy of your HERETIC pwad... ";

}  // namespace kolvard::testing
