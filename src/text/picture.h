// Number pictures: "~" digits with leading zeros, "#" left-aligned digits,
// "," group separators and "." decimal points around literal text.
#pragma once

#include <string>
#include <string_view>

namespace kolvard {

// Lays out the number text in the picture; for a non-empty picture the result
// is exactly as long as the picture.
std::string formatPicture(std::string_view number, std::string_view picture);

}  // namespace kolvard
