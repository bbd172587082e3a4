/*
 * Sorts arguments into paths and options according to a table of rules, stopping at the first bad
 * one with a message in place of a result. Options keep their order and repeats, which the lookups
 * rely on.
 */
#include "program/command_line.h"

#include <algorithm>

namespace kolvard {

bool CommandLine::has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(), [&](const Option& o) { return o.name == name; });
}

std::string CommandLine::value(std::string_view name) const {
  // Searched from the back, so the last repeat wins; an absent option and one without a value both
  // give an empty string.
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->name == name) return it->value;
  return "";
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments, std::span<const OptionRule> rules) {
  CommandLine line;
  auto ruleOf = [&](std::string_view name) -> const OptionRule* {
    for (const OptionRule& r : rules)
      if (r.name == name) return &r;
    return nullptr;
  };
  auto needs = [](const OptionRule& r) { return ParsedCommandLine{std::nullopt, std::string(r.name) + " needs " + std::string(r.value)}; };
  // Without rules every argument is a path, even "--".
  bool optionsEnded = rules.empty();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (optionsEnded || a == "-" || !a.starts_with("-")) {
      line.paths.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnded = true;
      continue;
    }
    // Only the first "=" splits, so "--a=b=c" gives "b=c"; a single-dash argument is looked up
    // whole.
    const std::size_t equals = a.starts_with("--") ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, equals);
    const OptionRule* rule = ruleOf(name);
    if (rule == nullptr) return {std::nullopt, "unknown option " + a};
    if (rule->value.empty()) {
      if (equals != std::string::npos) return {std::nullopt, name + " takes no value"};
      line.options.push_back({name, ""});
    } else if (equals != std::string::npos) {
      if (equals + 1 == a.size()) return needs(*rule);
      line.options.push_back({name, a.substr(equals + 1)});
    } else {
      if (i + 1 == arguments.size()) return needs(*rule);
      // The next argument is taken as it stands, even when it starts with a dash.
      line.options.push_back({name, arguments[++i]});
    }
  }
  return {std::move(line), ""};
}

}  // namespace kolvard
