// Variables of the process environment put back as a test found them,
// for tests that point the application's per-user folders or the card
// driver somewhere else.
#ifndef MVRA_TESTS_SUPPORT_SAVED_VARIABLES_H_
#define MVRA_TESTS_SUPPORT_SAVED_VARIABLES_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mvra::test {

class SavedVariables {
 public:
  // Records the variable's value, or that it is not set.
  void Save(const char* name);
  // Puts every recorded variable back (set to its value, or unset) and
  // forgets them.
  void Restore();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_SAVED_VARIABLES_H_
