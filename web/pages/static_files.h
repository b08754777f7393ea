// The files served under /static/ (web/static/ of the source tree), built
// into the program by cmake/embed_files.cmake, so that mvra.exe is one file
// and the pages need nothing from outside.
#ifndef MVRA_WEB_PAGES_STATIC_FILES_H_
#define MVRA_WEB_PAGES_STATIC_FILES_H_

#include <span>
#include <string_view>

namespace mvra::web {

struct EmbeddedFile {
  const char* path;        // below web/static/, e.g. "app.css"
  const char* media_type;  // the Content-Type it is served with
  std::string_view bytes;
};

std::span<const EmbeddedFile> EmbeddedFiles();

// The file at `path` below web/static/; null for any other.
const EmbeddedFile* FindEmbeddedFile(std::string_view path);

}  // namespace mvra::web

#endif  // MVRA_WEB_PAGES_STATIC_FILES_H_
