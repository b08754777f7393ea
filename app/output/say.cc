#include "app/output/say.h"

#include "app/render/text.h"

namespace mvra::app {

Shown ShownPath(std::string_view path) { return Shown(ShowPath(path)); }
Shown ShownText(std::string_view cp932) { return Shown(ShowText(cp932)); }

namespace say_internal {

void Write(const Output& io, const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), io.err);
}

}  // namespace say_internal

}  // namespace mvra::app
