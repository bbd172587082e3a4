/*
 * Fits the text of a number into a picture. The picture is split into leading text, one field and
 * trailing text; the decimals are matched to the field, and the field is then filled from right to
 * left. Characters of the number that find no place are lost at the front: "1234567" in "###"
 * gives "567".
 */
#include "text/picture.h"

#include "text/text.h"

namespace kolvard {

namespace {

bool startsField(char c) { return c == '#' || c == '~'; }
bool continuesField(char c) {
  return c == '#' || c == '~' || c == ',' || c == '.' || c == '\'';
}
bool isTildeDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string formatPicture(std::string_view numberText, std::string_view picture) {
  if (picture.empty()) return std::string(numberText);
  // An empty number becomes spaces, which "#" shows as blanks and "~" as zeros.
  std::string number = numberText.empty() ? std::string(picture.size(), ' ')
                                          : trimLeft(numberText);

  std::string leading, field, trailing;
  std::size_t start = 0;
  while (start < picture.size() && !startsField(picture[start])) ++start;
  // With no digit place at all, the last character serves as the field, where it is treated as a
  // literal or separator.
  if (start == picture.size()) {
    leading = picture.substr(0, picture.size() - 1);
    field = picture.substr(picture.size() - 1);
  } else {
    std::size_t end = start;
    while (end < picture.size() && continuesField(picture[end])) ++end;
    leading = picture.substr(0, start);
    field = picture.substr(start, end - start);
    trailing = picture.substr(end);
  }

  const std::size_t numberPoint = number.find('.');
  const std::size_t fieldPoint = field.find('.');
  // Surplus decimals are cut, not rounded: "3.14159" in "#.##" becomes "3.14". Missing ones leave
  // the field and become filler ahead of the trailing text, so "1.5" in "~.~~~" gives "1.500".
  if (numberPoint != std::string::npos && fieldPoint != std::string::npos) {
    const std::size_t a = number.size() - numberPoint - 1;
    const std::size_t b = field.size() - fieldPoint - 1;
    if (a > b) number.resize(number.size() - (a - b));
    for (std::size_t k = a; k < b; ++k) {
      const char removed = field.back();
      field.pop_back();
      trailing.insert(trailing.begin(), removed == '~' ? '0' : ' ');
    }
  }

  std::string digits;
  std::ptrdiff_t cursor = static_cast<std::ptrdiff_t>(number.size()) - 1;
  for (auto it = field.rbegin(); it != field.rend(); ++it) {
    const bool left = cursor >= 0;
    const char next = left ? number[static_cast<std::size_t>(cursor)] : ' ';
    switch (*it) {
      case '#':
        if (left) {
          digits.insert(digits.begin(), next);
          --cursor;
        } else {
          // The blank goes behind the trailing text, which keeps the digits next to it: "42" in
          // "####%" gives "42%  ".
          trailing.push_back(' ');
        }
        break;
      case '~':
        digits.insert(digits.begin(), left && isTildeDigit(next) ? next : '0');
        if (left) --cursor;
        break;
      case ',':
        // A separator with no digits left to its left becomes a blank, so "1234" in "#,###" gives
        // "1,234" but "42" gives "42" and three blanks.
        if (left)
          digits.insert(digits.begin(), ',');
        else
          trailing.push_back(' ');
        break;
      default:  // ".", "'" and literal characters pass over one number character
        digits.insert(digits.begin(), *it);
        if (left) --cursor;
        break;
    }
  }
  return limitString(leading + digits + trailing);
}

}  // namespace kolvard
