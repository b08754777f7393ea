#include "platform/scratch_stream.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace mvra::platform {

ScratchStream OpenScratchStream() {
#if defined(_WIN32)
  char folder[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n > MAX_PATH) return nullptr;
  char name[MAX_PATH + 1];
  if (GetTempFileNameA(folder, "mvr", 0, name) == 0) return nullptr;
  const HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileA(name);
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "w+b");
  if (f == nullptr) _close(fd);
  return ScratchStream(f);
#else
  return ScratchStream(std::tmpfile());
#endif
}

std::string ReadScratchStream(std::FILE* stream) {
  std::string text;
  if (stream == nullptr || std::fflush(stream) != 0) return text;
  std::rewind(stream);
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, n);
  std::fseek(stream, 0, SEEK_END);
  return text;
}

}  // namespace mvra::platform
