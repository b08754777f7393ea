/*
 * Save copies variables of the environment into a list and Restore writes them back in that order,
 * so of two copies of one name the later wins.
 */
#include "support/saved_variables.h"

#include <stdlib.h>

namespace mvra::test {

void SavedVariables::Save(const char* name) {
  const char* value = ::getenv(name);
  saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

void SavedVariables::Restore() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  saved_.clear();
}

}  // namespace mvra::test
