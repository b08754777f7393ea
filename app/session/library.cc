#include "app/session/library.h"

#include "app/session/current_masters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "base/path.h"
#include "base/settings_file.h"
#include "base/text.h"
#include "mvra.h"
#include "app/session/settings.h"
#include "app/output/say.h"
#include "app/render/text.h"

namespace mvra::app {
namespace {

struct Session {
  std::string ini;
  std::string log_stem = "mvra";
  std::string data_folder;
  std::string log_folder;
  std::int32_t stop_time = 10;
  std::int32_t save_period = 400;
  std::string no_match_driver;
  std::string no_match_car;
  std::string crew_master;  // as the settings name them, below the log folder
  std::string car_master;
  std::string language_problem;  // empty: the language file was read
};

Session& CurrentSession() {
  static Session session;
  return session;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

void PrintLogHint(const Output& io) {
  const std::string log = LogFile();
  if (!log.empty()) SayMore(io, "  the library's log: %s", ShownPath(log));
}

// The folder the per-user settings file names for data and logs.
std::string UserDataHome() {
  const auto lookup = [](const std::string& name, std::string* value) {
    *value = Environment(name.c_str());
    return !value->empty();
  };
  std::string folder;
  return UserDataFolder(lookup, &folder) ? folder + "/mvra" : "";
}

// Writes the per-user settings file with the defaults; an existing file
// (made meanwhile by another process) is left alone.
bool CreateUserSettings(const std::string& path, const Output& io, const char* command) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const std::string data = UserDataHome();
  if (data.empty()) {
    Say(io, command, "neither XDG_DATA_HOME nor HOME is set: no data folder");
    return false;
  }
  // The folder becomes a line of the settings file: a line break in it
  // would add settings of its own, and a folder too long for the settings'
  // path fields would be cut short when read.
  const bool control = std::any_of(data.begin(), data.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
  });
  if (control) {
    Say(io, command,
        "the data folder %s (from XDG_DATA_HOME or HOME) holds a control character: give --ini "
        "a settings file naming the data folder",
        ShownPath(data));
    return false;
  }
  if (data.size() + sizeof "/data" > kPathField) {
    Say(io, command,
        "the data folder %s (from XDG_DATA_HOME or HOME) is too long for the settings file: give "
        "--ini a settings file naming the data folder",
        ShownPath(data));
    return false;
  }
  // Made meanwhile by another process: that one is used.
  if (std::filesystem::exists(path, ec)) return true;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    Say(io, command, "cannot create the settings file %s: %s", ShownPath(path),
        ShownPath(OsReason()));
    return false;
  }
  const int n = std::fprintf(f,
                             "; Settings of the mvra library, written by mvra with the defaults.\n"
                             "[PathName]\n"
                             "DataFolder=%s/data\n"
                             "FilePath=%s/log\n"
                             "; The file of the texts NoMatchDriver and NoMatchCar (section\n"
                             "; Velmora_Dll), best as a full path; empty: none.\n"
                             "LanguageFile=\n"
                             "[Setting]\n"
                             "StopTime=10\n"
                             "SavePeriod=400\n"
                             "DllLogPeriod=60\n"
                             "CardReadSize=10240\n"
                             "[FileName]\n"
                             "CrewMasterFile=Crew.csv\n"
                             "CarMasterFile=Car.csv\n",
                             data.c_str(), data.c_str());
  const bool ok = n > 0 && std::fclose(f) == 0;
  if (!ok) {
    Say(io, command, "cannot write the settings file %s: %s", ShownPath(path),
        ShownPath(OsReason()));
    std::remove(path.c_str());
    return false;
  }
  std::filesystem::create_directories(data + "/data", ec);
  std::filesystem::create_directories(data + "/log", ec);
  Say(io, nullptr,
      "created the settings file %s with the defaults: data in %s/data, the library's log in "
      "%s/log",
      ShownPath(path), ShownPath(data), ShownPath(data));
  return true;
}

