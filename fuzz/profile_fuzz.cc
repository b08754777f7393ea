// Settings-file bytes into the profile reader: every section and key name
// the text itself holds, and the library's own settings, looked up with
// buffers from none to larger than any value, as strings and as integers;
// then the whole text as the settings file the library loads.
//
// A string answer is NUL-terminated inside its buffer, a prefix of the
// value found (a smaller buffer giving a prefix of a larger one's answer),
// and the default when nothing is found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exports/state.h"
#include "frame/settings.h"
#include "platform/profile.h"

using namespace mvra;
using platform::ProfileIntFromText;
using platform::ProfileStringFromText;

namespace {

constexpr std::size_t kSizes[] = {0, 1, 2, 11, 261, 4096};
constexpr int kLargest = sizeof kSizes / sizeof kSizes[0] - 1;

struct Lookup {
  std::string section;
  std::string key;
};

// Names a settings file of this library holds.
const Lookup kLibraryKeys[] = {
    {"General", "AdminName1"},    {"General", "AdminPass12"},  {"General", "LeftStamp"},
    {"PathName", "DataFolder"},   {"PathName", "FilePath"},    {"PathName", "LanguageFile"},
    {"FileName", "CrewMasterFile"}, {"FileName", "CarMasterFile"}, {"Setting", "StopTime"},
    {"Setting", "CardReadSize"},  {"Velmora_Dll", "NoMatchDriver"}, {"", "orphan"},
};

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Every "[section]" of the text and the keys under it; names keep their
// raw spelling (case, spaces, odd bytes), which is what the reader must
// cope with.
std::vector<Lookup> NamesIn(std::string_view text, std::size_t limit) {
  std::vector<Lookup> out;
  std::string section;
  while (!text.empty() && out.size() < limit) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = TrimLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty()) continue;
    if (line.front() == '[') {
      std::size_t close = line.rfind(']');
      section = std::string(line.substr(1, close == std::string_view::npos ? 0 : close - 1));
      out.push_back({section, "x"});
      continue;
    }
    out.push_back({section, std::string(line.substr(0, line.find('=')))});
  }
  return out;
}

#define Check(ok)                                                     \
  do {                                                                \
    if (!(ok)) {                                                      \
      std::fprintf(stderr, "profile_fuzz.cc:%d: %s\n", __LINE__, #ok); \
      std::abort();                                                   \
    }                                                                 \
  } while (0)

void LookUp(const std::string_view* text, const Lookup& l) {
  // C strings end at the first NUL, as they would for the caller.
  const char* section = l.section.c_str();
  const char* key = l.key.c_str();
  std::string_view value;
  const bool found = text != nullptr && platform::FindProfileValue(*text, section, key, &value);
  if (found) {
    Check(value.data() >= text->data() && value.data() + value.size() <= text->data() + text->size());
  }

  static char out[kLargest + 1][4097];
  std::size_t got[kLargest + 1];
  for (int i = 0; i <= kLargest; ++i) {
    const std::size_t size = kSizes[i];
    std::memset(out[i], 0x5A, size + 1);
    got[i] = ProfileStringFromText(text, section, key, "fallback \"x\"  ", {out[i], size});
    if (size == 0) {
      Check(got[i] == 0 && out[i][0] == 0x5A);
      continue;
    }
    Check(got[i] < size && out[i][got[i]] == '\0');
    Check(out[i][size] == 0x5A);  // nothing written past the buffer
  }
  for (int i = 1; i < kLargest; ++i) {
    Check(got[i] <= got[kLargest] && std::memcmp(out[i], out[kLargest], got[i]) == 0);
  }
  if (found) {
    // The answer is the value, less one pair of quotes around it.
    const std::string_view answer(out[kLargest], got[kLargest]);
    Check(value.find(answer) != std::string_view::npos);
    if (value.size() < 4000) Check(answer.size() + 2 >= value.size());
  } else {
    Check(std::string_view(out[kLargest], got[kLargest]) == "fallback \"x\"");
  }

  const std::int32_t a = ProfileIntFromText(text, section, key, -7);
  const std::int32_t b = ProfileIntFromText(text, section, key, 12345);
  if (!found) Check(a == -7 && b == 12345);
  if (found && a != b) Check(got[kLargest] == 0);  // an empty value counts as absent
}

std::string ScratchFolder() {
  std::random_device random;
  return (std::filesystem::temp_directory_path() /
          ("mvra_profile_fuzz_" + std::to_string(random())))
      .string();
}

// One settings file per fuzzing process, removed when it exits.
struct Scratch {
  Scratch() : folder(ScratchFolder()) {
    std::filesystem::create_directories(folder);
    ini = folder + "/mvra.ini";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;
  std::string ini;
};

bool Terminated(const char* field, std::size_t width) {
  return std::memchr(field, 0, width) != nullptr;
}

void LoadAsSettings(const std::uint8_t* data, std::size_t size) {
  static const Scratch scratch;
  {
    std::ofstream out(scratch.ini, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  LibraryState& st = State();
  std::memset(st.frame.gszIniFile, 0, sizeof st.frame.gszIniFile);
  std::memcpy(st.frame.gszIniFile, scratch.ini.data(), std::min(scratch.ini.size(), sizeof st.frame.gszIniFile - 1));
  std::memset(&st.frame.settings, 0x5A, sizeof st.frame.settings);
  (void)fnIniFileRead(st.frame.gszIniFile, st.frame.settings);
  const Settings& s = st.frame.settings;
  for (int i = 0; i < 12; ++i) {
    Check(Terminated(s.szAdminName[i], kNameField) && Terminated(s.szAdminPass[i], kNameField));
  }
  Check(Terminated(s.szLeftStamp, kStampField) && Terminated(s.szRightStamp, kStampField));
  for (const char* f : {s.szDataFolder, s.szFilePath, s.szLanguageFile, s.szCrewMasterFile,
                        s.szCarMasterFile}) {
    Check(Terminated(f, kPathField));
  }
  Check(s.lStopTime >= 1 && s.lStopTime <= 100);
  Check(s.lSavePeriod >= 400 && s.lSavePeriod <= 2000);
  Check(s.lDllLogPeriod >= 1 && s.lDllLogPeriod <= 3650);
  Check(s.lCardReadSize > 0);
  // The language file named by the text is not read here: it could name
  // any file of the machine.
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const Lookup& l : NamesIn(text, 24)) LookUp(&text, l);
  for (const Lookup& l : kLibraryKeys) LookUp(&text, l);
  LookUp(nullptr, kLibraryKeys[0]);
  for (const std::string_view& value : {text.substr(0, 40), text}) {
    (void)platform::ParseProfileInt(value);
  }
  LoadAsSettings(data, size);
  return 0;
}
