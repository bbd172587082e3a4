// Text on the page: WAD bytes and host paths as HTML text.
#include "page/page.h"

#include <cstdio>

#include "text/text.h"

namespace kolvard {

namespace {

// The UTF-8 bytes of a character below U+0800.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else {
    // The lead byte holds the bits above the low six, so 0xE9 becomes 0xC3 0xA9; from 0x800 on
    // they would no longer fit.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The HTML for one printable ASCII character.
void appendAscii(std::string& out, char c) {
  switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out.push_back(c);
  }
}

}  // namespace

std::string htmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    // Where char is signed, bytes from 0x80 would compare as negative without this cast and all
    // land in the control range.
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x20 || (b >= 0x7F && b < 0xA0))
      out.push_back('?');
    else if (b >= 0xA0)
      appendUtf8(out, b);
    else
      appendAscii(out, ch);
  }
  return out;
}

std::string htmlPathText(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const auto b = static_cast<std::uint8_t>(path[i]);
    if (b >= 0x20 && b < 0x7F) {
      appendAscii(out, path[i]);
      ++i;
    } else if (const std::size_t n = b >= 0x80 ? utf8Length(path, i) : 0; n != 0) {
      if (const std::uint32_t c = utf8CodePoint(path, i, n); invisible(c)) {
        char code[24];  // "&lt;U+10FFFF&gt;" and its end
        // The brackets are written already escaped because this text is appended without passing
        // through appendAscii.
        std::snprintf(code, sizeof code, "&lt;U+%04X&gt;", static_cast<unsigned>(c));
        out += code;
      } else {
        // Every byte of a multi-byte UTF-8 sequence is 0x80 or above, so none of them can need
        // escaping.
        out.append(path.substr(i, n));
      }
      i += n;
    } else {
      // Control bytes and bytes that start no valid sequence land here; stepping over just one
      // lets decoding resume at the very next byte.
      out.push_back('?');
      ++i;
    }
  }
  return out;
}

}  // namespace kolvard
