// How a name the library put in a record reads: the master's name as
// stored, or, where the code was not in its master and the library wrote
// its no-match text instead, that said in words. Pure: the no-match texts
// of the settings are passed in, so that every output names alike.
#ifndef MVRA_APP_SESSION_MASTER_NAMES_H_
#define MVRA_APP_SESSION_MASTER_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mvra::app {

// The master a name of a record comes from.
enum class Master { kCrew, kCar };

// The masters as they are now (see current_masters.h).
struct CurrentMasters;

// What names a record's driver and car: the settings' NoMatchDriver and
// NoMatchCar texts (code page 932), what the library writes, with the
// code, for a code not in its master; and the masters as they are now
// (null: not read), whose name wins over the one a record holds, so that a
// master changed after an import shows at once.
struct NoMatchTexts {
  std::string driver;
  std::string car;
  std::shared_ptr<const CurrentMasters> current = nullptr;
};

// The name for `code` in a field of `width` bytes: the current master's
// name where it has the code, else `name` as stored, or
// "(not in the crew master)" / "(not in the car master)" where it is the
// no-match text and the code (cut to the field), or ends in the code as
// that text writes it (a record imported with other settings). Code page
// 932 in and out.
std::string MasterNameOf(const NoMatchTexts& no_match, Master master, std::int32_t code,
                         std::string_view name, std::size_t width);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_MASTER_NAMES_H_
