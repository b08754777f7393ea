#include "app/output/nothing.h"

#include <cstdio>

#include "app/render/text.h"

namespace mvra::app {

int NothingToDo(const Output& io, const char* command, const std::string& what) {
  std::fprintf(io.err, "mvra %s: nothing to do: %s\n", command, ShowPath(what).c_str());
  return kExitNothing;
}

}  // namespace mvra::app
