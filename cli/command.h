// The subcommands of the mvra application: a table of name, usage and a
// run function, one file per command (cmd_*.cc).
#ifndef MVRA_CLI_COMMAND_H_
#define MVRA_CLI_COMMAND_H_

#include <span>
#include <string>

#include "app/options/args.h"
#include "app/output/io.h"

namespace mvra::cli {

using namespace mvra::app;  // NOLINT: the commands are written over the core

struct Command {
  const char* name;
  const char* usage;    // arguments after the name
  const char* summary;  // one line for --help
  int (*run)(std::span<const std::string> args, const Output& io);
};

std::span<const Command> Commands();

// Reports a usage error of `command` on err; returns kExitUsage.
int UsageError(const Output& io, const Command& command, const std::string& message);

const Command* FindCommand(const std::string& name);

// The hidden worker of a catalog refresh (app/catalog/decode_workers.h).
int RunCatalogWorker(std::span<const std::string> args, const Output& io);

}  // namespace mvra::cli

#endif  // MVRA_CLI_COMMAND_H_
