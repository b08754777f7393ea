#include "app/session/master_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "base/cp932_unicode.h"
#include "app/session/small_file.h"

namespace mvra::app {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Counts a line's problem into *p: the first line it is seen on, then how
// many more.
void Count(std::size_t line, MasterTextProblem* p) {
  if (p->line == 0) {
    p->line = line;
  } else {
    ++p->more_lines;
  }
}

// Master files are small; a larger file is not checked.
constexpr std::size_t kMaxCheckedSize = 64u << 20;

// The whole file, or none when it cannot be read or is too large.
std::optional<std::string> ReadWhole(const std::string& path) {
  return ReadSmallFile(path, kMaxCheckedSize);
}

}  // namespace

bool IsMultiByteUtf8(std::string_view text, int* longest) {
  *longest = 1;
  for (std::size_t k = 0; k < text.size();) {
    const std::size_t at = k;
    char32_t c;
    if (!DecodeUtf8(text, &k, &c)) return false;
    *longest = std::max(*longest, static_cast<int>(k - at));
  }
  return *longest > 1;
}

bool IsCp932Text(std::string_view text) {
  for (std::size_t k = 0; k < text.size();) {
    if (DecodeCp932(text, &k) == 0xFFFD) return false;
  }
  return true;
}

std::vector<MasterTextProblem> CheckMasterText(std::string_view bytes) {
  std::vector<MasterTextProblem> problems;
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    problems.push_back({1, 0,
                        "begins with a UTF-8 byte-order mark: the file is UTF-8, but the "
                        "library reads it as code page 932 (Shift_JIS), so the names come out "
                        "garbled and the first line's code is never found. Save it as "
                        "Shift_JIS (code page 932) without a byte-order mark"});
  }
  MasterTextProblem utf8{0, 0,
                         "is UTF-8 text, but the library reads the file as code page 932 "
                         "(Shift_JIS), so its names come out garbled in every record imported. "
                         "Save the file as Shift_JIS (code page 932)"};
  MasterTextProblem garbled{0, 0,
                            "is not code page 932 (Shift_JIS) text, so its names come out "
                            "garbled in every record imported. Save the file as Shift_JIS "
                            "(code page 932)"};
  std::size_t line = 0;
  std::size_t open_line = 0;  // the last line, when it has no line end
  for (std::size_t start = 0; start < bytes.size();) {
    ++line;
    const std::size_t lf = bytes.find('\n', start);
    std::string_view text = bytes.substr(start, lf == std::string_view::npos ? lf : lf - start);
    if (line == 1 && text.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
      text.remove_prefix(kUtf8Mark.size());
    }
    int longest = 1;
    const bool cp932 = IsCp932Text(text);
    if (IsMultiByteUtf8(text, &longest) && (!cp932 || longest >= 3)) {
      Count(line, &utf8);
    } else if (!cp932) {
      Count(line, &garbled);
    }
    if (lf == std::string_view::npos) {
      open_line = line;
      break;
    }
    start = lf + 1;
  }
  if (utf8.line != 0) problems.push_back(utf8);
  if (garbled.line != 0) problems.push_back(garbled);
  if (open_line != 0) {
    problems.push_back({open_line, 0,
                        "has no line end, so the library never reads it and finds no code on "
                        "it. End the file with a line break"});
  }
  return problems;
}

std::vector<std::string> MasterFileWarnings(const std::vector<MasterFile>& masters) {
  std::vector<std::string> warnings;
  for (const MasterFile& m : masters) {
    const std::optional<std::string> bytes = ReadWhole(m.path);
    if (!bytes) continue;
    for (const MasterTextProblem& p : CheckMasterText(*bytes)) {
      std::string line = "line " + std::to_string(p.line);
      if (p.more_lines != 0) {
        line += " (and " + std::to_string(p.more_lines) + " more line" +
                (p.more_lines == 1 ? "" : "s") + ")";
      }
      warnings.push_back(std::string(m.what) + " " + m.path + ", " + line + ", " + p.what);
    }
  }
  return warnings;
}

}  // namespace mvra::app
