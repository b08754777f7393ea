#include "app/session/master_names.h"

#include "app/session/current_masters.h"

#include <algorithm>
#include <cstdio>

namespace mvra::app {
namespace {

// Whether `name` is "<text>(<code as 8 digits>)" as the library writes it
// for a code its master lacks, whole or cut to a field of `width` bytes.
bool IsNoMatchText(std::string_view name, std::string_view text, std::int32_t code,
                   std::size_t width) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*s(%08d)", static_cast<int>(std::min<std::size_t>(text.size(), 64)),
                text.data(), static_cast<int>(code));
  const std::string_view expected(buf);
  if (name.size() <= text.size() || expected.substr(0, name.size()) != name) return false;
  // Cut by the field: the library keeps width - 1 bytes, one less where a
  // double-byte character would have been split.
  return name == expected || name.size() + 2 >= width;
}

}  // namespace

std::string MasterNameOf(const NoMatchTexts& no_match, Master master, std::int32_t code,
                         std::string_view name, std::size_t width) {
  if (no_match.current != nullptr) {
    if (const std::string* now = no_match.current->NameOf(master, code)) return *now;
  }
  const std::string& text = master == Master::kCrew ? no_match.driver : no_match.car;
  char digits[16];
  std::snprintf(digits, sizeof digits, "(%08d)", static_cast<int>(code));
  // The record may have been imported with other settings: a name that
  // ends in the code as the no-match text writes it is one as well.
  const std::string_view tail(digits);
  const bool ends_in_code =
      name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
  if (!ends_in_code && !IsNoMatchText(name, text, code, width)) return std::string(name);
  return master == Master::kCrew ? "(not in the crew master)" : "(not in the car master)";
}

}  // namespace mvra::app
