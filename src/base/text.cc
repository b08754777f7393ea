#include "base/text.h"

#include "base/sjis.h"

namespace mvra {

void CopyField(char* dst, std::size_t width, std::string_view src) {
  if (width == 0) return;
  std::memset(dst, 0, width);
  const std::size_t n = sjis::CutLength(src, width - 1);
  if (n != 0) std::memcpy(dst, src.data(), n);  // an empty view may hold no pointer
}

}  // namespace mvra
