// File name wildcards as find-first/next takes them.
#ifndef MVRA_PLATFORM_PATTERN_H_
#define MVRA_PLATFORM_PATTERN_H_

#include <string_view>

namespace mvra::platform {

// True when `name` matches `mask`: '*' stands for any run of characters
// (none included), '?' for exactly one, everything else for itself, its
// ASCII case counting unless `ignore_case`. "*.*" matches every name, with
// or without a dot.
bool MatchesWildcard(std::string_view mask, std::string_view name, bool ignore_case = false);

}  // namespace mvra::platform

#endif  // MVRA_PLATFORM_PATTERN_H_
