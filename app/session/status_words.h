// The library's statuses in plain words: one table keyed by the status
// names of mvra.h, giving what each status means and, where there is
// something to say, what the user can do about it.
#ifndef MVRA_APP_SESSION_STATUS_WORDS_H_
#define MVRA_APP_SESSION_STATUS_WORDS_H_

#include <cstdint>
#include <string>

namespace mvra::app {

// What a status means, in a few words; empty for a status mvra.h does not
// name (a driver status the library hands on unmapped).
std::string StatusText(std::int32_t status);

// The status's name in mvra.h ("MVRA_E_FILE_OPEN"), a driver status as
// "MVRA_E_DRIVER_BASE+n"; empty for a status mvra.h does not name.
std::string StatusName(std::int32_t status);

// "status N: what it means" (or "status N" alone).
std::string DescribeStatus(std::int32_t status);

// What the user can do about a status; empty where there is nothing to
// add to its words.
std::string StatusAdvice(std::int32_t status);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_STATUS_WORDS_H_
