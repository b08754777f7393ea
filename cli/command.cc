#include "command.h"

#include <cerrno>
#include <cstdlib>

#include "app/output/say.h"

namespace mvra::cli {

int RunSettings(std::span<const std::string> args, const Output& io);
int RunCard(std::span<const std::string> args, const Output& io);
int RunMakeCard(std::span<const std::string> args, const Output& io);
int RunSimulateCard(std::span<const std::string> args, const Output& io);
int RunSimulateFleet(std::span<const std::string> args, const Output& io);
int RunImport(std::span<const std::string> args, const Output& io);
int RunImportFile(std::span<const std::string> args, const Output& io);
int RunReport(std::span<const std::string> args, const Output& io);
int RunChart(std::span<const std::string> args, const Output& io);
int RunBasicInfo(std::span<const std::string> args, const Output& io);
int RunInitCard(std::span<const std::string> args, const Output& io);
int RunRestoreImage(std::span<const std::string> args, const Output& io);
int RunCheck(std::span<const std::string> args, const Output& io);
int RunCatalog(std::span<const std::string> args, const Output& io);
int RunList(std::span<const std::string> args, const Output& io);
int RunExport(std::span<const std::string> args, const Output& io);
int RunServe(std::span<const std::string> args, const Output& io);
int RunNames(std::span<const std::string> args, const Output& io);
int RunPrune(std::span<const std::string> args, const Output& io);

namespace {

// Adding a command: a file cmd_NAME.cc with its run function, and a row.
constexpr Command kCommands[] = {
    {"settings", "[INIFILE] [--json]",
     "print the settings the library loads from INIFILE (default: the per-user file)",
     RunSettings},
    {"card", "[--slot N] [--json] [--ini INIFILE] [--log STEM]",
     "check the card in the reader and print its driver code and directory", RunCard},
    {"make-card", "IMAGE [--driver-code N] [--size BYTES] [--stamp SECONDS] [--force]",
     "write a freshly laid-out card image file", RunMakeCard},
    {"simulate-card",
     "IMAGE [--days N] [--seed S] [--driver-code N] [--start YYYY-MM-DD] "
     "[--profile long-haul|regional|city-bus] [--co-drivers CODE[,CODE...]] [--car CODE] [--force]",
     "write a card image holding a simulated recording of N days", RunSimulateCard},
    {"simulate-fleet",
     "FOLDER [--drivers N] [--cars M] [--weeks W] [--seed S] [--start YYYY-MM-DD] "
     "[--profile long-haul|regional|city-bus|mixed] [--plant overlap|odometer-gap] [--force]",
     "write an office's simulated fleet: card images per driver, crew and car masters, and "
     "fleet.json of the rule breaks planted",
     RunSimulateFleet},
    {"import", "[--slot N] [--json] [--ini INIFILE] [--log STEM]",
     "import the card into record files; list every file written and older copies replaced",
     RunImport},
    {"import-file", "SAVEDFILE [--json] [--ini INIFILE] [--log STEM]",
     "import a saved data file into record files, listed as import lists them", RunImportFile},
    {"report",
     "RECORDFILE [--from T] [--to T] [--json] [--ini INIFILE] [--log STEM]\n"
     "      mvra report RECORD...|FOLDER -o FILE.html [--summary] [--force] [--driver CODE|NAME] [--car CODE|NAME] [--from T] "
     "[--to T] [rule options of check] [--ini INIFILE] [--log STEM]",
     "decode a record file and print its basic info, summary, maximum speed, stops and events; "
     "with -o write the HTML report of records or a folder",
     RunReport},
    {"chart", "RECORDFILE --svg OUT.svg [--force] [--width PX] [--from T] [--to T] [--ini INIFILE] "
              "[--log STEM]",
     "draw speed, engine revolutions and distance of a record file as SVG", RunChart},
    {"basic-info",
     "RECORDFILE [--set FIELD=VALUE ...] [--json] [--ini INIFILE] [--log STEM] | --fields",
     "show a record file's basic info; with --set change fields (by either name: basic-info "
     "--fields lists them) and write it back",
     RunBasicInfo},
    {"init-card",
     "--driver-code N [--slot N] [--24h|--no-24h] [--force] [--ini INIFILE] [--log STEM]",
     "prepare the card for a driver, keeping its 24-hour setting unless told (--force: even "
     "one holding a recording, imaged first)",
     RunInitCard},
    {"restore-image", "IMAGE OUT.img [--force]",
     "turn a card image saved by a forced init-card back into a card image the driver serves",
     RunRestoreImage},
    {"check",
     "RECORD...|FOLDER [--driver CODE|NAME] [--car CODE|NAME] [--from T] [--to T] [--json|--csv] "
     "[--continuous-driving D] [--break-total D] [--break-minimum D] [--daily-driving D] "
     "[--weekly-driving D] [--binding-time D] [--monthly-binding D] [--rest D] [--speed-limit KMH] "
     "[--speeding-time D] [--idling D] [--suspect-speed KMH] [--odometer-gap KM] [--no-catalog] "
     "[--ini INIFILE] "
     "[--log STEM]",
     "check record files against the working-time and driving rules and list the findings",
     RunCheck},
    {"catalog", "[FOLDER] [--rebuild] [--json] | --init-server [--print] | --add-office NAME "
                "--role ROLE [--ini INIFILE] [--log STEM]",
     "bring the catalog of record files up to date and push it to the catalog server "
     "(--rebuild: decode every file again); make the server's schema or map an office's role",
     RunCatalog},
    {"list", "[FOLDER] [--driver CODE|NAME] [--car CODE|NAME] [--from T] [--to T] "
             "[--by driver|car|day] [--per day|week|month] [--matrix] [--24h] [--json|--csv] "
             "[rule options of check] [--ini INIFILE] [--log STEM]",
     "list the record files with their figures, totals per driver, car or day, working time "
     "by period, or the driver x day matrix",
     RunList},
    {"export", "RECORD --csv|--json [--distribution] [--from T] [--to T] [-o FILE [--force]] "
               "[--ini INIFILE] [--log STEM]",
     "write a record's half-second series (or speed x rpm table) as CSV or JSON",
     RunExport},
    {"serve", "[--ini INIFILE] [--listen ADDR:PORT]",
     "serve the browser application and its API (default 127.0.0.1:8080; port 0: a free one)",
     RunServe},
    {"names", "--refresh [FOLDER] [--dry-run] [--ini INIFILE] [--log STEM]",
     "write the masters' current names into the records' basic info (backups kept) and list "
     "what changed",
     RunNames},
    {"prune", "[FOLDER] [--archive DIR] [--ini INIFILE] [--log STEM]",
     "list the record files older than the SavePeriod setting; with --archive move them, with "
     "their companions and backups, into DIR",
     RunPrune},
};

}  // namespace

// The span views a constant array with static lifetime, so it and pointers to its rows stay valid
// for the whole run.
std::span<const Command> Commands() { return kCommands; }

// Compares the text exactly, case included, and gives null for an unknown name. RunSettings and
// RunSimulateCard dereference the result for their own names, so a row's name and the string in
// its run function must change together.
const Command* FindCommand(const std::string& name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

int UsageError(const Output& io, const Command& command, const std::string& message) {
  Say(io, command.name, "%s", ShownPath(message));
  SayMore(io, "usage: mvra %s %s", ShownPath(command.name), ShownPath(command.usage));
  return kExitUsage;
}

}  // namespace mvra::cli