// Loads what the messages name from the settings file, read as the
// library reads it.
void LoadFolders(Session* session) {
  Settings s;
  ReadSettingsFile(session->ini, &s);
  session->data_folder = std::string(FieldText(s.szDataFolder));
  session->log_folder = std::string(FieldText(s.szFilePath));
  session->stop_time = s.lStopTime;
  session->save_period = s.lSavePeriod;
  session->no_match_driver = std::string(FieldText(s.szNoMatchDriver));
  session->no_match_car = std::string(FieldText(s.szNoMatchCar));
  session->crew_master = std::string(FieldText(s.szCrewMasterFile));
  session->car_master = std::string(FieldText(s.szCarMasterFile));
  session->language_problem = LanguageFileProblem(s);
}

// Whether `path` names a file the library can read: opened by the C
// library, which takes the name in the system's code page as the library
// does (std::filesystem takes a narrow name on Windows as UTF-8). A folder
// opens on POSIX but gives a read error.
bool IsReadableFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  const bool readable = std::fgetc(f) != EOF || std::ferror(f) == 0;
  std::fclose(f);
  return readable;
}

// Whether `ini` is a settings file (see IsSettingsFile); if not, says so,
// naming it, with what to do. Nothing has been read or written with it.
bool IsSettingsFileOrSay(const char* command, const std::string& ini, const Output& io,
                         Literal what_to_do) {
  if (IsSettingsFile(ini)) return true;
  std::string sections;
  for (const char* s : kSettingsSections) {
    sections += sections.empty() ? "" : ", ";
    sections += std::string("[") + s + "]";
  }
  Say(io, command, "%s is not a settings file: it has none of the sections %s; %s",
      ShownPath(ini), ShownPath(sections), what_to_do);
  return false;
}

}  // namespace

std::string OsReason() { return std::strerror(errno); }

std::string LocalPath(const std::string& path) { return NativeSeparators(path); }

std::string UserSettingsPath() {
  if (const std::string xdg = Environment("XDG_CONFIG_HOME"); !xdg.empty()) {
    return xdg + "/mvra/mvra.ini";
  }
  if (const std::string home = Environment("HOME"); !home.empty()) {
    return home + "/.config/mvra/mvra.ini";
  }
  return "";
}

bool ResolveSettingsFile(const char* command, const ParsedArgs& parsed, const Output& io,
                         std::string* ini) {
  if (parsed.Has(kIniOption)) {
    *ini = parsed.Get(kIniOption, "");
    std::error_code ec;
    const auto status = std::filesystem::status(*ini, ec);
    if (ec || !std::filesystem::exists(status)) {
      Say(io, command, "the settings file %s does not exist (check --ini)", ShownPath(*ini));
      return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
      Say(io, command, "the settings file %s is not a regular file (check --ini)",
          ShownPath(*ini));
      return false;
    }
    std::FILE* f = std::fopen(ini->c_str(), "rb");
    if (f == nullptr) {
      Say(io, command, "the settings file %s cannot be read: %s", ShownPath(*ini),
          ShownPath(OsReason()));
      return false;
    }
    std::fclose(f);
    return IsSettingsFileOrSay(command, *ini, io, "give --ini the settings file");
  }
  *ini = UserSettingsPath();
  if (ini->empty()) {
    Say(io, command,
        "no settings file: give --ini INIFILE, or set HOME (or XDG_CONFIG_HOME) for the "
        "per-user settings file");
    return false;
  }
  std::error_code ec;
  if (std::filesystem::exists(*ini, ec)) {
    return IsSettingsFileOrSay(command, *ini, io,
                               "correct it, or remove it and mvra writes one with the defaults");
  }
  return CreateUserSettings(*ini, io, command);
}

std::string DataFolder() { return CurrentSession().data_folder; }

std::int32_t StopTimeSetting() { return CurrentSession().stop_time; }
std::int32_t SavePeriodSetting() { return CurrentSession().save_period; }

std::string SettingsFile() { return CurrentSession().ini; }

std::string LogStem() { return CurrentSession().log_stem; }

