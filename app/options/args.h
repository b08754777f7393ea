// The options a command was given, parsed the one way every command
// parses them: options "--name value" (or "--name=value") and flags
// "--name" among positional words.
#ifndef MVRA_APP_OPTIONS_ARGS_H_
#define MVRA_APP_OPTIONS_ARGS_H_

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mvra::app {

// The flag of the commands that print data as JSON instead of a table.
inline constexpr const char* kJsonFlag = "--json";
// The flag of the commands that write a file: replace an existing one.
inline constexpr const char* kForceFlag = "--force";

// Options not in `known` and flags not in `flags` are refused; a flag
// takes no value.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // the last value of each option
  std::vector<std::pair<std::string, std::string>> sequence;  // every option, in order
  std::vector<std::string> flags;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  bool HasFlag(const std::string& name) const;
  std::string Get(const std::string& name, const std::string& fallback) const;
};

bool ParseArgs(std::span<const std::string> args, std::span<const char* const> known,
               ParsedArgs* parsed, std::string* error,
               std::span<const char* const> flags = {});

// A decimal number in [lo, hi]; false for anything else.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long* value);

}  // namespace mvra::app

#endif  // MVRA_APP_OPTIONS_ARGS_H_
