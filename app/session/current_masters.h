// The crew and car masters as they are now, read whole: the names a
// record's codes have today, which may differ from the names the import
// stored in the record.
#ifndef MVRA_APP_SESSION_CURRENT_MASTERS_H_
#define MVRA_APP_SESSION_CURRENT_MASTERS_H_

#include <cstdint>
#include <map>
#include <string>

#include "app/session/master_names.h"

namespace mvra::app {

struct CurrentMasters {
  std::map<std::int32_t, std::string> crew;  // code -> name, code page 932
  std::map<std::int32_t, std::string> car;

  // The master's name of `code`, or null when the master lacks the code.
  // Inline: the renderers name with it without linking the reading.
  const std::string* NameOf(Master master, std::int32_t code) const {
    const auto& names = master == Master::kCrew ? crew : car;
    const auto it = names.find(code);
    return it == names.end() ? nullptr : &it->second;
  }
};

// The masters the current command's settings file names (valid inside
// WithLibrary); a master that is not there or cannot be read has no names.
CurrentMasters ReadCurrentMasters();

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_CURRENT_MASTERS_H_
