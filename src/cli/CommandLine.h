#pragma once

#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brimfold::cli {

// Wrong usage: the tool prints the message and the command's usage line and exits with 2.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct OptionInfo {
  std::string_view name; // "--size", "-o"
  bool takesValue = false;
};

// A command's arguments once the options are taken out. Options may stand
// anywhere among the operands, as "--name value" or "--name=value"; "--" ends them.
class ParsedArgs {
public:
  ParsedArgs(const std::vector<std::string>& args, const std::vector<OptionInfo>& options);

  const std::vector<std::string>& Operands() const { return m_operands; }
  bool Has(std::string_view option) const;
  std::optional<std::string> Value(std::string_view option) const;
  // The value as a whole number within [low, high]; throws UsageError otherwise.
  std::optional<int> IntValue(std::string_view option, int low, int high) const;

private:
  std::vector<std::string> m_operands;
  std::map<std::string, std::string, std::less<>> m_values;
  std::set<std::string, std::less<>> m_flags;
};

// The options every command takes: --yes and --no answer the questions.
enum class AnswerPolicy { Ask, Yes, No };
struct GlobalOptions {
  AnswerPolicy answers = AnswerPolicy::Ask;
  bool help = false;
};
// Takes --yes, --no and --help out of `args` (up to a "--").
GlobalOptions TakeGlobalOptions(std::vector<std::string>& args);

} // namespace brimfold::cli
