// Apart from the routes, so that a program using the files alone (the
// tests) links none of what the routes call.
#include "web/pages/static_files.h"

namespace mvra::web {

const EmbeddedFile* FindEmbeddedFile(std::string_view path) {
  for (const EmbeddedFile& f : EmbeddedFiles()) {
    if (path == f.path) return &f;
  }
  return nullptr;
}

}  // namespace mvra::web