std::vector<MasterFile> MasterFiles() {
  const Session& s = CurrentSession();
  std::vector<MasterFile> files;
  if (s.log_folder.empty()) return files;
  const MasterFile masters[] = {{Master::kCrew, "the crew master", s.crew_master},
                                {Master::kCar, "the car master", s.car_master}};
  for (const MasterFile& m : masters) {
    if (!m.path.empty()) files.push_back({m.master, m.what, LocalPath(s.log_folder + "/" + m.path)});
  }
  return files;
}

std::vector<std::string> MissingMasters() {
  std::vector<std::string> missing;
  for (const MasterFile& m : MasterFiles()) {
    if (!IsReadableFile(m.path)) missing.push_back(std::string(m.what) + " " + m.path);
  }
  return missing;
}

std::string LanguageFileProblem() { return CurrentSession().language_problem; }

NoMatchTexts NoMatch() {
  const Session& s = CurrentSession();
  // The masters are read afresh at every call: a master edited while a
  // program runs names its records at once.
  return NoMatchTexts{s.no_match_driver, s.no_match_car,
                      std::make_shared<const CurrentMasters>(ReadCurrentMasters())};
}


std::string LogFile() {
  const Session& s = CurrentSession();
  if (s.log_folder.empty()) return "";
  // The library names its log by the local month (here the C library's).
  const std::time_t t = std::time(nullptr);
  const std::tm* now = std::localtime(&t);
  const int year = now != nullptr ? now->tm_year + 1900 : 0;
  const int month_of_year = now != nullptr ? now->tm_mon + 1 : 0;
  char month[16];
  std::snprintf(month, sizeof month, "_%04d%02d.log", year % 10000, month_of_year % 100);
  return LocalPath(s.log_folder + "/" + s.log_stem + month);
}

int Failure(const Output& io, const char* command, const std::string& message) {
  // Messages name files and texts from outside: no byte of them may reach
  // the terminal as a control character.
  Say(io, command, "%s", ShownPath(message));
  return kExitFailure;
}

int LibraryFailure(const Output& io, const char* command, const std::string& what,
                   std::int32_t status) {
  Say(io, command, "%s (%s)", ShownPath(what), ShownPath(DescribeStatus(status)));
  if (const std::string advice = StatusAdvice(status); !advice.empty()) {
    SayMore(io, "  what to do: %s", ShownPath(advice));
  }
  PrintLogHint(io);
  return kExitFailure;
}

int CardFailure(const Output& io, const char* command, int slot, const std::string& what,
                std::int32_t status) {
  const Literal variable = slot == 2 ? Literal("VEXIO_CARD2") : Literal("VEXIO_CARD");
  if (status == MVRA_E_NO_CARD || status == MVRA_E_NO_READER) {
    Say(io, command, "no card in slot %d: set %s to a card image or an SD card device (%s: %s)",
        slot, variable, ShownPath(what), ShownPath(DescribeStatus(status)));
    PrintLogHint(io);
    return kExitFailure;
  }
  const std::string where = "slot " + std::to_string(slot);
  return LibraryFailure(
      io, command, what.find(where) != std::string::npos ? what : what + " (card in " + where + ")",
      status);
}

int WithLibrary(const char* command, const ParsedArgs& parsed, const Output& io,
                const std::function<int(std::int32_t rw)>& body) {
  Session& session = CurrentSession();
  if (!ResolveSettingsFile(command, parsed, io, &session.ini)) return kExitFailure;
  session.log_stem = parsed.Get(kLogOption, "mvra");
  LoadFolders(&session);
  std::int32_t rw = 0;
  const std::int32_t open =
      MVRA_Open(nullptr, &rw, session.ini.c_str(), session.log_stem.c_str());
  if (open != MVRA_OK && open != MVRA_E_NO_READER && open != MVRA_E_NO_DRIVER) {
    return LibraryFailure(io, command, "the library did not open with " + session.ini, open);
  }
  int result = body(rw);
  if (const std::int32_t rc = MVRA_Close(nullptr); rc != 0) {
    LibraryFailure(io, command, "closing the library failed", rc);
    result = kExitFailure;
  }
  if (std::fflush(io.out) != 0) result = kExitFailure;
  return result;
}

}  // namespace mvra::app
