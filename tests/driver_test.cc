// The card driver libVexio, loaded as the library loads it: card image
// reads, writes and erases, range refusals, the card check, injected faults
// and the call trace.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

// Calls the driver's exported C functions through pointers looked up at run time, with an ordinary
// file playing the card. The fixture fills the pointer table, writes a patterned image into a
// folder of its own and names that image in VEXIO_CARD. Tests then open the driver, make calls and
// compare the statuses; where contents matter, they read the image directly instead of asking the
// driver. Fault and trace settings also travel through environment variables, which are set before
// the open that is to use them. Teardown closes the driver before the folder goes.
constexpr std::uint32_t kBlock = 8192;
// 5,734,400 bytes. The largest erase in these tests starts at block 10 and ends before block 650,
// so 50 blocks after it remain to show an overrun.
constexpr std::uint32_t kCardSize = 700 * kBlock;  // room for one erase of 640 blocks

// Driver statuses.
constexpr std::int32_t kNotOpen = 1000;
constexpr std::int32_t kIoError = 1007;
constexpr std::int32_t kNoReader = 1008;
constexpr std::int32_t kNoCard = 1010;
constexpr std::int32_t kBadArgument = 1100;
constexpr std::int32_t kOutOfRange = 1101;
constexpr std::int32_t kBadBlocks = 1102;
constexpr std::int32_t kUnaligned = 1103;
constexpr std::int32_t kBadFault = 1104;

// The entry points a test calls, one pointer for each exported name. The signatures are written by
// hand and applied with a cast, so the compiler cannot notice a mismatch with the library: change
// them only together with the driver.
struct Vexio {
  std::int32_t (*Open)();
  std::int32_t (*Close)();
  std::int32_t (*GetNum)(std::int32_t*);
  std::int32_t (*CardCheck)();
  std::int32_t (*Read)(std::uint32_t, void*, std::uint32_t);
  std::int32_t (*Write)(std::uint32_t, const void*, std::uint32_t);
  std::int32_t (*Erase)(std::uint32_t, std::uint32_t);
  std::int32_t (*NgBlock)();
};

// F is deduced from the table member, so the symbol is cast to the type that member declares. The
// pointer comes back through fn because ASSERT_NE needs a function returning void. A failed
// assertion leaves only this function; SetUp goes on to the next name, and the test body is then
// skipped.
template <typename F>
void Resolve(void* lib, const char* name, F* fn) {
  *fn = reinterpret_cast<F>(mvra::platform::GetEnv()->FindSymbol(lib, name));
  ASSERT_NE(*fn, nullptr) << name;
}

// Bytes that depend on their position. i * 7 alone would repeat after 256 bytes; adding i >> 8
// shifts each 256-byte stretch by one. With seed 3, byte 0 is 3, byte 1 is 10 and byte 256 is 4,
// so data moved by one such stretch does not compare equal.
std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
  return v;
}

