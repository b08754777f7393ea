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

// Text limits of the line's fields, in bytes without the terminator.
inline constexpr std::size_t kCrewNameChars = 16;
inline constexpr std::size_t kCrewTextChars = 32;
inline constexpr std::size_t kCarNameChars = 35;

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

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Field 1 (and crew field 6) as a decimal number: leading white space, an
// optional sign and the digits that follow; anything after them ignored; no
// digits give 0. False when the number does not fit 32 bits.
bool ParseNumber(std::string_view f, std::int32_t* value) {
  std::size_t k = 0;
  while (k < f.size() && IsSpace(f[k])) ++k;
  bool negative = false;
  if (k < f.size() && (f[k] == '+' || f[k] == '-')) negative = f[k++] == '-';
  std::int64_t v = 0;
  for (; k < f.size() && f[k] >= '0' && f[k] <= '9'; ++k) {
    v = v * 10 + (f[k] - '0');
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

// The first six fields of one line (without its line feed). Each comma or
// carriage return ends a field, and so does the end of a line that has no
// carriage return: a master saved with LF-only line ends gives its last
// field as a CR LF one does. A comma is never the second byte of a
// double-byte character.
struct Fields {
  std::string_view text[6];
  int count = 0;
};

Fields SplitFields(std::string_view line) {
  Fields f;
  std::size_t begin = 0;
  std::size_t k = 0;
  for (; k < line.size() && f.count < 6; k += sjis::CharLength(line, k)) {
    if (line[k] == ',' || line[k] == '\r') {
      f.text[f.count++] = line.substr(begin, k - begin);
      begin = k + 1;
    }
  }
  if (k >= line.size() && f.count < 6 && (line.empty() || line.back() != '\r')) {
    f.text[f.count++] = line.substr(begin);
  }
  return f;
}

// Walks the lines of a master file and returns the fields of the first one
// whose field 1 converts to `code`; false when none does.
bool FindLine(Bytes master, std::int32_t code, Fields* found) {
  const std::string_view all(reinterpret_cast<const char*>(master.data()), master.size());
  std::size_t start = 0;
  std::size_t from = 0;  // the byte just after a line feed is not a line end
  while (from < all.size()) {
    const std::size_t lf = all.find('\n', from);
    if (lf == std::string_view::npos) break;
    const Fields f = SplitFields(all.substr(start, lf - start));
    std::int32_t value = 0;
    if (f.count >= 1 && ParseNumber(f.text[0], &value) && value == code) {
      *found = f;
      return true;
    }
    start = lf + 1;
    from = lf + 2;
  }
  return false;
}

// Copies a field cut to `chars` bytes (never splitting a double-byte
// character) into a record field of `width` bytes, zero-filled.
void CopyText(char* dst, std::size_t width, std::size_t chars, std::string_view src) {
  std::memset(dst, 0, width);
  CopyField(dst, chars + 1, src);
}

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

Status FindCrewLine(Bytes master, std::int32_t code, CrewMasterRec* out) {
  Fields f;
  if (!FindLine(master, code, &f)) return kCrewNotFound;
  CrewMasterRec rec{};
  rec.lCrewCode = code;
  CopyText(rec.szCrewName, sizeof rec.szCrewName, kCrewNameChars, f.text[1]);
  CopyText(rec.szCrewField3, sizeof rec.szCrewField3, kCrewTextChars, f.text[2]);
  CopyText(rec.szCrewPostName, sizeof rec.szCrewPostName, kCrewTextChars, f.text[3]);
  std::int32_t field6 = 0;
  if (f.count >= 6 && ParseNumber(f.text[5], &field6)) rec.lCrewField6 = field6;
  *out = rec;
  return kOk;
}

Status FindCarLine(Bytes master, std::int32_t code, CarMasterRec* out) {
  Fields f;
  if (!FindLine(master, code, &f)) return kCarNotFound;
  CarMasterRec rec{};
  rec.lCarNumber = code;  // field 1 converted, equal to the code
  CopyText(rec.szCarName, sizeof rec.szCarName, kCarNameChars, f.text[1]);
  *out = rec;
  return kOk;
}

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
