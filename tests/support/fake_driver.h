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

class FakeDriverEnv : public platform::EnvWrapper {
 public:
  explicit FakeDriverEnv(platform::Env* base = platform::OsEnv()) : EnvWrapper(base) {}

  bool load_fails = false;      // the driver library cannot be loaded
  std::string missing_symbol;   // this entry point is absent
  std::vector<std::string> loaded;  // names asked for
  // When set, the answer for %APPDATA% (any spelling), so that default
  // settings never point into the user's real data folder.
  std::string appdata;

  void* LoadDynamicLibrary(const std::string& name, std::string* reason) override;
  void* FindSymbol(void* library, const char* name) override;

  bool GetEnvironment(const std::string& name, std::string* value) override;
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
