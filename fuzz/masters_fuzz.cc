// Master file bytes into the crew and car line matching. The first four
// bytes choose the code looked up (big-endian); the rest is the master
// file. A match must leave every text field NUL-terminated within its
// limit.
//
// For one input length in eight the same bytes are also looked up as the
// library looks them up: written as the crew and car master files the
// settings name and read through MVRA_GetCrewMaster and MVRA_GetCarMaster,
// which must find what the matching over the bytes finds.
//
// The mutator works on lines and fields: a line whose first field is the
// code looked up, the code set to a line's first field, fields of
// double-byte text (a lead byte before a comma or at a field's end), long
// fields and the three line ends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "base/bytes.h"
#include "exports/state.h"
#include "mvra.h"
#include "option/masters.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

namespace fs = std::filesystem;

namespace {

#define Check(ok)                                                     \
  do {                                                                \
    if (!(ok)) {                                                      \
      std::fprintf(stderr, "masters_fuzz.cc:%d: %s\n", __LINE__, #ok); \
      std::abort();                                                   \
    }                                                                 \
  } while (0)

void CheckText(const char* field, std::size_t limit) {
  Check(std::memchr(field, 0, limit + 1) != nullptr);
}

fs::path ScratchRoot() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

// The library opened with settings that name a crew and a car master in a
// scratch folder (which holds the log too).
struct Library {
  Library() {
    std::random_device random;
    root = ScratchRoot() / ("mvra_masters_fuzz_" + std::to_string(random()));
    fs::create_directories(root);
    crew = (root / "crew.csv").string();
    car = (root / "car.csv").string();
    const std::string ini = (root / "mvra.ini").string();
    {
      std::ofstream out(ini, std::ios::trunc);
      out << "[PathName]\nDataFolder=" << root.string() << "\nFilePath=" << root.string()
          << "\nLanguageFile=" << (root / "none.txt").string()
          << "\n[FileName]\nCrewMasterFile=crew.csv\nCarMasterFile=car.csv\n";
    }
    std::int32_t readers = 0;
    const std::int32_t rc = MVRA_Open(nullptr, &readers, ini.c_str(), "fuzz");
    Check(rc == 0 || rc == 9000 || rc == 9010);  // no reader is needed
  }
  ~Library() {
    (void)MVRA_Close(nullptr);
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  void WriteMasters(mvra::Bytes master) const {
    for (const std::string& path : {crew, car}) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(master.data()),
                static_cast<std::streamsize>(master.size()));
    }
  }
  // Log lines of the failed look-ups go to files named by the day.
  void DropLogs() const {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
      if (e.path().extension() == ".log" || e.path().extension() == ".txt") {
        fs::remove(e.path(), ec);
      }
    }
  }
  fs::path root;
  std::string crew;
  std::string car;
};

class MasterMutator {
 public:
  MasterMutator(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed)
      : data_(data), size_(size), max_(max_size), rng_(seed) {}

  std::size_t Run() {
    if (max_ < 64) return LLVMFuzzerMutate(data_, size_, max_);
    if (size_ < 4) {
      std::memset(data_ + size_, 0, 4 - size_);
      size_ = 4;
    }
    switch (Below(8)) {
      case 0: return LLVMFuzzerMutate(data_, size_, max_);
      case 1:
      case 2: InsertLine(); break;
      case 3: CodeFromLine(); break;
      case 4: ChangeLineEnd(); break;
      case 5: mvra::StoreBe32(data_, static_cast<std::uint32_t>(Number())); break;
      default:
        if (size_ == 4) {
          InsertLine();
        } else {
          size_ = 4 + LLVMFuzzerMutate(data_ + 4, size_ - 4, max_ - 4);
        }
        break;
    }
    return size_;
  }

 private:
  std::uint32_t Below(std::uint32_t n) { return n == 0 ? 0 : rng_() % n; }
  std::int32_t Code() const { return static_cast<std::int32_t>(mvra::LoadBe32(data_)); }

  std::int32_t Number() {
    switch (Below(5)) {
      case 0: return 0;
      case 1: return static_cast<std::int32_t>(Below(100));
      case 2: return static_cast<std::int32_t>(Below(100000000));
      case 3: return Below(2) ? INT32_MAX : INT32_MIN;
      default: return static_cast<std::int32_t>(rng_());
    }
  }

  // Where a line starts: the text's start or just after a line feed.
  std::size_t AnyLineStart() {
    std::size_t starts[64];
    std::size_t n = 0;
    starts[n++] = 4;
    for (std::size_t k = 4; k < size_ && n < 64; ++k) {
      if (data_[k] == '\n') starts[n++] = k + 1;
    }
    return starts[Below(static_cast<std::uint32_t>(n))];
  }

