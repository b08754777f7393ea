// A recording stand-in for the card reader driver library. FakeDriverEnv
// answers the loading of the driver library with the fake's entry points
// and forwards everything else to another Env, so the library binds the
// fake through its ordinary path.
#ifndef MVRA_TESTS_SUPPORT_FAKE_DRIVER_H_
#define MVRA_TESTS_SUPPORT_FAKE_DRIVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace mvra::test {

struct FakeDriver {
  // Raw results of the entry points.
  std::int32_t open_result = 0;
  std::int32_t close_result = 0;
  std::int32_t get_num_result = 0;
  std::int32_t reader_count = 1;
  std::int32_t card_check_result = 0;
  std::int32_t read_result = 0;
  std::int32_t write_result = 0;
  std::int32_t erase_result = 0;
  std::int32_t bad_block_result = 0;
  // The card from address 0; reads beyond it give 0xFF (erased).
  std::vector<std::uint8_t> card;
  // One entry per call: "Open", "Close", "GetNum", "CardCheck",
  // "Read(address,length)", "Write(address,length)", "Erase(address,blocks)",
  // "NGBlockTblChk".
  std::vector<std::string> calls;

  void Put(std::uint32_t address, const std::uint8_t* data, std::size_t size);
};

// The one fake, reset to its defaults.
FakeDriver& Fake();
void ResetFake();

class FakeDriverEnv : public platform::Env {
 public:
  explicit FakeDriverEnv(platform::Env* base = platform::OsEnv()) : base_(base) {}

  bool load_fails = false;      // the driver library cannot be loaded
  std::string missing_symbol;   // this entry point is absent
  std::vector<std::string> loaded;  // names asked for
  // When set, the answer for %APPDATA% (any spelling), so that default
  // settings never point into the user's real data folder.
  std::string appdata;

  void* LoadDynamicLibrary(const std::string& name) override;
  void* FindSymbol(void* library, const char* name) override;

  platform::IoError OpenFile(const std::string& path, platform::Access access,
                             platform::Share share, platform::Disposition disposition,
                             std::unique_ptr<platform::File>* file) override {
    return base_->OpenFile(path, access, share, disposition, file);
  }
  bool FileExists(const std::string& path) override { return base_->FileExists(path); }
  platform::IoError RemoveFile(const std::string& path) override {
    return base_->RemoveFile(path);
  }
  platform::IoError RenameFile(const std::string& from, const std::string& to) override {
    return base_->RenameFile(from, to);
  }
  platform::IoError ReplaceFile(const std::string& from, const std::string& to) override {
    return base_->ReplaceFile(from, to);
  }
  platform::IoError MakeFolder(const std::string& path) override {
    return base_->MakeFolder(path);
  }
  platform::IoError SyncFolder(const std::string& path) override {
    return base_->SyncFolder(path);
  }
  platform::IoError FindFiles(const std::string& pattern,
                              std::vector<std::string>* names) override {
    return base_->FindFiles(pattern, names);
  }
  std::size_t ProfileString(const std::string& file, const char* section, const char* key,
                            const char* fallback, std::span<char> out) override {
    return base_->ProfileString(file, section, key, fallback, out);
  }
  std::int32_t ProfileInt(const std::string& file, const char* section, const char* key,
                          std::int32_t fallback) override {
    return base_->ProfileInt(file, section, key, fallback);
  }
  bool GetEnvironment(const std::string& name, std::string* value) override;
  std::int64_t UtcSeconds() override { return base_->UtcSeconds(); }
  platform::CivilTime LocalNow() override { return base_->LocalNow(); }
  platform::CivilTime ToLocal(std::int64_t utc_seconds) override {
    return base_->ToLocal(utc_seconds);
  }

 private:
  platform::Env* base_;
};

// Installs a FakeDriverEnv over `base` (by default the Env installed now)
// with a fresh fake for one test; on destruction closes the library if it
// is still open and restores the Env that was installed before. Over the
// OS Env, %APPDATA% names a folder that does not exist, so lines logged
// with the default settings are lost rather than written to the user's
// data folder.
class ScopedFakeDriver {
 public:
  explicit ScopedFakeDriver(platform::Env* base = platform::GetEnv());
  ~ScopedFakeDriver();
  ScopedFakeDriver(const ScopedFakeDriver&) = delete;
  ScopedFakeDriver& operator=(const ScopedFakeDriver&) = delete;

  FakeDriverEnv env;

 private:
  platform::Env* previous_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_FAKE_DRIVER_H_
