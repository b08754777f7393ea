// A fixture for the tests of record files: an open library (without a
// driver), a fresh folder, a FaultEnv with a fixed clock, and the log
// written into the folder so that tests can read the lines. TearDown
// puts every global it touched back.
#ifndef MVRA_TESTS_SUPPORT_RECORD_FIXTURE_H_
#define MVRA_TESTS_SUPPORT_RECORD_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mvra.h"
#include "record/record_file.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace mvra::test {

// 2026-12-18 10:30:00 UTC; local time is the same.
inline constexpr std::int64_t kFixedUtc = 1797589800;

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The messages logged so far (date and time cut off), oldest first.
  std::vector<std::string> LogLines() const;
  std::string LastLog() const;

  // Writes `contents` as a record file named `name` in the folder and
  // returns its path.
  std::string WriteRecord(const std::string& name, const RecordFileContents& contents);
  std::string ReadBytes(const std::string& path) const;
  void WriteBytes(const std::string& path, const std::string& bytes) const;

  TempDir dir_;
  FaultEnv env_;
};

// A management block of 8192 bytes whose time stamp (offset 16) is `stamp`.
std::vector<std::uint8_t> MgmtBlock(std::uint32_t stamp);

// A 16-byte event record with its check byte.
std::vector<std::uint8_t> EventRecord(std::uint8_t kind, std::uint32_t time,
                                      std::uint32_t value);

// A basic-info record with distinct numbers and texts.
OptData_BasicInfo SampleInfo();

// Contents of an operation record file: the given speed, engine and event
// sections, a management block and `info`.
RecordFileContents OperationFile(const std::vector<std::uint8_t>& mgmt,
                                 const std::vector<std::uint8_t>& speed,
                                 const std::vector<std::uint8_t>& engine,
                                 const std::vector<std::uint8_t>& events,
                                 const OptData_BasicInfo* info);

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_RECORD_FIXTURE_H_
