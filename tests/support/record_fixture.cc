#include "support/record_fixture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/memory.h"
#include "base/text.h"
#include "card/layout.h"
#include "exports/state.h"
#include "option/option_data.h"

namespace mvra::test {

void RecordTest::SetUp() {
  env_.FixClock(kFixedUtc);
  platform::SetEnv(&env_);
  LibraryState& st = State();
  st.frame.glOpen = 1;
  CopyField(st.frame.settings.szFilePath, dir_.path());
  CopyField(st.frame.gszLogFile, "Lib");
}

void RecordTest::TearDown() {
  LibraryState& st = State();
  st.frame.glOpen = 0;
  std::memset(st.frame.settings.szFilePath, 0, sizeof st.frame.settings.szFilePath);
  std::memset(st.frame.gszLogFile, 0, sizeof st.frame.gszLogFile);
  ResetLibraryState();  // work buffer, expansion, block index, event list
  st.expand.raw_speed.Reset();
  st.expand.raw_engine.Reset();
  st.expand.raw_24h.Reset();
  State().option.Clear();
  FailAllocations(0, 0);
  platform::SetEnv(nullptr);
}

std::vector<std::string> RecordTest::LogLines() const {
  std::vector<std::string> lines;
  std::istringstream in(dir_.ReadFile("Lib_202612.log"));
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at LF only, so the CR of a CRLF ending is still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line.size() > 20 ? line.substr(20) : line);  // "YYYY/mm/dd,HH:MM:SS,"
  }
  return lines;
}

std::string RecordTest::LastLog() const {
  const auto lines = LogLines();
  return lines.empty() ? std::string() : lines.back();
}

std::string RecordTest::WriteRecord(const std::string& name, const RecordFileContents& contents) {
  const std::string path = dir_.Path(name);
  // EXPECT because ASSERT needs a void function; the path comes back even when writing failed.
  EXPECT_EQ(WriteRecordFile(path, contents, WriteMode::kReplace), kOk);
  return path;
}

std::string RecordTest::ReadBytes(const std::string& path) const {
  // Binary mode keeps CRLF as it is on Windows; a file that cannot be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void RecordTest::WriteBytes(const std::string& path, const std::string& bytes) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

std::vector<std::uint8_t> MgmtBlock(std::uint32_t stamp) {
  std::vector<std::uint8_t> block(kMgmtSize, 0);
  std::memcpy(block.data(), kMgmtMagic, sizeof kMgmtMagic);
  StoreBe32(block.data() + kMgmtStampOffset, stamp);
  // A nonzero last byte lets a comparison notice a lost or zeroed tail.
  block[8191] = 0x5A;
  return block;
}

std::vector<std::uint8_t> EventRecord(std::uint8_t kind, std::uint32_t time,
                                      std::uint32_t value) {
  std::vector<std::uint8_t> r(16, 0);
  r[0] = kind;
  StoreBe32(r.data() + 1, time);
  StoreBe32(r.data() + 5, value);
  // The check byte is the sum of bytes 0 to 14 modulo 256. Kind 1, time 0x01020304 and value 0xFF
  // add up to 1 + 10 + 255 = 266, stored as 0x0A.
  unsigned sum = 0;
  for (int i = 0; i < 15; ++i) sum += r[i];
  r[15] = static_cast<std::uint8_t>(sum);
  return r;
}

OptData_BasicInfo SampleInfo() {
  OptData_BasicInfo b{};
  b.lReadTime = 0x6A1B2C3D;
  b.lDriverCode = 12345678;
  CopyField(b.szDriverName, "Driver One");
  CopyField(b.szDriverPostName, "Night shift");
  b.lShareCode = 42;
  CopyField(b.szShareName, "Second");
  b.lCarCode = 99000001;
  CopyField(b.szCarName, "Truck 7");
  b.lRecStartTime = 0x69000000;
  // 0x0E10 is 3600, so the span from start to end equals lWorkTime below.
  b.lRecEndTime = 0x69000E10;
  b.lWorkDayNum = 1;
  b.lWorkTime = 3600;
  b.lRecStartDistance = 1000;
  b.lRecEndDistance = 5400;
  b.lMaxSpd = 812;
  b.lMaxSpdTime = 0x69000100;
  b.lMaxSpdTime05sec = 1;
  CopyField(b.szEtcTollName1, "Toll A");
  CopyField(b.szEtcTollName8, "Toll H");
  return b;
}

RecordFileContents OperationFile(const std::vector<std::uint8_t>& mgmt,
                                 const std::vector<std::uint8_t>& speed,
                                 const std::vector<std::uint8_t>& engine,
                                 const std::vector<std::uint8_t>& events,
                                 const OptData_BasicInfo* info) {
  RecordFileContents c;
  c.kind = RecordFileKind::kOperation;
  // The same read time as in SampleInfo, so the two agree when that record is passed as info.
  c.read_time = 0x6A1B2C3D;
  c.section[kSectionMgmt] = mgmt;
  c.section[kSectionSpeed] = speed;
  c.section[kSectionEngine] = engine;
  c.section[kSectionEvents] = events;
  c.stamp[kSectionSpeed] = {1, 2, 3, 4};
  c.stamp[kSectionEngine] = {5, 6, 7, 8};
  c.basic_info = info;
  return c;
}

}  // namespace mvra::test
