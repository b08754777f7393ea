// The basic-info record: byte order of its thirteen numbers, the getter
// and setter on the held option part, and the setter's log line.
#include "record/basic_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "exports/state.h"
#include "record/record_file.h"
#include "support/record_fixture.h"

namespace mvra {
namespace {

// Compares the two forms byte by byte: whatever lies outside the offsets in
// kBasicInfoNumberOffsets must be copied unchanged, text fields included.
TEST(BasicInfoBytes, OnlyTheThirteenNumbersChangeByteOrder) {
  OptData_BasicInfo host = test::SampleInfo();
  // With no terminator in the field, a copy that worked on strings instead of the fixed width
  // would show up in the comparison below.
  std::memset(host.szEtcTollName5, 0x81, sizeof host.szEtcTollName5);  // no NUL
  std::uint8_t file[kBasicInfoSize];
  BasicInfoToFile(host, file);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(&host);
  for (std::size_t at = 0; at < kBasicInfoSize; ++at) {
    bool number = false;
    for (std::size_t o : kBasicInfoNumberOffsets) number |= at >= o && at < o + 4;
    if (!number) {
      EXPECT_EQ(file[at], raw[at]) << at;
    }
  }
  // The loop skipped the numbers, so their order is pinned here. The round trip alone could not do
  // it: it would also pass if neither direction swapped anything.
  EXPECT_EQ(LoadBe32(file + 0), 0x6A1B2C3Du);
  EXPECT_EQ(LoadBe32(file + 64), 42u);
  EXPECT_EQ(LoadBe32(file + 160), 1u);
  OptData_BasicInfo back{};
  BasicInfoFromFile(file, &back);
  EXPECT_EQ(std::memcmp(&back, &host, sizeof host), 0);

  // A short block leaves the rest zero.
  BasicInfoFromFile(Bytes(file, 8), &back);
  // Eight bytes hold just the first two numbers. `back` still carries the full record from the
  // call before, so the zeros below show that the rest is cleared and not merely left alone.
  EXPECT_EQ(back.lDriverCode, 12345678);
  EXPECT_EQ(back.szDriverName[0], 0);
  EXPECT_EQ(back.lMaxSpd, 0);
}

// Found by fuzzing: a companion file has no basic-info block at all.
TEST(BasicInfoBytes, EmptyBlockGivesZeroRecord) {
  // Starts from a filled record, so that the zeros can only come from the call.
  OptData_BasicInfo back = test::SampleInfo();
  BasicInfoFromFile(Bytes(), &back);
  const OptData_BasicInfo zero{};
  EXPECT_EQ(std::memcmp(&back, &zero, sizeof zero), 0);
}

TEST(BasicInfoBytes, LogTextListsEveryFieldInItsConversion) {
  OptData_BasicInfo b{};
  b.lReadTime = 0x1A2B;
  b.lDriverCode = 1234;
  b.lMaxSpd = -5;
  CopyField(b.szCarName, "Car");
  // Leaves no room for a terminator, so the formatter has to stop at the field's width. The tail
  // checked below is 16 characters of name and punctuation plus these 24, 40 in all.
  std::memset(b.szEtcTollName8, 'T', sizeof b.szEtcTollName8);  // fills the field
  char out[kBasicInfoTextMax];
  const std::size_t n = FormatBasicInfo(b, out);
  const std::string text(out, n);
  EXPECT_EQ(text.substr(0, 74),
            "lReadTime=0x00001A2B:lDriverCode=00001234:szDriverName=:szDriverPostName=:");
  EXPECT_NE(text.find(":lCarCode=00000000:szCarName=Car:lRecStartTime=0x00000000:"),
            std::string::npos);
  EXPECT_NE(text.find(":lMaxSpd=-5:lMaxSpdTime=0x00000000:lMaxSpdTime05sec=0:"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 40), ":szEtcTollName8=" + std::string(24, 'T'));
  char small[16];
  // A buffer too small cuts the text: of 16 bytes, 15 hold text and the last holds the terminator,
  // which the returned length leaves out.
  EXPECT_EQ(FormatBasicInfo(b, small), 15u);
  EXPECT_EQ(small[15], 0);
}

class BasicInfoTest : public test::RecordTest {
 protected:
  // One set of contents serves every kind, because the writer leaves out the sections that the
  // kind does not carry. The day data is therefore dropped from an operation file.
  std::string Write(const std::string& name, RecordFileKind kind) {
    RecordFileContents c = test::OperationFile(mgmt_, {}, {}, {}, &info_);
    c.kind = kind;
    c.section[kSection24H] = day_;
    return WriteRecord(name, c);
  }
  std::vector<std::uint8_t> mgmt_ = test::MgmtBlock(1);
  std::vector<std::uint8_t> day_ = std::vector<std::uint8_t>(64, 0x44);
  OptData_BasicInfo info_ = test::SampleInfo();
};

TEST_F(BasicInfoTest, NothingHeldIs3700EvenWhenOpen) {
  OptData_BasicInfo b = info_;
  EXPECT_EQ(MVRA_GetOpt_BasicInfo(&b), kNoOptionHeld);
  EXPECT_EQ(LastLog().substr(0, 56),
            "MVRA_GetOpt_BasicInfo,MVRA_GetOpt_BasicInfo(1),rc=3700,N");
  EXPECT_EQ(MVRA_SetOpt_BasicInfo(&b), kNoOptionHeld);
  EXPECT_EQ(LastLog().substr(0, 75),
            "MVRA_SetOpt_BasicInfo,MVRA_SetOpt_BasicInfo(1),rc=3700,lReadTime=0x6A1B2C3D");
  // The check for a held option part comes before the one for the argument, so a null pointer
  // gives 3700 here and not 8000.
  EXPECT_EQ(MVRA_SetOpt_BasicInfo(nullptr), kNoOptionHeld);
  EXPECT_EQ(LastLog(),
            "MVRA_SetOpt_BasicInfo,MVRA_SetOpt_BasicInfo(1),rc=3700,"
            "pstOptData_BasicInfo=0x00000000,NULL");
  EXPECT_FALSE(State().option.changed);
}

TEST_F(BasicInfoTest, GetReturnsHostOrderAndWorksAfterTheLibraryCloses) {
  const std::string path = Write("r.bin", RecordFileKind::kOperation);
  ASSERT_EQ(MVRA_OptionDataRead(path.c_str()), kOk);
  // Clears the open flag after the read; the getter and setter depend on the held option part
  // alone.
  State().frame.glOpen = 0;
  OptData_BasicInfo got{};
  ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), kOk);
  EXPECT_EQ(std::memcmp(&got, &info_, sizeof got), 0);
  EXPECT_EQ(MVRA_GetOpt_BasicInfo(nullptr), kBadArgument);
  EXPECT_EQ(LastLog(), "MVRA_GetOpt_BasicInfo,MVRA_GetOpt_BasicInfo(1),rc=8000,NULL,"
                       "pstOptData_BasicInfo=0x00000000");
  EXPECT_EQ(MVRA_SetOpt_BasicInfo(&got), kOk);
  EXPECT_TRUE(State().option.changed);
}

