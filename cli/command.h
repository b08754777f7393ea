// The subcommands of the mvra application: a table of name, usage and a
// run function, one file per command (cmd_*.cc).
#ifndef MVRA_CLI_COMMAND_H_
#define MVRA_CLI_COMMAND_H_

#include <cstdio>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace mvra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the library or the card refused
inline constexpr int kExitUsage = 2;    // bad command line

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
// among positional words. Options not in `known` are refused.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

bool ParseArgs(std::span<const std::string> args, std::span<const char* const> known,
               ParsedArgs* parsed, std::string* error);

// A decimal number in [lo, hi]; false for anything else.
bool ParseNumber(const std::string& text, long long lo, long long hi, long long* value);

// Reports a usage error of `command` on err; returns kExitUsage.
int UsageError(const Output& io, const Command& command, const std::string& message);

const Command* FindCommand(const std::string& name);

}  // namespace mvra::cli

#endif  // MVRA_CLI_COMMAND_H_
