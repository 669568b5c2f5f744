/*
 * Splits an argument list in two passes. TakeGlobalOptions takes out the answers and help options
 * that every command shares, then ParsedArgs sorts what is left into operands, flags and values by
 * the command's own option table. The first pass has to run first, because the second refuses an
 * option its table does not list. A "--" stays in the list after the first pass, so both stop
 * reading options at the same place.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>

namespace brimfold::cli {

ParsedArgs::ParsedArgs(const std::vector<std::string>& args, const std::vector<OptionInfo>& options) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty string are operands, being shorter than two characters.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      m_operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // The split is at the first "=", so "--alt=a=b" gives "a=b". Short options are not split:
    // "-o=x" is looked up whole.
    if (std::size_t equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
      name = arg.substr(0, equals);
      inlineValue = arg.substr(equals + 1);
    }
    auto option = std::find_if(options.begin(), options.end(), [&](const OptionInfo& o) { return o.name == name; });
    if (option == options.end())
      throw UsageError("unknown option " + name);
    if (!option->takesValue) {
      if (inlineValue)
        throw UsageError(name + " takes no value");
      m_flags.insert(name);
      continue;
    }
    if (!inlineValue) {
      if (i + 1 == args.size())
        throw UsageError(name + " needs a value");
      // The next argument is taken whatever it looks like, so "--brightness -20" gives -20.
      inlineValue = args[++i];
    }
    // A repeated option keeps its last value.
    m_values[name] = *inlineValue;
  }
}

bool ParsedArgs::Has(std::string_view option) const { return m_flags.contains(option) || m_values.contains(option); }

std::optional<std::string> ParsedArgs::Value(std::string_view option) const {
  auto found = m_values.find(option);
  if (found == m_values.end())
    return std::nullopt;
  return found->second;
}

std::optional<int> ParsedArgs::IntValue(std::string_view option, int low, int high) const {
  std::optional<std::string> text = Value(option);
  if (!text)
    return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // from_chars stops at the first character that is no digit, so the end check refuses "12x". An
  // empty text, a leading "+" or blank and an overflow set the error.
  if (error != std::errc() || end != text->data() + text->size() || value < low || value > high)
    throw UsageError(std::string(option) + " wants a whole number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not \"" + *text + "\"");
  return value;
}

GlobalOptions TakeGlobalOptions(std::vector<std::string>& args) {
  GlobalOptions global;
  bool yes = false;
  bool no = false;
  std::vector<std::string> rest;
  bool optionsEnded = false;
  for (std::string& arg : args) {
    if (!optionsEnded && arg == "--")
      optionsEnded = true;
    if (!optionsEnded && arg == "--yes")
      yes = true;
    else if (!optionsEnded && arg == "--no")
      no = true;
    else if (!optionsEnded && (arg == "--help" || arg == "-h"))
      global.help = true;
    else
      rest.push_back(std::move(arg));
  }
  if (yes && no)
    throw UsageError("--yes and --no exclude each other");
  global.answers = yes ? AnswerPolicy::Yes : no ? AnswerPolicy::No : AnswerPolicy::Ask;
  args = std::move(rest);
  return global;
}

} // namespace brimfold::cli