class DriverTest : public testing::Test {
 protected:
  void SetUp() override {
    void* lib =
        mvra::platform::GetEnv()->LoadDynamicLibrary(mvra::platform::DriverLibraryName(), nullptr);
    ASSERT_NE(lib, nullptr);
    Resolve(lib, "VexioOpen", &v_.Open);
    Resolve(lib, "VexioClose", &v_.Close);
    Resolve(lib, "VexioGetNum", &v_.GetNum);
    Resolve(lib, "VexioCardCheck", &v_.CardCheck);
    Resolve(lib, "VexioReadData", &v_.Read);
    Resolve(lib, "VexioWriteData", &v_.Write);
    Resolve(lib, "VexioEraseData", &v_.Erase);
    Resolve(lib, "VexioNGBlockTblChk", &v_.NgBlock);

    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(testing::TempDir()) /
           ("driver_" + std::string(info->name()) + "_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    image_ = (dir_ / "card.img").string();
    WriteImage(Pattern(kCardSize, 3));
    ::setenv("VEXIO_CARD", image_.c_str(), 1);
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
  }

  void TearDown() override {
    // TearDown also runs when SetUp stopped early, for example because the library did not load,
    // and then the pointer is still null. The status is ignored because many tests have already
    // closed the driver.
    if (v_.Close != nullptr) v_.Close();
    ::unsetenv("VEXIO_CARD");
    ::unsetenv("VEXIO_FAULT");
    ::unsetenv("VEXIO_TRACE");
    std::error_code ec;
    // The error_code overload reports a failed removal there instead of throwing out of TearDown.
    fs::remove_all(dir_, ec);
  }

  // Truncating matters when a smaller image replaces a larger one: the file length is the size of
  // the card the driver sees.
  void WriteImage(const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(image_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Reads the file without the driver, so a wrong write cannot be hidden by an equally wrong read.
  // A missing image gives an empty vector.
  std::vector<std::uint8_t> ImageBytes() {
    std::ifstream in(image_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  Vexio v_{};
  fs::path dir_;
  std::string image_;
};

TEST_F(DriverTest, OpenNeedsACardSourceAndCallsNeedOpen) {
  ::unsetenv("VEXIO_CARD");
  EXPECT_EQ(v_.Open(), kNoReader);
  // 77 is a marker: a refused GetNum must leave the caller's variable as it was.
  std::int32_t count = 77;
  EXPECT_EQ(v_.GetNum(&count), kNotOpen);
  EXPECT_EQ(count, 77);
  std::uint8_t b[4];
  EXPECT_EQ(v_.Read(0, b, 4), kNotOpen);
  EXPECT_EQ(v_.CardCheck(), kNotOpen);
  EXPECT_EQ(v_.Close(), kNotOpen);

  ::setenv("VEXIO_CARD", image_.c_str(), 1);
  ASSERT_EQ(v_.Open(), 0);
  EXPECT_EQ(v_.GetNum(&count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(v_.GetNum(nullptr), kBadArgument);
  EXPECT_EQ(v_.CardCheck(), 0);
  EXPECT_EQ(v_.NgBlock(), 0);
  EXPECT_EQ(v_.Close(), 0);
  EXPECT_EQ(v_.Write(0, b, 4), kNotOpen);
  EXPECT_EQ(v_.Close(), kNotOpen);
}

// A card path in code page 932 reaches the driver whole: its length in
// bytes is above its count of characters, and the second bytes of ソ, 表
// and 能 are 0x5C, the separator's value. The folder and the image are made
// through the library's own file functions, which take the same bytes.
TEST_F(DriverTest, CardPathInCodePage932IsReadWhole) {
#if defined(_WIN32)
  const std::string separator = "\\";
#else
  const std::string separator = "/";
#endif
  mvra::platform::Env* env = mvra::platform::OsEnv();
  const std::string folder = dir_.string() + separator + "\x83\x5C\x95\x5C\x94\x5C";
  ASSERT_EQ(env->MakeFolder(folder), mvra::platform::IoError::kOk);
  const std::string image = folder + separator + "card.img";
  const auto bytes = Pattern(kCardSize, 9);
  {
    std::unique_ptr<mvra::platform::File> file;
    ASSERT_EQ(env->OpenFile(image, mvra::platform::Access::kWrite, mvra::platform::Share::kNone,
                            mvra::platform::Disposition::kCreateAlways, &file),
              mvra::platform::IoError::kOk);
    std::size_t put = 0;
    ASSERT_EQ(file->Write(bytes, &put), mvra::platform::IoError::kOk);
  }
  ::setenv("VEXIO_CARD", image.c_str(), 1);
  ASSERT_EQ(v_.Open(), 0) << "the driver did not open " << image;
  std::vector<std::uint8_t> back(64);
  ASSERT_EQ(v_.Read(kBlock, back.data(), static_cast<std::uint32_t>(back.size())), 0);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin() + kBlock));
}

TEST_F(DriverTest, WritesReachTheImageAndReadBack) {
  ASSERT_EQ(v_.Open(), 0);
  const auto data = Pattern(10240, 0x41);
  // 0x1F00 is 7936, 256 bytes before the end of block 0. The 10240 bytes end at 18176, inside
  // block 2, so one write crosses two block boundaries.
  const std::uint32_t at = 0x1F00;  // not block aligned: byte addresses
  ASSERT_EQ(v_.Write(at, data.data(), static_cast<std::uint32_t>(data.size())), 0);

  std::vector<std::uint8_t> back(data.size());
  ASSERT_EQ(v_.Read(at, back.data(), static_cast<std::uint32_t>(back.size())), 0);
  EXPECT_EQ(back, data);

  // Comparing the whole image also shows that the bytes around the write kept their values and
  // that the file did not grow.
  auto expected = Pattern(kCardSize, 3);
  std::copy(data.begin(), data.end(), expected.begin() + at);
  EXPECT_EQ(ImageBytes(), expected);

  // The last byte of the card is readable; nothing past it.
  std::uint8_t last = 0;
  EXPECT_EQ(v_.Read(kCardSize - 1, &last, 1), 0);
  EXPECT_EQ(last, expected.back());
}

TEST_F(DriverTest, EraseSetsWholeBlocksToOnes) {
  ASSERT_EQ(v_.Open(), 0);
  // The first argument is a byte address, the second a count of blocks: this clears blocks 2 to 4.
  // The next call uses 640, the largest count accepted, and clears blocks 10 to 649.
  ASSERT_EQ(v_.Erase(2 * kBlock, 3), 0);
  ASSERT_EQ(v_.Erase(10 * kBlock, 640), 0);
  auto expected = Pattern(kCardSize, 3);
  std::fill(expected.begin() + 2 * kBlock, expected.begin() + 5 * kBlock, 0xFF);
  std::fill(expected.begin() + 10 * kBlock, expected.begin() + 650 * kBlock, 0xFF);
  EXPECT_EQ(ImageBytes(), expected);
}

TEST_F(DriverTest, RefusesCallsPastTheCardOrOutsideTheLimits) {
  ASSERT_EQ(v_.Open(), 0);
  std::vector<std::uint8_t> buf(2 * kBlock, 0x5A);
  // The wrapping cases catch an end computed in 32 bits: 0xFFFFFFFF + 2 becomes 1, which looks
  // like a place inside the card. The erase at 0xFFFFE000 is block aligned, so it gets as far as
  // the range check, and 641 blocks from 0 would fit on the card, so only the count limit refuses
  // them. An empty read may start at the end, but not one byte past it.
  struct Case {
    const char* what;
    char op;  // r, w, e
    std::uint32_t address;
    std::uint32_t size;  // bytes, or blocks for erases
    std::int32_t status;
  } cases[] = {
      {"read over the end", 'r', kCardSize - 1, 2, kOutOfRange},
      {"read starting past the end", 'r', kCardSize + 1, 0, kOutOfRange},
      {"read whose end wraps", 'r', 0xFFFFFFFFu, 2, kOutOfRange},
      {"empty read at the end", 'r', kCardSize, 0, 0},
      {"write over the end", 'w', kCardSize - kBlock, 2 * kBlock, kOutOfRange},
      {"write whose end wraps", 'w', 0xFFFFF000u, 0x2000, kOutOfRange},
      {"erase of no block", 'e', 0, 0, kBadBlocks},
      {"erase of 641 blocks", 'e', 0, 641, kBadBlocks},
      {"erase off a block boundary", 'e', 100, 1, kUnaligned},
      {"erase over the end", 'e', kCardSize - kBlock, 2, kOutOfRange},
      {"erase whose end wraps", 'e', 0xFFFFE000u, 2, kOutOfRange},
  };
  for (const Case& c : cases) {
    // No case expects -1, so an op letter that matches no branch fails the comparison.
    std::int32_t got = -1;
    if (c.op == 'r') got = v_.Read(c.address, buf.data(), c.size);
    if (c.op == 'w') got = v_.Write(c.address, buf.data(), c.size);
    if (c.op == 'e') got = v_.Erase(c.address, c.size);
    EXPECT_EQ(got, c.status) << c.what;
  }
  EXPECT_EQ(v_.Read(0, nullptr, 4), kBadArgument);
  EXPECT_EQ(v_.Write(0, nullptr, 4), kBadArgument);
  EXPECT_EQ(ImageBytes(), Pattern(kCardSize, 3)) << "a refused call changed the card";
}

TEST_F(DriverTest, CardCheckFollowsTheImage) {
  ASSERT_EQ(v_.Open(), 0);
  EXPECT_EQ(v_.CardCheck(), 0);
  // The image goes away while the driver stays open. The statuses below must come from looking at
  // the file at the time of the call, not from what Open found.
  fs::remove(image_);
  std::uint8_t b[4];
  EXPECT_EQ(v_.CardCheck(), kNoCard);
  EXPECT_EQ(v_.NgBlock(), kNoCard);
  EXPECT_EQ(v_.Read(0, b, 4), kNoCard);
  EXPECT_EQ(v_.Write(0, b, 4), kNoCard);
  EXPECT_EQ(v_.Erase(0, 1), kNoCard);
  EXPECT_FALSE(fs::exists(image_)) << "a write created the card";
  std::int32_t count = 0;
  EXPECT_EQ(v_.GetNum(&count), 0) << "the reader is still there";
  // The new card is one block long and is used without another Open. Reading 4 bytes from 8188
  // ends exactly at 8192; reading 5 passes the end.
  WriteImage(Pattern(kBlock, 9));
  EXPECT_EQ(v_.CardCheck(), 0);
  EXPECT_EQ(v_.Read(kBlock - 4, b, 4), 0);
  EXPECT_EQ(v_.Read(kBlock - 4, b, 5), kOutOfRange) << "a smaller card was put in";
}

// A card name that is no card image or block device is no card, and no
// call waits on it: a FIFO would block an open for reading until a writer
// came.
TEST_F(DriverTest, FifoFolderOrCharacterDeviceIsNoCard) {
  // A folder is no card on every system; FIFOs and character devices are
  // POSIX names.
  std::vector<std::string> cards = {dir_.string()};
#ifndef _WIN32
  const std::string fifo = (dir_ / "card.fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  cards.push_back(fifo);
  cards.push_back("/dev/null");
#endif
  for (const std::string& card : cards) {
    SCOPED_TRACE(card);
    ::setenv("VEXIO_CARD", card.c_str(), 1);
    auto calls = std::async(std::launch::async, [this] {
      std::vector<std::int32_t> got;
      std::uint8_t b[4] = {1, 2, 3, 4};
      got.push_back(v_.Open());
      got.push_back(v_.CardCheck());
      got.push_back(v_.Read(0, b, 4));
      got.push_back(v_.Write(0, b, 4));
      got.push_back(v_.Erase(0, 1));
      got.push_back(v_.Close());
      return got;
    });
    if (calls.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
#ifndef _WIN32
      // Release a call blocked on the FIFO, then fail.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      calls.wait();
      if (writer >= 0) ::close(writer);
#else
      calls.wait();
#endif
      FAIL() << "a driver call waited on the card name";
    }
    EXPECT_EQ(calls.get(),
              (std::vector<std::int32_t>{0, kNoCard, kNoCard, kNoCard, kNoCard, 0}));
  }
}

#ifndef _WIN32
// A loop device over a file, attached with losetup(8) for the life of the
// object; name() is empty, and why() says why, when none can be attached.
class LoopDevice {
 public:
  LoopDevice(const fs::path& file, const fs::path& scratch) {
    if (::geteuid() != 0) {
      why_ = "not root: attaching a loop device needs root";
      return;
    }
    const fs::path out = scratch / "losetup.out", err = scratch / "losetup.err";
    const std::string cmd = "losetup -f --show '" + file.string() + "' >'" + out.string() +
                            "' 2>'" + err.string() + "'";
    const int rc = std::system(cmd.c_str());
    std::ifstream(out) >> name_;
    if (rc != 0 || name_.rfind("/dev/", 0) != 0) {
      std::ifstream in(err);
      std::getline(in, why_);
      why_ = "losetup cannot attach a loop device here: " + (why_.empty() ? "no losetup" : why_);
      name_.clear();
    }
  }
  ~LoopDevice() {
    if (!name_.empty()) (void)std::system(("losetup -d '" + name_ + "'").c_str());
  }
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& name() const { return name_; }
  const std::string& why() const { return why_; }

 private:
  std::string name_, why_;
};
#endif

// An SD card in a reader is a block device: the driver takes it as a card
// of the device's size, reads what it holds and writes through to it.
// Tested on a loop device over the card image, where the machine allows
// one (as root with losetup); otherwise the skip says why.
TEST_F(DriverTest, ABlockDeviceIsACard) {
#ifdef _WIN32
  GTEST_SKIP() << "block device not tested: a Windows reader is a drive, not a device name";
#else
  const std::vector<std::uint8_t> image = Pattern(kCardSize, 3);
  std::uint8_t wrote[kBlock];
  const std::vector<std::uint8_t> pattern = Pattern(kBlock, 77);
  std::copy(pattern.begin(), pattern.end(), wrote);
  {
    LoopDevice loop(image_, dir_);
    if (loop.name().empty()) GTEST_SKIP() << "block device not tested: " << loop.why();
    ::setenv("VEXIO_CARD", loop.name().c_str(), 1);
    ASSERT_EQ(v_.Open(), 0);
    ASSERT_EQ(v_.CardCheck(), 0);
    std::uint8_t got[kBlock];
    for (const std::uint32_t at : {0u, 5 * kBlock, kCardSize - kBlock}) {
      ASSERT_EQ(v_.Read(at, got, kBlock), 0) << at;
      EXPECT_TRUE(std::equal(got, got + kBlock, image.begin() + at)) << at;
    }
    EXPECT_EQ(v_.Read(kCardSize - 4, got, 8), kOutOfRange) << "past the device's end";
    ASSERT_EQ(v_.Write(9 * kBlock, wrote, kBlock), 0);
    ASSERT_EQ(v_.Read(9 * kBlock, got, kBlock), 0);
    EXPECT_TRUE(std::equal(got, got + kBlock, wrote));
    EXPECT_EQ(v_.Close(), 0);
  }
  // Detached, the file under the device holds the write and nothing else changed.
  std::vector<std::uint8_t> expected = image;
  std::copy(wrote, wrote + kBlock, expected.begin() + 9 * kBlock);
  EXPECT_TRUE(ImageBytes() == expected);
#endif
}

// One call of the driver in a fault scenario: what it does and returns.
struct Step {
  const char* call;  // open close getnum cardcheck ngblock read write erase
  std::int32_t status;
  std::int32_t count = -1;  // getnum: the count reported, -1 when untouched
};

// Call numbers in a fault start at 1 and count from Open: with read:2=1007 the second read fails,
// the third succeeds, and after another open the second read fails again. A call may be given one
// number, a range such as 1-2, an open range such as 2+, or none, which hits each call. A faulted
// close leaves the driver open, and a malformed setting makes Open itself fail and leaves it
// closed.
TEST_F(DriverTest, FaultsHitTheChosenCallsSinceOpen) {
  struct Scenario {
    const char* fault;
    std::vector<Step> steps;
  } scenarios[] = {
      {"read:2=1007", {{"open", 0}, {"read", 0}, {"read", kIoError}, {"read", 0},
                       {"open", 0}, {"read", 0}, {"read", kIoError}}},
      {"write:2+=1010", {{"open", 0}, {"write", 0}, {"write", 1010}, {"write", 1010}, {"read", 0}}},
      {"erase:1-2=1002", {{"open", 0}, {"erase", 1002}, {"erase", 1002}, {"erase", 0}}},
      {"getnum=2", {{"open", 0}, {"getnum", 0, 2}, {"getnum", 0, 2}}},
      {"getnum_status=1000", {{"open", 0}, {"getnum", 1000, -1}}},
      {"getnum:2=0, getnum_status:1=1008", {{"open", 0}, {"getnum", 1008}, {"getnum", 0, 0}}},
      {"cardcheck=1002,ngblock=5", {{"open", 0}, {"cardcheck", 1002}, {"ngblock", 5}, {"read", 0}}},
      {"close:1=7", {{"open", 0}, {"close", 7}, {"read", 0}, {"close", 0}, {"read", kNotOpen}}},
      {"open:1=2003", {{"open", 2003}, {"read", kNotOpen}, {"open", 0}, {"read", 0}}},
      {"", {{"open", 0}, {"read", 0}}},
      {"read=", {{"open", kBadFault}, {"read", kNotOpen}}},
      {"bogus=1", {{"open", kBadFault}}},
      {"read:0=1", {{"open", kBadFault}}},
      {"read:3-2=1", {{"open", kBadFault}}},
      {"read:x=1", {{"open", kBadFault}}},
      {"read:1=99999999999", {{"open", kBadFault}}},
  };
  std::vector<std::uint8_t> buf(kBlock, 0x11);
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.fault);
    // Ends the session the previous scenario may have left open. The image is then rewritten,
    // since writes and erases have changed it.
    v_.Close();
    WriteImage(Pattern(4 * kBlock, 3));
    ::setenv("VEXIO_FAULT", s.fault, 1);
    int opens = 0;
    for (const Step& step : s.steps) {
      const std::string call = step.call;
      std::int32_t got = -1;
      std::int32_t count = -1;
      if (call == "open") {
        got = v_.Open();
        // Used only in the failure message, to tell apart equal calls made before and after a
        // second open.
        ++opens;
      }
      if (call == "close") got = v_.Close();
      if (call == "getnum") got = v_.GetNum(&count);
      if (call == "cardcheck") got = v_.CardCheck();
      if (call == "ngblock") got = v_.NgBlock();
      if (call == "read") got = v_.Read(0, buf.data(), kBlock);
      const auto before = ImageBytes();
      if (call == "write") got = v_.Write(0, buf.data(), kBlock);
      if (call == "erase") got = v_.Erase(0, 1);
      EXPECT_EQ(got, step.status) << step.call << " (open " << opens << ")";
      if (call == "getnum") {
        EXPECT_EQ(count, step.count);
      }
      if (call == "write" && got != 0) {
        EXPECT_EQ(ImageBytes(), before) << "a faulted write reached the card";
      }
    }
  }
}

// A line holds the call, the address as eight hex digits, the size and the status, with a dash
// where a call has no such value. The size column counts blocks for an erase and holds the
// reported count for getnum. Refused and faulted calls are listed with the status the caller got,
// and so is a close while nothing is open.
TEST_F(DriverTest, TraceListsEveryCallWithSizesAndStatus) {
  const std::string trace = (dir_ / "trace.txt").string();
  ::setenv("VEXIO_TRACE", trace.c_str(), 1);
  ::setenv("VEXIO_FAULT", "read:2=1007", 1);
  std::vector<std::uint8_t> buf(10240);
  std::int32_t count = 0;
  ASSERT_EQ(v_.Open(), 0);
  v_.GetNum(&count);
  v_.CardCheck();
  v_.Read(0x80000, buf.data(), 8192);
  v_.Read(0x82000, buf.data(), 10240);
  v_.Write(0x80000, buf.data(), 8192);
  v_.Erase(0x82000, 641);
  v_.Erase(0x82000, 2);
  v_.NgBlock();
  v_.Close();
  v_.Close();

  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> expected = {
      "open - - 0",
      "getnum - 1 0",
      "cardcheck - - 0",
      "read 0x00080000 8192 0",
      "read 0x00082000 10240 1007",
      "write 0x00080000 8192 0",
      "erase 0x00082000 641 1102",
      "erase 0x00082000 2 0",
      "ngblock - - 0",
      "close - - 0",
      "close - - 1000",
  };
  EXPECT_EQ(lines, expected);
}

}  // namespace