TEST_F(BasicInfoTest, ZeroBasicInfoOffsetOrSizeIs3600) {
  const std::string path = Write("r.bin", RecordFileKind::kOperation);
  // Each pass reads the file again, which discards the zero patched into the held part by the pass
  // before, so just one field is bad at a time.
  for (const std::uint32_t field : {kOptBasicInfoOffset, kOptBasicInfoSize}) {
    ASSERT_EQ(MVRA_OptionDataRead(path.c_str()), kOk);
    StoreBe32(State().option.held.data() + field, 0);
    OptData_BasicInfo got{};
    EXPECT_EQ(MVRA_GetOpt_BasicInfo(&got), kNoBasicInfo) << field;
  }
  // An offset pointing past the held part is no basic info either.
  ASSERT_EQ(MVRA_OptionDataRead(path.c_str()), kOk);
  // The held part is 384 bytes long, so an offset of 5000 lies well outside it.
  StoreBe32(State().option.held.data() + kOptBasicInfoOffset, 5000);
  OptData_BasicInfo got{};
  EXPECT_EQ(MVRA_GetOpt_BasicInfo(&got), kNoBasicInfo);
}

TEST_F(BasicInfoTest, SetPreparesThePendingBlockInFileOrder) {
  struct Case {
    RecordFileKind kind;
    std::uint32_t stored_size;  // lBasicInfoSize patched into the held part
    std::size_t pending;
  };
  // The pending size depends on the kind and the stored length. The part has 384 bytes and its
  // header takes 16, so 368 is the longest block that still fits; 0x7FFFFFF0 does not, and the
  // size falls back to 356.
  const Case cases[] = {
      {RecordFileKind::kOperation, 356, 356},
      {RecordFileKind::kOperation, 200, 356},  // kind 1: always the whole record
      {RecordFileKind::kDay24, 356, 356},
      {RecordFileKind::kDay24, 200, 200},      // others: the stored length
      {RecordFileKind::kDay24, 368, 368},      // longer: zero past the record
      {RecordFileKind::kDay24, 0x7FFFFFF0, 356},  // more than the part holds: the record
  };
  for (const Case& c : cases) {
    const std::string path = Write("r.bin", c.kind);
    ASSERT_EQ(MVRA_OptionDataRead(path.c_str()), kOk);
    // Patches the copy in memory only; the file keeps its length of 356.
    StoreBe32(State().option.held.data() + kOptBasicInfoSize, c.stored_size);
    OptData_BasicInfo set = info_;
    set.lCarCode = 5;
    ASSERT_EQ(MVRA_SetOpt_BasicInfo(&set), kOk);
    const ByteBuffer& pending = State().option.pending;
    ASSERT_EQ(pending.size(), c.pending) << c.stored_size;
    // Offset 88 is where lCarCode stands in the record; the pending block is already big-endian,
    // while the caller's record stays in host order.
    EXPECT_EQ(LoadBe32(pending.data() + 88), 5u);
    EXPECT_EQ(set.lCarCode, 5) << "the caller's record is not modified";
    if (c.pending > 356) {
      EXPECT_EQ(pending.data()[360], 0);
    }
  }
}

