// A strict check of a JSON document (RFC 8259): one value, its strings
// valid UTF-8 without raw control characters, nothing after it but white
// space. For tests of what the application writes as JSON.
#ifndef MVRA_TESTS_SUPPORT_JSON_CHECK_H_
#define MVRA_TESTS_SUPPORT_JSON_CHECK_H_

#include <string>
#include <string_view>
#include <vector>

namespace mvra::test {

// Whether `text` is one valid JSON document. When it is not, `*why` says
// where and what. Every string (keys included) is added to `*strings` as
// decoded UTF-8, when given.
bool IsStrictJson(std::string_view text, std::string* why,
                  std::vector<std::string>* strings = nullptr);

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_JSON_CHECK_H_
