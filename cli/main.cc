// mvra: the command-line application over the mvra library.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "mvra.h"
#include "platform/child_process.h"
#include "platform/terminal.h"
#include "app/catalog/decode_workers.h"
#include "app/output/say.h"
#include "app/render/text.h"

namespace mvra::cli {
namespace {

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: mvra COMMAND [ARGS]\n"
               "       mvra --help | --version\n"
               "\n"
               "Reads vehicle operation recorder cards and record files through the\n"
               "mvra library.\n"
               "\n"
               "commands:\n");
  for (const Command& c : Commands()) {
    std::fprintf(out, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
  }
  std::fprintf(out,
               "\n"
               "Without --ini the per-user settings file is used:\n"
               "$XDG_CONFIG_HOME/mvra/mvra.ini, else ~/.config/mvra/mvra.ini (created\n"
               "with the defaults on first use).\n"
               "\n"
               "The card is reached through the reader driver library; the driver\n"
               "of this project serves slot 1 from the file or device named by\n"
               "VEXIO_CARD and slot 2 from VEXIO_CARD2.\n"
               "\n"
               "A command that writes a file replaces an existing one only with\n"
               "--force. It never writes a record file, a companion, a backup, a\n"
               "saved card image, the catalog, anything in the data folder, its own\n"
               "input, a folder, a link, a device or a FIFO.\n"
               "\n"
               "exit status:\n"
               "  0  success\n"
               "  1  the work failed (the library, the card or a file refused; the\n"
               "     message says why and names the library's log)\n"
               "  2  the command line is wrong\n"
               "  3  nothing to do: the card holds no recording, no record file\n"
               "     matches, or no data lies in the window asked for\n"
               "\n"
               "--from and --to take a time (YYYY-MM-DD HH:MM[:SS], or seconds since\n"
               "1970) or a date alone: as --from the start of that day, as --to its\n"
               "end, so --from D --to D is the whole day D in every command.\n");
}

int Main(int argc, char** argv) {
  const Output io{stdout, stderr};
  // A terminal that does not take UTF-8 gets text past ASCII escaped.
  if ((platform::IsTerminal(io.out) || platform::IsTerminal(io.err)) &&
      !LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"))) {
    SetAsciiTerminal(true);
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintHelp(io.err);
    return kExitUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintHelp(io.out);
    return kExitOk;
  }
  if (args[0] == "--version") {
    std::fprintf(io.out, "mvra %s\n", MVRA_VERSION);
    return kExitOk;
  }
  if (args[0] == kCatalogWorkerCommand) {
    return RunCatalogWorker(std::span<const std::string>(args.data() + 1, args.size() - 1), io);
  }
  // Refreshes of the catalog may decode in worker processes of this program.
  if (std::string self; platform::SelfProgram(&self)) EnableDecodeWorkers(self);
  const Command* command = FindCommand(args[0]);
  if (command == nullptr) {
    Say(io, nullptr, "unknown command '%s' (see mvra --help)", ShownPath(args[0]));
    return kExitUsage;
  }
  const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      std::fprintf(io.out, "usage: mvra %s %s\n%s\n", command->name, command->usage,
                   command->summary);
      return kExitOk;
    }
  }
  return command->run(rest, io);
}

}  // namespace
}  // namespace mvra::cli

int main(int argc, char** argv) { return mvra::cli::Main(argc, argv); }
