// Assembles data/behavior.acs into the BEHAVIOR block: a C++ source holding
// the bytes, and the raw lump. Three steps: parse the listing, lay its
// scripts and strings out in the block's fixed layout, emit the bytes. Any
// fault in the listing stops the build with the line it is on.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pcodes.h"

using namespace kolvard::acs;

namespace {

// A fault in the listing, at a line from 1.
struct ListingError {
  int line;
  std::string message;
};

[[noreturn]] void refuse(int line, const std::string& message) { throw ListingError{line, message}; }

// ---- The listing as read.

struct Operand {
  std::int32_t value = 0;
  std::string label;  // "@name": resolved when laid out
};

struct Instruction {
  int line = 0;
  int pcode = 0;
  std::vector<Operand> operands;
};

struct Script {
  int line = 0;  // of its "script" line
  std::int32_t storedNumber = 0;
  std::int32_t arguments = 0;
  std::vector<Instruction> code;
  std::map<std::string, std::size_t> labels;  // label to instruction index
};

struct Listing {
  std::vector<std::string> strings;
  std::vector<int> stringLines;
  std::vector<Script> scripts;
  int lastLine = 0;
};

// A whole decimal number, with an optional sign, that fits 32 bits.
std::int32_t number(const std::string& text, int line) {
  std::int32_t value = 0;
  const char* first = text.data() + (text.size() > 1 && text[0] == '+' ? 1 : 0);
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) refuse(line, "number out of range: " + text);
  if (error != std::errc() || end != last) refuse(line, "not a number: " + text);
  return value;
}

int pcodeNumber(const std::string& name) {
  for (std::size_t i = 0; i < kPCodes.size(); ++i)
    if (kPCodes[i].name == name) return static_cast<int>(i);
  return -1;
}

// The text up to a comment (';' outside quotes).
std::string withoutComment(const std::string& text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ';' && !quoted) return text.substr(0, i);
  }
  return text;
}

Script scriptHeader(std::istringstream& words, int line) {
  Script s;
  s.line = line;
  std::string numberWord, kind, argsWord, argumentsWord, extra;
  if (!(words >> numberWord >> kind >> argsWord >> argumentsWord) || argsWord != "args" ||
      (kind != "closed" && kind != "open") || (words >> extra))
    refuse(line, "expected: script <n> closed|open args <k>");
  const std::int32_t n = number(numberWord, line);
  s.arguments = number(argumentsWord, line);
  // Open scripts are stored 1000 above their number.
  s.storedNumber = kind == "open" ? n + 1000 : n;
  return s;
}

Instruction instruction(const std::string& name, std::istringstream& words, int line) {
  Instruction ins;
  ins.line = line;
  ins.pcode = pcodeNumber(name);
  if (ins.pcode < 0) refuse(line, "unknown p-code " + name);
  for (std::string word; words >> word;) {
    Operand op;
    if (word[0] == '@') {
      op.label = word.substr(1);
      if (op.label.empty()) refuse(line, "a label operand needs a name");
    } else {
      op.value = number(word, line);
    }
    ins.operands.push_back(op);
  }
  const int wanted = kPCodes[static_cast<std::size_t>(ins.pcode)].operands;
  if (static_cast<int>(ins.operands.size()) != wanted)
    refuse(line, name + " takes " + std::to_string(wanted) + " operands");
  return ins;
}

Listing parse(std::istream& in) {
  Listing listing;
  Script* current = nullptr;
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    const std::string text = withoutComment(raw);
    std::istringstream words(text);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "string") {
      const auto open = text.find('"'), close = text.rfind('"');
      if (open == std::string::npos || close == open) refuse(line, "string needs quotes");
      listing.strings.push_back(text.substr(open + 1, close - open - 1));
      listing.stringLines.push_back(line);
    } else if (word == "script") {
      if (current) refuse(line, "script inside a script");
      listing.scripts.push_back(scriptHeader(words, line));
      current = &listing.scripts.back();
    } else if (word == "end") {
      if (!current) refuse(line, "end outside a script");
      current = nullptr;
    } else if (word.back() == ':') {
      if (!current) refuse(line, "label outside a script");
      current->labels[word.substr(0, word.size() - 1)] = current->code.size();
    } else {
      if (!current) refuse(line, "p-code outside a script");
      current->code.push_back(instruction(word, words, line));
    }
  }
  listing.lastLine = line;
  if (current) refuse(current->line, "the script has no end");
  return listing;
}

// ---- The block's layout.

// Each instruction's absolute offset, script by script, with every label
// operand replaced by the offset of its instruction.
struct Layout {
  std::vector<std::vector<std::int32_t>> at;
};

