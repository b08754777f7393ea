#include "command.h"

#include <cerrno>
#include <cstdlib>

namespace mvra::cli {

int RunSettings(std::span<const std::string> args, const Output& io);
int RunCard(std::span<const std::string> args, const Output& io);
int RunMakeCard(std::span<const std::string> args, const Output& io);

namespace {

// Adding a command: a file cmd_NAME.cc with its run function, and a row.
constexpr Command kCommands[] = {
    {"settings", "INIFILE", "print the settings the library loads from INIFILE", RunSettings},
    {"card", "[--slot N] [--ini INIFILE] [--log STEM]",
     "check the card in the reader and print its driver code and directory", RunCard},
    {"make-card", "IMAGE [--driver-code N] [--size BYTES] [--stamp SECONDS]",
     "write a freshly laid-out card image file", RunMakeCard},
};

}  // namespace

std::span<const Command> Commands() { return kCommands; }

const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

bool ParseArgs(std::span<const std::string> args, std::span<const char* const> known,
               ParsedArgs* parsed, std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      parsed->positional.push_back(a);
      continue;
    }
    std::string name = a;
    std::string value;
    bool has_value = false;
    if (const std::size_t eq = a.find('='); eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      has_value = true;
    }
    bool ok = false;
    for (const char* k : known) ok = ok || name == k;
    if (!ok) {
      *error = "unknown option " + name;
      return false;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    parsed->options[name] = value;
  }
  return true;
}

bool ParseNumber(const std::string& text, long long lo, long long hi, long long* value) {
  if (text.empty() || text.size() > 18) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  *value = v;
  return true;
}

int UsageError(const Output& io, const Command& command, const std::string& message) {
  std::fprintf(io.err, "mvra %s: %s\nusage: mvra %s %s\n", command.name, message.c_str(),
               command.name, command.usage);
  return kExitUsage;
}

}  // namespace mvra::cli