  std::string Field() {
    static const char* const kTexts[] = {
        "",        " ",        "abc",     "\x8e\x52\x93\x63",           // two double-byte
        "\x81",    "A\x81",    "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82",
        "\xb1\xb2", "\"q\"",   "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
        "-12",     "+0007",    "99999999999"};
    std::string f = kTexts[Below(sizeof kTexts / sizeof kTexts[0])];
    if (Below(4) == 0) f += kTexts[Below(sizeof kTexts / sizeof kTexts[0])];
    return f;
  }

  void InsertLine() {
    std::string line;
    const std::int32_t code = Below(4) ? Code() : Number();
    if (Below(8) == 0) line += "  ";
    line += std::to_string(code);
    const std::uint32_t fields = Below(8);
    for (std::uint32_t i = 0; i < fields; ++i) line += "," + Field();
    const std::uint32_t end = Below(6);
    line += end < 4 ? "\r\n" : end == 4 ? "\n" : "\r";
    const std::size_t at = AnyLineStart();
    if (size_ + line.size() > max_) return;
    std::memmove(data_ + at + line.size(), data_ + at, size_ - at);
    std::memcpy(data_ + at, line.data(), line.size());
    size_ += line.size();
  }

  // The code looked up becomes the number a line starts with.
  void CodeFromLine() {
    const std::size_t at = AnyLineStart();
    std::int64_t v = 0;
    bool negative = false;
    std::size_t k = at;
    while (k < size_ && data_[k] == ' ') ++k;
    if (k < size_ && (data_[k] == '-' || data_[k] == '+')) negative = data_[k++] == '-';
    for (; k < size_ && data_[k] >= '0' && data_[k] <= '9' && v < (1ll << 40); ++k) {
      v = v * 10 + (data_[k] - '0');
    }
    if (negative) v = -v;
    mvra::StoreBe32(data_, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
  }

  void ChangeLineEnd() {
    for (std::size_t k = AnyLineStart(); k < size_; ++k) {
      if (data_[k] == '\n') {
        if (k > 4 && data_[k - 1] == '\r') {
          data_[k - 1] = Below(2) ? ',' : ' ';  // the CR LF now an LF
        } else if (size_ < max_) {
          std::memmove(data_ + k + 1, data_ + k, size_ - k);
          data_[k] = '\r';
          ++size_;
        }
        return;
      }
    }
  }

  std::uint8_t* data_;
  std::size_t size_;
  std::size_t max_;
  std::minstd_rand rng_;
};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
  return MasterMutator(data, size, max_size, seed).Run();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Library library;
  std::int32_t code = 0;
  if (size >= 4) {
    code = static_cast<std::int32_t>(mvra::LoadBe32(data));
    data += 4;
    size -= 4;
  }
  const mvra::Bytes master(data, size);
  for (const std::int32_t c : {code, 0}) {
    mvra::CrewMasterRec crew;
    std::memset(&crew, 0xAB, sizeof crew);
    const mvra::Status crew_found = mvra::FindCrewLine(master, c, &crew);
    if (crew_found == 0) {
      Check(crew.lCrewCode == c);
      CheckText(crew.szCrewName, 16);
      CheckText(crew.szCrewField3, 32);
      CheckText(crew.szCrewPostName, 32);
    } else {
      Check(crew.lCrewCode == static_cast<std::int32_t>(0xABABABABu));  // left alone
    }
    mvra::CarMasterRec car;
    std::memset(&car, 0xAB, sizeof car);
    const mvra::Status car_found = mvra::FindCarLine(master, c, &car);
    if (car_found == 0) {
      Check(car.lCarNumber == c);
      CheckText(car.szCarName, 35);
    } else {
      Check(car.lCarNumber == static_cast<std::int32_t>(0xABABABABu));
    }
  }
  // The look-ups through the master files, for one input length in eight:
  // files and settings are read at every look-up, which would otherwise
  // take most of the time.
  if (size % 8 != 0) return 0;
  library.WriteMasters(master);
  mvra::CrewMasterRec from_file;
  std::memset(&from_file, 0xCD, sizeof from_file);
  const mvra::Status crew_rc = mvra::MVRA_GetCrewMaster(mvra::State().frame.gszIniFile, &from_file, code);
  mvra::CrewMasterRec expected;
  std::memset(&expected, 0xCD, sizeof expected);
  Check(crew_rc == mvra::FindCrewLine(master, code, &expected));
  Check(std::memcmp(&from_file, &expected, sizeof expected) == 0);
  mvra::CarMasterRec car_from_file;
  std::memset(&car_from_file, 0xCD, sizeof car_from_file);
  const mvra::Status car_rc = mvra::MVRA_GetCarMaster(mvra::State().frame.gszIniFile, &car_from_file, code);
  mvra::CarMasterRec car_expected;
  std::memset(&car_expected, 0xCD, sizeof car_expected);
  Check(car_rc == mvra::FindCarLine(master, code, &car_expected));
  Check(std::memcmp(&car_from_file, &car_expected, sizeof car_expected) == 0);
  library.DropLogs();
  return 0;
}
