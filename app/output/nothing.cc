#include "app/output/nothing.h"

#include <cstdio>

#include "app/output/say.h"

namespace mvra::app {

int NothingToDo(const Output& io, const char* command, const std::string& what) {
  Say(io, command, "nothing to do: %s", ShownPath(what));
  return kExitNothing;
}

}  // namespace mvra::app
