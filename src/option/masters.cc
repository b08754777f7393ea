// Crew and car master look-ups. The master folder and file names are read
// from the settings file at every call, by the one reading of the settings
// (so an absent key has the default the loaded settings show), and the
// whole master file is read at every call: the user may edit either
// between two look-ups.
#include "option/masters.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/master_lines.h"
#include "base/memory.h"
#include "base/path.h"
#include "base/sjis.h"
#include "base/step_status.h"
#include "base/text.h"
#include "frame/log.h"
#include "frame/settings.h"
#include "platform/platform.h"

namespace mvra {
namespace {

// Both parts of a master path fit their setting fields, so the whole path
// fits the look-up's 1024-byte working path field.
static_assert(2 * kPathField <= 1024);

// What differs between the two masters.
struct MasterKind {
  char (Settings::*file_name)[kPathField];  // the file name setting
  Status open_failed;
  Status read_failed;
  Status not_found;
  // The steps of the checks and of the match, as the log line names them.
  const char* not_open_step;
  const char* no_record_step;
  const char* not_found_step;
};

constexpr MasterKind kCrewMaster = {
    &Settings::szCrewMasterFile, kCrewMasterOpen,         kCrewMasterRead,        kCrewNotFound,
    "MVRA_GetCrewMaster(1)", "MVRA_GetCrewMaster(2)", "MVRA_GetCrewMaster(3)"};
constexpr MasterKind kCarMaster = {
    &Settings::szCarMasterFile, kCarMasterOpen,         kCarMasterRead,        kCarNotFound,
    "MVRA_GetCarMaster(1)", "MVRA_GetCarMaster(2)", "MVRA_GetCarMaster(3)"};

// Whether a folder or file name setting names something: a value of one
// character or less counts as none, and one that fills its field may have
// been cut, so that it would name another file.
bool Names(std::string_view value) {
  return value.size() > 1 && value.size() < static_cast<std::size_t>(kPathField - 1);
}

// The master's path from FilePath and its file name setting, as the
// settings file gives them now (a leading %NAME% of the folder expanded,
// '\' the platform's separator).
StepStatus MasterPath(const std::string& ini, const MasterKind& kind, std::string* path) {
  Settings settings{};
  fnMasterSettingsRead(ini.c_str(), settings);
  const std::string_view folder = FieldText(settings.szFilePath);
  if (!Names(folder)) return {kMasterSetting, "GetPrivateProfileString(1)"};
  const std::string_view name = FieldText(settings.*kind.file_name);
  if (!Names(name)) return {kMasterSetting, "GetPrivateProfileString(2)"};
  *path = JoinPath({folder, name});
  return {};
}

// Reads the whole master file named by the settings into *contents.
StepStatus ReadMaster(const std::string& ini, const MasterKind& kind, ByteBuffer* contents) {
  std::string path;
  if (const StepStatus f = MasterPath(ini, kind, &path); !f.ok()) return f;
  std::unique_ptr<platform::File> file;
  if (platform::GetEnv()->OpenFile(path, platform::Access::kRead, platform::Share::kNone,
                                   platform::Disposition::kOpenExisting,
                                   &file) != platform::IoError::kOk) {
    return {kind.open_failed, "CreateFile(1)"};
  }
  std::uint64_t size = 0;
  if (file->Size(&size) != platform::IoError::kOk) return {kind.read_failed, "ReadFile(1)"};
  if (size > SIZE_MAX || !contents->Allocate(static_cast<std::size_t>(size))) {
    return {kNoMemory, "malloc(1)"};
  }
  std::size_t got = 0;
  if (size != 0 &&
      (file->Read(contents->span(), &got) != platform::IoError::kOk || got != size)) {
    return {kind.read_failed, "ReadFile(1)"};
  }
  return {};
}

}  // namespace

namespace {

// One look-up: the checks, the master file read and the match (`find`),
// which fills *out only when it finds the line.
template <typename Record>
StepStatus LookUp(const char* ini_file, const MasterKind& kind, std::int32_t code, Record* out,
                  Status (*find)(Bytes, std::int32_t, Record*)) {
  if (ini_file == nullptr) return {kNotOpen, kind.not_open_step};
  if (out == nullptr) return {kBadArgument, kind.no_record_step};
  ByteBuffer contents;
  if (const StepStatus f = ReadMaster(ini_file, kind, &contents); !f.ok()) return f;
  if (find(contents.span(), code, out) != kOk) return {kind.not_found, kind.not_found_step};
  return {};
}

}  // namespace

Status MVRA_GetCrewMaster(const char* ini_file, CrewMasterRec* pstCrew, std::int32_t lCrewCode) {
  const StepStatus f = LookUp(ini_file, kCrewMaster, lCrewCode, pstCrew, FindCrewLine);
  // Code 0 stands for "no crew member": not finding it is no fault.
  const bool quiet = lCrewCode == 0 && (f.code() == kCrewMasterRead || f.code() == kCrewNotFound);
  if (!f.ok() && !quiet) {
    LogF("MVRA_GetCrewMaster,%s,rc=%d,lCrewCode=%d,NULL", f.step(), f.code(), lCrewCode);
  }
  return f.code();
}

Status MVRA_GetCarMaster(const char* ini_file, CarMasterRec* pstCar, std::int32_t lCarNumber) {
  const StepStatus f = LookUp(ini_file, kCarMaster, lCarNumber, pstCar, FindCarLine);
  if (!f.ok()) {
    LogF("MVRA_GetCarMaster,%s,rc=%d,lCarNumber=%8.8d,NULL", f.step(), f.code(), lCarNumber);
  }
  return f.code();
}

}  // namespace mvra
