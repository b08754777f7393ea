#include "base/text.h"

namespace mvra {

void CopyField(char* dst, std::size_t width, std::string_view src) {
  if (width == 0) return;
  std::memset(dst, 0, width);
  std::size_t n = 0;
  const std::size_t limit = width - 1;
  while (n < src.size() && n < limit) {
    const auto c = static_cast<unsigned char>(src[n]);
    // Shift-JIS lead bytes; 0xA1-0xDF are single-byte half-width katakana.
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (lead) {
      if (n + 1 >= limit || n + 1 >= src.size()) break;
      n += 2;
    } else {
      ++n;
    }
  }
  if (n != 0) std::memcpy(dst, src.data(), n);  // an empty view may hold no pointer
}

}  // namespace mvra
