// How a driver's or car's code and name read in every output: the code in
// eight digits, the name beside it as the master has it (a no-match text
// in words, see MasterNameOf).
#ifndef MVRA_APP_RENDER_NAMES_H_
#define MVRA_APP_RENDER_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/rules/rules.h"
#include "app/session/master_names.h"

namespace mvra::app {

// "00001234".
std::string CodeText(std::int64_t code);

// "00001234 NAME" for a terminal (`name` code page 932, shown escaped), the
// code alone for an empty name.
std::string CodeNamed(std::int64_t code, std::string_view cp932_name);

// The text of a fixed-width field of the library, up to its first NUL.
std::string FieldString(const char* field, std::size_t width);

// A record's driver or car name, code page 932: the name in its field of
// `width` bytes, as MasterNameOf reads it with `no_match`.
std::string DriverName(const NoMatchTexts& no_match, std::int32_t code, const char* field,
                       std::size_t width);
std::string CarName(const NoMatchTexts& no_match, std::int32_t code, const char* field,
                    std::size_t width);

// A finding's figure with its unit: "-1.25 km", "45 min".
std::string FindingFigure(const rules::Finding& f);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_NAMES_H_