Layout layOut(Listing& listing) {
  if (listing.scripts.size() != kScriptSlots.size()) {
    const int line = listing.scripts.size() > kScriptSlots.size() ? listing.scripts[kScriptSlots.size()].line
                                                                   : listing.lastLine;
    refuse(line, "the block holds exactly " + std::to_string(kScriptSlots.size()) + " scripts");
  }
  if (listing.strings.size() != kStringOffsets.size()) {
    const int line = listing.strings.size() > kStringOffsets.size() ? listing.stringLines[kStringOffsets.size()]
                                                                     : listing.lastLine;
    refuse(line, "the block holds exactly " + std::to_string(kStringOffsets.size()) + " strings");
  }
  Layout layout;
  for (std::size_t n = 0; n < listing.scripts.size(); ++n) {
    Script& s = listing.scripts[n];
    const ScriptSlot& slot = kScriptSlots[n];
    if (s.storedNumber != slot.storedNumber || s.arguments != slot.arguments)
      refuse(s.line, "script " + std::to_string(n + 1) + " must be stored as " + std::to_string(slot.storedNumber) +
                         " with " + std::to_string(slot.arguments) + " arguments");
    if (s.code.empty() || s.code.back().pcode != kTerminate)
      refuse(s.line, "script " + std::to_string(slot.storedNumber) + " must end with TERMINATE");
    std::vector<std::int32_t>& at = layout.at.emplace_back();
    std::int32_t offset = slot.offset;
    for (const Instruction& ins : s.code) {
      at.push_back(offset);
      offset += 4 * (1 + static_cast<std::int32_t>(ins.operands.size()));
    }
    if (offset > slotEnd(n))
      refuse(s.line, "script " + std::to_string(slot.storedNumber) + " needs " + std::to_string(offset - slot.offset) +
                         " bytes; its slot holds " + std::to_string(slotEnd(n) - slot.offset));
    for (Instruction& ins : s.code)
      for (Operand& op : ins.operands) {
        if (op.label.empty()) continue;
        const auto it = s.labels.find(op.label);
        if (it == s.labels.end()) refuse(ins.line, "unknown label " + op.label);
        if (it->second >= at.size()) refuse(ins.line, "label past the script's end");
        op.value = at[it->second];
      }
  }
  for (std::size_t n = 0; n < listing.strings.size(); ++n) {
    const std::int32_t end = n + 1 < listing.strings.size() ? kStringOffsets[n + 1] : kDirectoryOffset - 2;
    if (static_cast<std::int32_t>(listing.strings[n].size()) + 1 != end - kStringOffsets[n])
      refuse(listing.stringLines[n], "string " + std::to_string(n) + " must be " +
                                         std::to_string(end - kStringOffsets[n] - 1) + " characters long");
  }
  return layout;
}

// ---- The bytes.

void put32(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

std::vector<std::uint8_t> emit(const Listing& listing, const Layout& layout) {
  std::vector<std::uint8_t> image(kImageSize, 0);
  image[0] = 'A';
  image[1] = 'C';
  image[2] = 'S';
  put32(image, 4, kDirectoryOffset);
  for (std::size_t n = 0; n < listing.scripts.size(); ++n) {
    const Script& s = listing.scripts[n];
    for (std::size_t i = 0; i < s.code.size(); ++i) {
      auto pos = static_cast<std::size_t>(layout.at[n][i]);
      put32(image, pos, s.code[i].pcode);
      for (const Operand& op : s.code[i].operands) put32(image, pos += 4, op.value);
    }
  }
  for (std::size_t n = 0; n < listing.strings.size(); ++n)
    for (std::size_t i = 0; i < listing.strings[n].size(); ++i)
      image[static_cast<std::size_t>(kStringOffsets[n]) + i] = static_cast<std::uint8_t>(listing.strings[n][i]);
  std::size_t pos = kDirectoryOffset;
  put32(image, pos, static_cast<std::int32_t>(kScriptSlots.size()));
  pos += 4;
  for (const ScriptSlot& slot : kScriptSlots) {
    put32(image, pos, slot.storedNumber);
    put32(image, pos + 4, slot.offset);
    put32(image, pos + 8, slot.arguments);
    pos += 12;
  }
  put32(image, pos, static_cast<std::int32_t>(kStringOffsets.size()));
  pos += 4;
  for (std::int32_t offset : kStringOffsets) {
    put32(image, pos, offset);
    pos += 4;
  }
  if (pos != static_cast<std::size_t>(kImageSize)) refuse(listing.lastLine, "directory does not end the block");
  return image;
}

bool writeOutputs(const std::vector<std::uint8_t>& image, const char* cppPath, const char* lumpPath) {
  std::ofstream cpp(cppPath);
  cpp << "// Generated by acsgen from data/behavior.acs; do not edit.\n"
         "#include <cstddef>\n#include <cstdint>\n\nnamespace kolvard {\n"
         "extern const std::uint8_t kScriptImageData[];\nextern const std::size_t kScriptImageSize;\n"
         "const std::uint8_t kScriptImageData[] = {";
  for (std::size_t i = 0; i < image.size(); ++i) cpp << (i % 16 == 0 ? "\n  " : " ") << int{image[i]} << ",";
  cpp << "\n};\nconst std::size_t kScriptImageSize = " << image.size() << ";\n}  // namespace kolvard\n";
  std::ofstream lmp(lumpPath, std::ios::binary);
  lmp.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return static_cast<bool>(cpp) && static_cast<bool>(lmp);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: acsgen <listing> <out.cpp> <out.lmp>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot read the listing\n";
    return 1;
  }
  try {
    Listing listing = parse(in);
    const Layout layout = layOut(listing);
    if (!writeOutputs(emit(listing, layout), argv[2], argv[3])) {
      std::cerr << "acsgen: cannot write the output\n";
      return 1;
    }
  } catch (const ListingError& e) {
    std::cerr << argv[1] << ":" << e.line << ": " << e.message << "\n";
    return 1;
  }
  return 0;
}
