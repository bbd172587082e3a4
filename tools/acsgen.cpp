// Assembles data/behavior.acs into the BEHAVIOR block: a C++ source holding
// the bytes, and the raw lump. Fails when the listing does not match the
// block's fixed layout or a script does not fit its slot.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pcodes.h"

using namespace kolvard::acs;

namespace {

[[noreturn]] void die(int line, const std::string& message) {
  std::cerr << "behavior.acs:" << line << ": " << message << "\n";
  std::exit(1);
}

struct Operand {
  std::int32_t value = 0;
  std::string label;  // resolved after the script is read
  int line = 0;
};

struct Instruction {
  int pcode = 0;
  std::vector<Operand> operands;
};

struct Script {
  std::int32_t storedNumber = 0;
  std::int32_t arguments = 0;
  std::vector<Instruction> code;
  std::map<std::string, std::int32_t> labels;  // label to instruction index
};

void put32(std::vector<std::uint8_t>& image, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

int pcodeNumber(const std::string& name) {
  for (std::size_t i = 0; i < kPCodes.size(); ++i)
    if (kPCodes[i].name == name) return static_cast<int>(i);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: acsgen <listing> <out.cpp> <out.lmp>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) die(0, "cannot read the listing");

  std::vector<std::string> strings;
  std::vector<Script> scripts;
  Script* current = nullptr;
  std::string text;
  for (int lineNo = 1; std::getline(in, text); ++lineNo) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '"') quoted = !quoted;
      if (text[i] == ';' && !quoted) {
        text.resize(i);
        break;
      }
    }
    std::istringstream words(text);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "string") {
      const auto open = text.find('"'), close = text.rfind('"');
      if (open == std::string::npos || close == open) die(lineNo, "string needs quotes");
      strings.push_back(text.substr(open + 1, close - open - 1));
    } else if (word == "script") {
      if (current) die(lineNo, "script inside a script");
      Script s;
      std::string kind, argsWord;
      std::int32_t number = 0;
      if (!(words >> number >> kind >> argsWord >> s.arguments) || argsWord != "args" ||
          (kind != "closed" && kind != "open"))
        die(lineNo, "expected: script <n> closed|open args <k>");
      s.storedNumber = kind == "open" ? number + 1000 : number;
      scripts.push_back(s);
      current = &scripts.back();
    } else if (word == "end") {
      if (!current) die(lineNo, "end outside a script");
      current = nullptr;
    } else if (word.back() == ':') {
      if (!current) die(lineNo, "label outside a script");
      current->labels[word.substr(0, word.size() - 1)] = static_cast<std::int32_t>(current->code.size());
    } else {
      if (!current) die(lineNo, "p-code outside a script");
      Instruction ins;
      ins.pcode = pcodeNumber(word);
      if (ins.pcode < 0) die(lineNo, "unknown p-code " + word);
      std::string operand;
      while (words >> operand) {
        Operand op;
        op.line = lineNo;
        if (operand[0] == '@') op.label = operand.substr(1);
        else op.value = static_cast<std::int32_t>(std::stol(operand));
        ins.operands.push_back(op);
      }
      if (static_cast<int>(ins.operands.size()) != kPCodes[static_cast<std::size_t>(ins.pcode)].operands)
        die(lineNo, word + " takes " + std::to_string(kPCodes[static_cast<std::size_t>(ins.pcode)].operands) +
                        " operands");
      current->code.push_back(ins);
    }
  }
  if (current) die(0, "last script has no end");

  if (scripts.size() != kScriptSlots.size()) die(0, "the block holds exactly 17 scripts");
  if (strings.size() != kStringOffsets.size()) die(0, "the block holds exactly 13 strings");

  std::vector<std::uint8_t> image(kImageSize, 0);
  image[0] = 'A';
  image[1] = 'C';
  image[2] = 'S';
  put32(image, 4, kDirectoryOffset);

  for (std::size_t n = 0; n < scripts.size(); ++n) {
    const Script& s = scripts[n];
    const ScriptSlot& slot = kScriptSlots[n];
    if (s.storedNumber != slot.storedNumber || s.arguments != slot.arguments)
      die(0, "script " + std::to_string(n + 1) + " must be stored as " + std::to_string(slot.storedNumber) +
                 " with " + std::to_string(slot.arguments) + " arguments");
    if (s.code.empty() || s.code.back().pcode != kTerminate)
      die(0, "script " + std::to_string(slot.storedNumber) + " must end with TERMINATE");
    // Absolute offsets of each instruction.
    std::vector<std::int32_t> at;
    std::int32_t offset = slot.offset;
    for (const Instruction& ins : s.code) {
      at.push_back(offset);
      offset += 4 * (1 + static_cast<std::int32_t>(ins.operands.size()));
    }
    if (offset > slotEnd(n))
      die(0, "script " + std::to_string(slot.storedNumber) + " needs " + std::to_string(offset - slot.offset) +
                 " bytes; its slot holds " + std::to_string(slotEnd(n) - slot.offset));
    for (std::size_t i = 0; i < s.code.size(); ++i) {
      std::size_t pos = static_cast<std::size_t>(at[i]);
      put32(image, pos, s.code[i].pcode);
      for (const Operand& op : s.code[i].operands) {
        pos += 4;
        std::int32_t value = op.value;
        if (!op.label.empty()) {
          auto it = s.labels.find(op.label);
          if (it == s.labels.end()) die(op.line, "unknown label " + op.label);
          if (static_cast<std::size_t>(it->second) >= at.size()) die(op.line, "label past the script's end");
          value = at[static_cast<std::size_t>(it->second)];
        }
        put32(image, pos, value);
      }
    }
  }

  for (std::size_t n = 0; n < strings.size(); ++n) {
    const std::int32_t end = n + 1 < strings.size() ? kStringOffsets[n + 1] : kDirectoryOffset - 2;
    if (static_cast<std::int32_t>(strings[n].size()) + 1 != end - kStringOffsets[n])
      die(0, "string " + std::to_string(n) + " must be " + std::to_string(end - kStringOffsets[n] - 1) +
                 " characters long");
    for (std::size_t i = 0; i < strings[n].size(); ++i)
      image[static_cast<std::size_t>(kStringOffsets[n]) + i] = static_cast<std::uint8_t>(strings[n][i]);
  }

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
  if (pos != static_cast<std::size_t>(kImageSize)) die(0, "directory does not end the block");

  std::ofstream cpp(argv[2]);
  cpp << "// Generated by acsgen from data/behavior.acs; do not edit.\n"
         "#include <cstddef>\n#include <cstdint>\n\nnamespace kolvard {\n"
         "extern const std::uint8_t kScriptImageData[];\nextern const std::size_t kScriptImageSize;\n"
         "const std::uint8_t kScriptImageData[] = {";
  for (std::size_t i = 0; i < image.size(); ++i) cpp << (i % 16 == 0 ? "\n  " : " ") << int{image[i]} << ",";
  cpp << "\n};\nconst std::size_t kScriptImageSize = " << image.size() << ";\n}  // namespace kolvard\n";
  std::ofstream lmp(argv[3], std::ios::binary);
  lmp.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!cpp || !lmp) die(0, "cannot write the output");
  return 0;
}
