#include "text.h"

#include <cstdio>

#include "base/cp932_unicode.h"

namespace mvra::cli {

std::string ShowText(std::string_view cp932) {
  const std::string utf8 = Cp932ToUtf8(cp932);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // C1 controls arrive as U+0080..U+009F, i.e. C2 80..C2 9F.
    const bool c1 = c == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
    if (c < 0x20 || c == 0x7F || c1) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X",
                    c1 ? static_cast<unsigned char>(utf8[++i]) : c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool TypedText(std::string_view utf8, std::string* cp932) { return Utf8ToCp932(utf8, cp932); }

}  // namespace mvra::cli
