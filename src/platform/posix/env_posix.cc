// Placeholder POSIX environment: every operation fails. Replaced by the
// real implementation.
#include "platform/platform.h"

namespace mvra::platform {
namespace {

class NullEnv final : public Env {
 public:
  IoError OpenFile(const std::string&, Access, Share, Disposition, std::unique_ptr<File>*) override { return IoError::kOther; }
  bool FileExists(const std::string&) override { return false; }
  IoError RemoveFile(const std::string&) override { return IoError::kOther; }
  IoError RenameFile(const std::string&, const std::string&) override { return IoError::kOther; }
  IoError ReplaceFile(const std::string&, const std::string&) override { return IoError::kOther; }
  IoError MakeFolder(const std::string&) override { return IoError::kOther; }
  IoError SyncFolder(const std::string&) override { return IoError::kOther; }
  IoError FindFiles(const std::string&, std::vector<std::string>*) override { return IoError::kOther; }
  std::size_t ProfileString(const std::string&, const char*, const char*, const char*, std::span<char> out) override { if (!out.empty()) out[0] = 0; return 0; }
  std::int32_t ProfileInt(const std::string&, const char*, const char*, std::int32_t fallback) override { return fallback; }
  bool GetEnvironment(const std::string&, std::string*) override { return false; }
  void* LoadDynamicLibrary(const std::string&) override { return nullptr; }
  void* FindSymbol(void*, const char*) override { return nullptr; }
  std::int64_t UtcSeconds() override { return 0; }
  CivilTime LocalNow() override { return {}; }
  CivilTime ToLocal(std::int64_t) override { return {}; }
};

}  // namespace

Env* OsEnv() {
  static NullEnv env;
  return &env;
}

const char* DriverLibraryName() { return "libVexio.so"; }

}  // namespace mvra::platform
