#include "base/text.h"

namespace mvra {

void CopyField(char* dst, std::size_t width, std::string_view src) {
  if (width == 0) return;
  std::memset(dst, 0, width);
  std::size_t n = 0;
  const std::size_t limit = width - 1;
  while (n < src.size() && n < limit) {
    const auto c = static_cast<unsigned char>(src[n]);
    if (c >= 0x80) {
      if (n + 1 >= limit || n + 1 >= src.size()) break;
      n += 2;
    } else {
      ++n;
    }
  }
  std::memcpy(dst, src.data(), n);
}

}  // namespace mvra
