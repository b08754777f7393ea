#include "app/session/small_file.h"

#include <cstdio>
#include <memory>

namespace mvra::app {

std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t max_size) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
  if (f == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[8192];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    bytes.append(chunk, n);
    if (bytes.size() > max_size) return std::nullopt;
    if (n < sizeof chunk) break;
  }
  if (std::ferror(f.get()) != 0) return std::nullopt;
  return bytes;
}

}  // namespace mvra::app
