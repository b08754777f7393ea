#include "support/fake_driver.h"

#include <cstring>

#include "exports/state.h"
#include "mvra.h"

namespace mvra::test {
namespace {

// Global because the entry points are plain function pointers with no context argument to carry
// the state.
FakeDriver g_fake;
// Only its address matters: a unique non-null handle that FindSymbol can recognise.
int g_module_token;

std::int32_t FakeOpen() {
  g_fake.calls.push_back("Open");
  return g_fake.open_result;
}

std::int32_t FakeClose() {
  g_fake.calls.push_back("Close");
  return g_fake.close_result;
}

std::int32_t FakeGetNum(std::int32_t* count) {
  g_fake.calls.push_back("GetNum");
  // On failure the caller's count stays untouched.
  if (g_fake.get_num_result == 0) *count = g_fake.reader_count;
  return g_fake.get_num_result;
}

std::int32_t FakeCardCheck() {
  g_fake.calls.push_back("CardCheck");
  return g_fake.card_check_result;
}

std::int32_t FakeRead(std::uint32_t address, void* buffer, std::uint32_t length) {
  g_fake.calls.push_back("Read(" + std::to_string(address) + "," + std::to_string(length) + ")");
  if (g_fake.read_result != 0) return g_fake.read_result;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::uint32_t i = 0; i < length; ++i) {
    // Widened to 64 bits so that a read running past 0xFFFFFFFF does not wrap round to the start
    // of the card.
    const std::uint64_t at = std::uint64_t{address} + i;
    out[i] = at < g_fake.card.size() ? g_fake.card[at] : 0xFF;
  }
  return 0;
}

std::int32_t FakeWrite(std::uint32_t address, const void* buffer, std::uint32_t length) {
  g_fake.calls.push_back("Write(" + std::to_string(address) + "," + std::to_string(length) + ")");
  if (g_fake.write_result != 0) return g_fake.write_result;
  g_fake.Put(address, static_cast<const std::uint8_t*>(buffer), length);
  return 0;
}

std::int32_t FakeErase(std::uint32_t address, std::uint32_t blocks) {
  g_fake.calls.push_back("Erase(" + std::to_string(address) + "," + std::to_string(blocks) + ")");
  if (g_fake.erase_result != 0) return g_fake.erase_result;
  // A block is 8192 bytes: address 8192 with 2 blocks clears 8192 to 24575. The loop stops at the
  // end of the image, since bytes beyond it already read as 0xFF.
  const std::uint64_t end = std::uint64_t{address} + std::uint64_t{blocks} * 8192;
  for (std::uint64_t at = address; at < end && at < g_fake.card.size(); ++at) g_fake.card[at] = 0xFF;
  return 0;
}

std::int32_t FakeBadBlockCheck() {
  g_fake.calls.push_back("NGBlockTblChk");
  return g_fake.bad_block_result;
}

struct Symbol {
  const char* name;
  void* address;
};

const Symbol kSymbols[] = {
    {"VexioOpen", reinterpret_cast<void*>(&FakeOpen)},
    {"VexioClose", reinterpret_cast<void*>(&FakeClose)},
    {"VexioGetNum", reinterpret_cast<void*>(&FakeGetNum)},
    {"VexioCardCheck", reinterpret_cast<void*>(&FakeCardCheck)},
    {"VexioReadData", reinterpret_cast<void*>(&FakeRead)},
    {"VexioWriteData", reinterpret_cast<void*>(&FakeWrite)},
    {"VexioEraseData", reinterpret_cast<void*>(&FakeErase)},
    {"VexioNGBlockTblChk", reinterpret_cast<void*>(&FakeBadBlockCheck)},
};

}  // namespace

void FakeDriver::Put(std::uint32_t address, const std::uint8_t* data, std::size_t size) {
  // Grows the image and fills the gap as erased: two bytes put at address 4 of an empty card give
  // six bytes, the first four 0xFF.
  if (card.size() < address + size) card.resize(address + size, 0xFF);
  std::memcpy(card.data() + address, data, size);
}

FakeDriver& Fake() { return g_fake; }

void ResetFake() { g_fake = FakeDriver{}; }

void* FakeDriverEnv::LoadDynamicLibrary(const std::string& name, std::string* reason) {
  loaded.push_back(name);
  if (load_fails && reason != nullptr) *reason = "no driver in this test";
  return load_fails ? nullptr : &g_module_token;
}

void* FakeDriverEnv::FindSymbol(void* library, const char* name) {
  // The null test must come before the comparison, which would otherwise build on a null C string.
  if (library != &g_module_token || name == nullptr || missing_symbol == name) return nullptr;
  for (const Symbol& s : kSymbols) {
    if (std::strcmp(s.name, name) == 0) return s.address;
  }
  return nullptr;
}

bool FakeDriverEnv::GetEnvironment(const std::string& name, std::string* value) {
  // Seven is the length of APPDATA; an empty override passes the query to the wrapped Env.
  if (!appdata.empty() && name.size() == 7) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper == "APPDATA") {
      *value = appdata;
      return true;
    }
  }
  return base_->GetEnvironment(name, value);
}

ScopedFakeDriver::ScopedFakeDriver(platform::Env* base)
    : env(base), previous_(platform::GetEnv()) {
  if (base == platform::OsEnv()) env.appdata = "/nonexistent-mvra-test-folder";
  ResetFake();
  platform::SetEnv(&env);
}

ScopedFakeDriver::~ScopedFakeDriver() {
  if (State().frame.glOpen == 1) {
    // Drops a close failure set by the test, and closes while the fake is still installed.
    g_fake.close_result = 0;
    (void)MVRA_Close(nullptr);
  }
  // Must happen before the env member is destroyed, or the installed pointer would dangle.
  platform::SetEnv(previous_ == platform::OsEnv() ? nullptr : previous_);
  ResetFake();
}

}  // namespace mvra::test
