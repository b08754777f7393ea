// A card image served by the real card driver library, for the tests of
// card initialisation and card images: the library opened on a settings
// file of the test's folder (log there, data folder "data" below it), a
// fixed local clock, VEXIO_CARD naming "card.img", the driver's call trace
// in "trace.txt" and faults from VEXIO_FAULT.
#ifndef MVRA_TESTS_SUPPORT_INIT_CARD_ENV_H_
#define MVRA_TESTS_SUPPORT_INIT_CARD_ENV_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/memory.h"
#include "card/layout.h"
#include "exports/state.h"
#include "mvra.h"
#include "platform/platform.h"
#include "support/fault_env.h"
#include "support/memory_card.h"
#include "support/real_driver.h"
#include "support/temp_dir.h"

namespace mvra::test {

using Bytes8 = std::vector<std::uint8_t>;

// Local time of the fixed clock, at UTC+9.
inline constexpr platform::CivilTime kInitNow = {2026, 12, 18, 10, 20, 30};
inline constexpr std::int32_t kInitOffset = 9 * 3600;

inline constexpr std::uint32_t kSpdStart = kFirstAreaAddress;
inline constexpr std::uint32_t kSpdEnd = 0xA81FFF;     // 10 MiB area
inline constexpr std::uint32_t kDay24Start = 0xA82000;
inline constexpr std::uint32_t kDay24End = 0xB01FFF;   // 512 KiB area
inline constexpr std::uint32_t kSmallCard = 0x1000000;  // 16 MiB, all erased
// Past the full rewrite's erase of 8128 blocks from 0x82000.
inline constexpr std::uint32_t kFullCard = 0x4100000;

// Recorder data: a block header (F0 00 ...) then bytes of `fill`.
inline Bytes8 RecorderData(std::size_t size, std::uint8_t fill = 0x11) {
  Bytes8 d(size, fill);
  d[0] = 0xF0;
  d[1] = 0x00;
  return d;
}

class InitCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!RealDriverBuilt()) GTEST_SKIP() << "the card driver library is not built";
    env_.FixClock(SecondsFromCivil(kInitNow) - kInitOffset, kInitOffset);
    WriteSettings(10240);
    ::unsetenv("VEXIO_FAULT");
    ::setenv("VEXIO_CARD", dir_.Path("card.img").c_str(), 1);
    ::setenv("VEXIO_CARD2", dir_.Path("card.img").c_str(), 1);  // the same card in slot 2
    ::setenv("VEXIO_TRACE", dir_.Path("trace.txt").c_str(), 1);
    card_.assign(kSmallCard, 0xFF);
  }

  void TearDown() override {
    FailAllocations(0, 0);
    ::unsetenv("VEXIO_FAULT");
    if (State().frame.glOpen == 1) {
      (void)MVRA_Close(nullptr);
      ResetLibraryState();
      State().frame.glOpen = 0;
    }
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_CARD2");
    ::unsetenv("VEXIO_TRACE");
  }

  void WriteSettings(std::int32_t card_read_size) {
    dir_.WriteFile("settings.ini", "[PathName]\r\nFilePath=" + dir_.path() +
                                       "\r\nDataFolder=" + dir_.Path("data") +
                                       "\r\n[Setting]\r\nCardReadSize=" +
                                       std::to_string(card_read_size) + "\r\n");
  }

  // Writes the card image (unless `save` is false: an image already
  // there) and opens the library over it; `fault` is the driver's
  // VEXIO_FAULT (its calls count from the open).
  void OpenCard(const char* fault = "", bool save = true) {
    if (save) SaveCard();
    ::setenv("VEXIO_FAULT", fault, 1);
    std::int32_t rw = 0;
    const std::string ini = dir_.Path("settings.ini");
    ASSERT_EQ(MVRA_Open(nullptr, &rw, ini.c_str(), "Lib"), kOk);
    std::remove(dir_.Path("trace.txt").c_str());
  }

  void SaveCard() {
    std::ofstream out(dir_.Path("card.img"), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(card_.data()),
              static_cast<std::streamsize>(card_.size()));
    ASSERT_TRUE(out.good());
  }

  // The card as the driver left it.
  Bytes8 ReadCard() const { return ReadBytes(dir_.Path("card.img")); }

  static Bytes8 ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes8(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void Put(std::uint32_t address, const Bytes8& data) {
    if (card_.size() < address + data.size()) card_.resize(address + data.size(), 0xFF);
    std::memcpy(card_.data() + address, data.data(), data.size());
  }
  void PutBlock(const CardBlock& block) {
    Put(kMgmtAddress, Bytes8(block.bytes.begin(), block.bytes.end()));
  }

  // The messages of this month's log, date and time stripped.
  std::vector<std::string> LogLines() const { return Lines(dir_.Path("Lib_202612.log"), 20); }
  void ClearLog() const { std::remove(dir_.Path("Lib_202612.log").c_str()); }

  // The driver's calls since the open: "op address size status".
  std::vector<std::string> Trace() const { return Lines(dir_.Path("trace.txt"), 0); }

  static std::vector<std::string> Lines(const std::string& path, std::size_t skip) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line.size() >= skip ? line.substr(skip) : line);
    }
    return lines;
  }

  // The image folder of the fixed clock, and a file in it.
  std::string ImageFolder() const { return dir_.Path("data/Image/20261218"); }
  std::string ImagePath(const char* code, int sequence) const {
    char name[64];
    std::snprintf(name, sizeof(name), "%s_20261218102030_99999_%03d.img", code, sequence);
    return ImageFolder() + "/" + name;
  }

  TempDir dir_;
  FaultEnv env_;
  ScopedEnv scoped_env_{&env_};
  Bytes8 card_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_INIT_CARD_ENV_H_
