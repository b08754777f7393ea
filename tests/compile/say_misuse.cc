// Compiled by the suite twice: as it is it must compile; with one of the
// SAY_MISUSE_* macros defined it must not. A message that names a raw
// path, a char pointer, or a format that does not match its arguments is
// refused when the program is built.
#include <string>

#include "app/output/say.h"

namespace mvra::app {

void Messages(const Output& io, const std::string& path, std::size_t n) {
  Say(io, "check", "%s: the path is longer than %zu bytes", ShownPath(path), n);
#if defined(SAY_MISUSE_RAW_STRING)
  Say(io, "check", "%s: the path is longer", path);
#elif defined(SAY_MISUSE_CHAR_POINTER)
  Say(io, "check", "%s: the path is longer", path.c_str());
#elif defined(SAY_MISUSE_TEXT_AS_NUMBER)
  Say(io, "check", "%d files", ShownPath(path));
#elif defined(SAY_MISUSE_NUMBER_SIZE)
  Say(io, "check", "%d files", n);
#elif defined(SAY_MISUSE_MISSING_ARGUMENT)
  Say(io, "check", "%s: %s", ShownPath(path));
#elif defined(SAY_MISUSE_RUNTIME_FORMAT)
  const char* format = path.c_str();
  Say(io, "check", format);
#endif
}

}  // namespace mvra::app
