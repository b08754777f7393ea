/*
 * Matches a name against a wildcard mask iteratively, without allocating.
 */
#include "platform/pattern.h"

namespace mvra::platform {

namespace {
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool MatchesWildcard(std::string_view mask, std::string_view name, bool ignore_case) {
  if (mask == "*.*") return true;
  // Greedy match with one backtrack point: the last '*' seen.
  std::size_t m = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    // Tested first, or a '*' in the name would use up the mask's star as a literal.
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      star_n = n;
    } else if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n] ||
                                (ignore_case && Lower(mask[m]) == Lower(name[n])))) {
      ++m;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character: for "*ab" on "aab", star_n goes from 0 to 1, then
      // "ab" matches.
      m = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace mvra::platform
