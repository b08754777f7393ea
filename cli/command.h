// The subcommands of the mvra application: a table of name, usage and a
// run function, one file per command (cmd_*.cc).
#ifndef MVRA_CLI_COMMAND_H_
#define MVRA_CLI_COMMAND_H_

#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mvra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the work failed: the library, the card or a file refused
inline constexpr int kExitUsage = 2;    // the command line is wrong
inline constexpr int kExitNothing = 3;  // nothing to do: no recording, no data in the window

// The flag of the commands that print data as JSON instead of a table.
inline constexpr const char* kJsonFlag = "--json";
// The flag of the commands that write a file: replace an existing one.
inline constexpr const char* kForceFlag = "--force";

// Where a command writes: results to out, diagnostics to err.
struct Output {
  std::FILE* out;
  std::FILE* err;
};

struct Command {
  const char* name;
  const char* usage;    // arguments after the name
  const char* summary;  // one line for --help
  int (*run)(std::span<const std::string> args, const Output& io);
};

std::span<const Command> Commands();

// The arguments of one command: options "--name value" (or "--name=value")
// and flags "--name" among positional words. Options not in `known` and
// flags not in `flags` are refused; a flag takes no value.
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

// Reports a usage error of `command` on err; returns kExitUsage.
int UsageError(const Output& io, const Command& command, const std::string& message);

const Command* FindCommand(const std::string& name);

}  // namespace mvra::cli

#endif  // MVRA_CLI_COMMAND_H_