// A failed set must also drop the block left pending by the earlier successful one. The write then
// stores neither 1 nor 2 but the value the file came with.
TEST_F(BasicInfoTest, FailedSetAllocationWritesTheFilesOwnBlock) {
  const std::string path = Write("r.bin", RecordFileKind::kOperation);
  ASSERT_EQ(MVRA_OptionDataRead(path.c_str()), kOk);
  OptData_BasicInfo set = info_;
  set.lWorkTime = 1;
  ASSERT_EQ(MVRA_SetOpt_BasicInfo(&set), kOk);
  // No delay and one failure: the very next allocation fails, which is the one the setter makes
  // for its pending block.
  FailAllocations(0, 1);
  set.lWorkTime = 2;
  EXPECT_EQ(MVRA_SetOpt_BasicInfo(&set), kNoMemory);
  // Ends the fault injection before the write, which must run undisturbed.
  FailAllocations(0, 0);
  EXPECT_EQ(LastLog().substr(0, 50), "MVRA_SetOpt_BasicInfo,malloc(1),rc=9030,lReadTime=");
  // The log line shows the values that were asked for, even though the set failed.
  EXPECT_NE(LastLog().find(":lWorkTime=2:"), std::string::npos);
  EXPECT_EQ(LastLog().substr(LastLog().size() - 5), ",NULL");
  ASSERT_EQ(MVRA_OptionDataWrite(path.c_str()), kOk);
  OptData_BasicInfo got{};
  ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), kOk);
  EXPECT_EQ(got.lWorkTime, info_.lWorkTime);
}

}  // namespace
}  // namespace mvra
