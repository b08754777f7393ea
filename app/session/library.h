// The application's use of the library: one open and one close around
// each command, the settings file it opens with, and the library's
// statuses in plain words with what to do about them.
#ifndef MVRA_APP_SESSION_LIBRARY_H_
#define MVRA_APP_SESSION_LIBRARY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/options/args.h"
#include "app/output/io.h"
#include "app/session/master_names.h"
#include "app/session/status_words.h"

namespace mvra::app {

// Options every library command takes.
inline constexpr const char* kIniOption = "--ini";
inline constexpr const char* kLogOption = "--log";

// The settings file a command opens the library with: the --ini file,
// which must be a readable regular file (a typo is an error, never all
// defaults), or else the per-user file $XDG_CONFIG_HOME/mvra/mvra.ini
// (~/.config/mvra/mvra.ini), created with the defaults on first use and
// announced on err that once. Either must be a settings file (see
// IsSettingsFile): a master or any other file given by mistake is refused
// before the library reads or writes anything with it. False, with the
// reason on err, when there is none to use.
bool ResolveSettingsFile(const char* command, const ParsedArgs& parsed, const Output& io,
                         std::string* ini);

// The per-user settings file's path; empty when neither XDG_CONFIG_HOME
// nor HOME is set.
std::string UserSettingsPath();

// What the current command's settings file names (valid inside
// WithLibrary): the data folder and the library's log file of this month.
std::string DataFolder();
std::string LogFile();
// The StopTime setting: minutes a stop lasts at least to be listed.
std::int32_t StopTimeSetting();
// The settings file the current command opened the library with.
std::string SettingsFile();
// The SavePeriod setting: days a record file is kept in the data folder.
std::int32_t SavePeriodSetting();
// The log stem (--log) it opened the library with.
std::string LogStem();


// A master file the current command's settings file names (valid inside
// WithLibrary), as the library finds it: FilePath and the file name, the
// defaults included, as this OS opens it.
struct MasterFile {
  Master master;
  const char* what;  // "the crew master", "the car master"
  std::string path;
};
std::vector<MasterFile> MasterFiles();

// The master files of MasterFiles that are not there, each as "the crew
// master PATH": the import then names every driver or car by its
// no-match text.
std::vector<std::string> MissingMasters();

// Empty when the language file the current command's settings file names
// can be read (valid inside WithLibrary); otherwise what the user is to
// know about it (LanguageFileProblem).
std::string LanguageFileProblem();

// The no-match texts of the current command's settings file and the
// masters as they are now (valid inside WithLibrary), for MasterNameOf and
// the renderers.
NoMatchTexts NoMatch();

// Opens the library with the settings file (see ResolveSettingsFile) and
// the --log stem of `parsed`, runs `body` with the reader number and
// closes the library. The library also opens without a reader
// (MVRA_E_NO_READER) or without the driver (MVRA_E_NO_DRIVER); the card
// functions then report that state
// themselves. Returns the body's exit code, or kExitFailure when the
// settings file, the open or the close fails.
int WithLibrary(const char* command, const ParsedArgs& parsed, const Output& io,
                const std::function<int(std::int32_t rw)>& body);

// Prints "mvra COMMAND: WHAT: why (status N)", what to do where the
// status says, and the library's log file on err; returns kExitFailure.
int LibraryFailure(const Output& io, const char* command, const std::string& what,
                   std::int32_t status);

// LibraryFailure for a call on the card in `slot`: a missing card or
// reader is named with the variable that serves the slot.
int CardFailure(const Output& io, const char* command, int slot, const std::string& what,
                std::int32_t status);

// Prints "mvra COMMAND: MESSAGE" on err; returns kExitFailure.
int Failure(const Output& io, const char* command, const std::string& message);

// A path as the library takes it (a setting, a path it listed) as this OS
// opens it: on POSIX the library takes a backslash as a separator too.
std::string LocalPath(const std::string& path);

// The OS's reason for the last failed C library call (errno), in words.
std::string OsReason();

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_LIBRARY_H_
