// Option data read and write: the held part, the changed mark, the
// ".bak" copy, the rewritten part of 372 bytes, and that a failed write
// never leaves a torn record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/memory.h"
#include "exports/state.h"
#include "mvra.h"
#include "option/option_data.h"
#include "option/option_state.h"
#include "record/record_file.h"
#include "support/record_fixture.h"

namespace mvra {
namespace {

// Reads the four bytes at offset `at` as one big-endian number. The cast is needed because the
// string holds plain chars. Nothing checks the length, so `at + 4` must lie within the string.
std::uint32_t Be(const std::string& s, std::size_t at) {
  return LoadBe32(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}

// Each test starts from one record file, r.bin, laid out as a 48-byte header, the data part and
// the option part at the end. The tests read it into the library's held part, perhaps set a new
// block, write, and then compare the file's bytes with `original_`.
class OptionDataTest : public test::RecordTest {
 protected:
  void SetUp() override {
    // The base set-up runs before the record is written, since its temporary directory is where
    // r.bin goes.
    RecordTest::SetUp();
    info_ = test::SampleInfo();
    path_ = WriteRecord("r.bin", test::OperationFile(mgmt_, speed_, {}, {}, &info_));
    original_ = ReadBytes(path_);
    // Taken from the header once. It still holds after a rewrite of r.bin, because the data part
    // in front of the option part keeps its size.
    option_at_ = Be(original_, kHdrOptionOffset);
  }

  std::vector<std::uint8_t> mgmt_ = test::MgmtBlock(1);
  std::vector<std::uint8_t> speed_ = std::vector<std::uint8_t>(40, 0x33);
  OptData_BasicInfo info_;
  std::string path_;
  std::string original_;
  // Offset of the option part within r.bin, used to find its stamp, kind and block size in the
  // rewritten bytes.
  std::size_t option_at_ = 0;
};

TEST_F(OptionDataTest, ReadHoldsThePartByteForByte) {
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  const ByteBuffer& held = State().option.held;
  // 384 bytes are 372 in use, of which the block takes 356, and 12 of padding. A read keeps the
  // padding; a write drops it.
  ASSERT_EQ(held.size(), 384u);
  // The substring runs to the end of the file, so this also shows that the option part comes last.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(held.data()), held.size()),
            original_.substr(option_at_));
  EXPECT_FALSE(State().option.changed);
  EXPECT_TRUE(LogLines().empty());
}

// With no set before it, a write must carry the old block and the old stamp over. The file may
// differ only in the size word of the option part and in the 12 bytes missing at its end.
TEST_F(OptionDataTest, WriteWithoutSetKeepsBlockAndStampAndDropsThePadding) {
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  ASSERT_EQ(MVRA_OptionDataWrite(path_.c_str()), kOk);
  const std::string now = ReadBytes(path_);
  ASSERT_EQ(now.size(), original_.size() - 12);
  EXPECT_EQ(Be(now, kHdrOptionSize), 372u);
  EXPECT_EQ(now.substr(0, 36), original_.substr(0, 36));
  // Bytes 36 to 39 hold the option size, which goes from 384 to 372, so the comparison skips them.
  // The new file is 12 bytes shorter, and the rest after offset 40 is therefore the old size less
  // 52.
  EXPECT_EQ(now.substr(40), original_.substr(40, original_.size() - 52));
  EXPECT_EQ(ReadBytes(path_ + ".bak"), original_);
  // Read back at once: 372 bytes held, mark clear.
  EXPECT_EQ(State().option.held.size(), 372u);
  EXPECT_FALSE(State().option.changed);
  // The new record is built under a temporary name and then put in place of the old one, so no
  // such name may remain after a success.
  EXPECT_FALSE(dir_.Exists("r.bin.tmp"));
}

TEST_F(OptionDataTest, ReadSetWriteStoresTheNewBlockAndStampsTheTime) {
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  OptData_BasicInfo changed = info_;
  changed.lShareCode = 77;
  // Filling the array to its last byte shows that the field is stored as raw bytes: a copy that
  // stopped at a NUL or forced one in would fail the memcmp at the end.
  std::memset(changed.szEtcTollName3, 'Z', sizeof changed.szEtcTollName3);  // no NUL
  ASSERT_EQ(MVRA_SetOpt_BasicInfo(&changed), kOk);

  // A get answers from the held part, while the set block waits elsewhere in the option state. The
  // share code is therefore still 42 here, not 77.
  OptData_BasicInfo got{};
  ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), kOk);
  EXPECT_EQ(got.lShareCode, 42) << "the set reaches the file only through the write";

  ASSERT_EQ(MVRA_OptionDataWrite(path_.c_str()), kOk);
  const std::string now = ReadBytes(path_);
  // The stamp is renewed only because a block was set. The fixture's clock is fixed, so the exact
  // value can be compared.
  EXPECT_EQ(Be(now, option_at_ + kOptStampTime), static_cast<std::uint32_t>(test::kFixedUtc));
  EXPECT_EQ(Be(now, option_at_ + kOptBasicInfoSize), 356u);
  EXPECT_EQ(now[option_at_ + kOptRecKind], 1);
  // No read is needed before this get, as a successful write has already refreshed the held part
  // from the new file.
  ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), kOk);
  EXPECT_EQ(std::memcmp(&got, &changed, sizeof got), 0);
}

TEST_F(OptionDataTest, ReadClearsTheChangedMark) {
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  OptData_BasicInfo changed = info_;
  changed.lMaxSpd = 1;
  ASSERT_EQ(MVRA_SetOpt_BasicInfo(&changed), kOk);
  // The second read throws away the block set just before it. The write that follows then has
  // nothing new to store, so both the old top speed and the old stamp must survive.
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  ASSERT_EQ(MVRA_OptionDataWrite(path_.c_str()), kOk);
  OptData_BasicInfo got{};
  ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), kOk);
  EXPECT_EQ(got.lMaxSpd, 812);
  EXPECT_EQ(Be(ReadBytes(path_), option_at_ + kOptStampTime), 0x6A1B2C3Du);
}

// The steps work on the option state they are handed: a second record
// file is read, set and rewritten through a state of the test's own while
// the library's held part, from the first file, stays as it was.
TEST_F(OptionDataTest, StepsWorkOnTheOptionStateTheyAreHanded) {
  OptData_BasicInfo other_info = info_;
  other_info.lCarCode = 555;
  const std::string other =
      WriteRecord("other.bin", test::OperationFile(mgmt_, speed_, {}, {}, &other_info));
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  const std::string held_before(reinterpret_cast<const char*>(State().option.held.data()),
                                State().option.held.size());

  OptionState mine;
  ASSERT_TRUE(ReadOptionPart(other, &mine.held).ok());
  OptData_BasicInfo got{};
  ASSERT_TRUE(GetBasicInfo(mine.held, &got).ok());
  EXPECT_EQ(got.lCarCode, 555);
  got.lShareCode = 78;
  ASSERT_TRUE(SetBasicInfo(mine, got).ok());
  EXPECT_TRUE(mine.changed);
  EXPECT_FALSE(State().option.changed);
  ASSERT_TRUE(WriteOptionPart(other, mine, State().frame.settings).ok());

  OptionState again;
  ASSERT_TRUE(ReadOptionPart(other, &again.held).ok());
  OptData_BasicInfo stored{};
  ASSERT_TRUE(GetBasicInfo(again.held, &stored).ok());
  EXPECT_EQ(stored.lShareCode, 78);
  EXPECT_EQ(stored.lCarCode, 555);
  EXPECT_EQ(ReadBytes(path_), original_);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(State().option.held.data()),
                        State().option.held.size()),
            held_before);
  EXPECT_TRUE(LogLines().empty()) << "steps never log";
}

// Each step reports the label its export's log line names.
TEST_F(OptionDataTest, StepsReportTheirFailingStep) {
  OptionState none;
  OptData_BasicInfo record{};
  const StepStatus absent = ReadOptionPart(dir_.Path("absent.bin"), &none.held);
  EXPECT_EQ(absent.code(), kFileOpen);
  EXPECT_STREQ(absent.step(), "CreateFile(1)");
  EXPECT_FALSE(none.held);
  const StepStatus nothing_held = GetBasicInfo(none.held, &record);
  EXPECT_EQ(nothing_held.code(), kNoBasicInfo);
  EXPECT_STREQ(nothing_held.step(), "MVRA_GetOpt_BasicInfo(1)");
  const StepStatus no_header = WriteOptionPart(path_, none, State().frame.settings);
  EXPECT_EQ(no_header.code(), kNoBasicInfo);
  EXPECT_STREQ(no_header.step(), "MVRA_OptionDataWrite(2)");
  EXPECT_EQ(ReadBytes(path_), original_);
  EXPECT_TRUE(LogLines().empty()) << "steps never log";
}

// There is one backup per path: it holds the file as it stood before the latest write, and
// whatever was under that name is replaced.
TEST_F(OptionDataTest, WriteReplacesAnEarlierBackup) {
  WriteBytes(path_ + ".bak", "old backup");
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  ASSERT_EQ(MVRA_OptionDataWrite(path_.c_str()), kOk);
  EXPECT_EQ(ReadBytes(path_ + ".bak"), original_);
}

// Once a read has passed its argument checks, any failure leaves nothing held, so a later write
// cannot put an earlier file's options into another record. A null path or a library that is not
// open is turned away sooner and leaves the held part alone.
TEST_F(OptionDataTest, ReadFailuresHoldNothingAndLog) {
  const std::string companion = dir_.Path("c.bin.org");
  {
    // The null info gives a file without an option part, which a read reports as kNoOptionPart and
    // not as a read error.
    RecordFileContents c = test::OperationFile(mgmt_, speed_, {}, {}, nullptr);
    c.kind = RecordFileKind::kCompanion;
    ASSERT_EQ(WriteRecordFile(companion, c, WriteMode::kReplace), kOk);
  }
  const std::string missing = dir_.Path("missing.bin");
  const std::string cut = dir_.Path("cut.bin");
  // One byte short: the header is whole and promises 384 bytes of options, so only the second
  // read, that of the option part, fails.
  WriteBytes(cut, original_.substr(0, original_.size() - 1));
  const std::string tiny = dir_.Path("tiny.bin");
  // 47 bytes is one less than the header needs, so the first read already fails.
  WriteBytes(tiny, original_.substr(0, 47));
  // An older writer's no-offset marker, and a part of size 0.
  const std::string marked = dir_.Path("marked.bin");
  // `replace` works in place, so it is given a copy; `original_` must stay whole for the later
  // comparisons.
  WriteBytes(marked, std::string(original_).replace(kHdrOptionOffset, 4, std::string(4, '\xFF')));
  const std::string empty = dir_.Path("empty.bin");
  WriteBytes(empty, std::string(original_).replace(kHdrOptionSize, 4, std::string(4, '\0')));
  struct Case {
    const std::string* path;
    Status rc;
    const char* step;
  };
  const Case cases[] = {
      {&missing, kFileOpen, "CreateFile(1)"},
      {&tiny, kFileRead, "ReadFile(1)"},
      {&companion, kNoOptionPart, "MVRA_OptionDataRead(1)"},
      {&marked, kNoOptionPart, "MVRA_OptionDataRead(1)"},
      {&empty, kNoOptionPart, "MVRA_OptionDataRead(1)"},
      {&cut, kFileRead, "ReadFile(2)"},
  };
  for (const Case& c : cases) {
    // A good read before each case gives the failing one something to drop. Without it the check
    // for an empty held part would pass trivially.
    ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
    EXPECT_EQ(MVRA_OptionDataRead(c.path->c_str()), c.rc) << c.step;
    EXPECT_FALSE(State().option.held) << c.step;
    EXPECT_EQ(LastLog(), std::string("MVRA_OptionDataRead,") + c.step + ",rc=" +
                             std::to_string(c.rc) + ",pszDataPath=" + *c.path + ",NULL");
  }
  // The argument checks keep what is held.
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  EXPECT_EQ(MVRA_OptionDataRead(nullptr), kBadArgument);
  // This label is the same as for a file without an option part; only the rc tells the two apart.
  EXPECT_EQ(LastLog(), "MVRA_OptionDataRead,MVRA_OptionDataRead(1),rc=8000,pszDataPath=(null),NULL");
  State().frame.glOpen = 0;
  EXPECT_EQ(MVRA_OptionDataRead(path_.c_str()), kNotOpen);
  EXPECT_TRUE(State().option.held);
}

// Unlike a read, a write drops the held part even when it is refused because the library is not
// open. A caller has to read again before trying another write.
TEST_F(OptionDataTest, EveryFailedWriteDropsTheHeldPart) {
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  State().frame.glOpen = 0;
  EXPECT_EQ(MVRA_OptionDataWrite(path_.c_str()), kNotOpen);
  State().frame.glOpen = 1;
  // The library is open again, yet the write fails: the refused call before it has already emptied
  // the held part.
  EXPECT_EQ(MVRA_OptionDataWrite(path_.c_str()), kNoOptionHeld);
  EXPECT_EQ(LastLog(),
            "MVRA_OptionDataWrite,MVRA_OptionDataWrite(1),rc=3700,pszDataPath=" + path_ + ",NULL");

  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  const std::string missing = dir_.Path("missing.bin");
  EXPECT_EQ(MVRA_OptionDataWrite(missing.c_str()), kFileOpen);
  EXPECT_EQ(LastLog(), "MVRA_OptionDataWrite,CreateFile(1),rc=3004,pszDataPath=" + missing +
                           ",NULL");
  // The path is good this time, but the write to the missing file used up the held part, so r.bin
  // stays untouched.
  EXPECT_EQ(MVRA_OptionDataWrite(path_.c_str()), kNoOptionHeld);
  EXPECT_EQ(ReadBytes(path_), original_);
}

// Disk full at every point of the write: the path holds the old record or
// the new one, never part of one, and nothing is held afterwards.
TEST_F(OptionDataTest, DiskFullNeverLeavesATornRecord) {
  // A first write without faults yields the bytes to expect. No block is set, so the old stamp is
  // kept and every later write of the same original gives exactly these bytes.
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  ASSERT_EQ(MVRA_OptionDataWrite(path_.c_str()), kOk);
  const std::string rewritten = ReadBytes(path_);
  WriteBytes(path_, original_);

  // A full write puts out the backup, as long as the old file, and then the new file. The budgets
  // run from nothing up to this sum, in steps small enough to stop inside both copies.
  const std::uint64_t whole = original_.size() + rewritten.size();
  int failures = 0;
  for (std::uint64_t budget = 0; budget <= whole; budget += 97) {
    // Both the file and the held part are restored for each budget, since a success changes the
    // file and a failure drops what is held.
    WriteBytes(path_, original_);
    ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
    env_.DiskFullAfter(budget);
    const Status rc = MVRA_OptionDataWrite(path_.c_str());
    // Cleared before the checks, so that the shortage applies to the write under test and not to
    // the next turn's preparation.
    env_.ClearFaults();
    const std::string now = ReadBytes(path_);
    if (rc == kOk) {
      EXPECT_EQ(now, rewritten) << budget;
      EXPECT_EQ(ReadBytes(path_ + ".bak"), original_) << budget;
    } else {
      ++failures;
      EXPECT_EQ(rc, kFileWrite) << budget;
      EXPECT_EQ(now, original_) << budget;
      EXPECT_FALSE(State().option.held) << budget;
    }
    // Neither temporary name may outlive the call, whether it was the backup or the new record
    // that ran out of room.
    EXPECT_FALSE(dir_.Exists("r.bin.tmp")) << budget;
    EXPECT_FALSE(dir_.Exists("r.bin.bak.tmp")) << budget;
  }
  // Guards the loop itself: if the fault never took effect, every write would succeed and the
  // failure branch would go unchecked.
  EXPECT_GT(failures, 0);
}

TEST_F(OptionDataTest, WriteStepsReportTheirLabels) {
  struct Case {
    const char* step;
    Status rc;
    test::FaultOp op;
    // How many operations of this kind succeed before one fails. For kWrite, 0 hits the backup and
    // 3 hits the option header. For kOpenWrite and kReplace, 0 would be the backup's own, so 1
    // picks the new record's.
    int delay;
  };
  // Writes: the backup is one piece, then header, data part, option
  // header and block.
  const Case cases[] = {
      {"CopyFile(1)", kFileWrite, test::FaultOp::kWrite, 0},
      {"WriteFile(1)", kFileWrite, test::FaultOp::kWrite, 1},
      {"WriteFile(2)", kFileWrite, test::FaultOp::kWrite, 2},
      {"WriteFile(3)", kFileWrite, test::FaultOp::kWrite, 3},
      {"WriteFile(4)", kFileWrite, test::FaultOp::kWrite, 4},
      {"ReadFile(1)", kFileRead, test::FaultOp::kRead, 0},
      {"ReadFile(2)", kFileRead, test::FaultOp::kRead, 1},
      {"CreateFile(2)", kFileOpen, test::FaultOp::kOpenWrite, 1},
      {"ReplaceFile(1)", kFileWrite, test::FaultOp::kReplace, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
    // Armed after the read, so that the delay counts only what the write itself does.
    env_.FailAfter(c.op, c.delay, platform::IoError::kOther);
    EXPECT_EQ(MVRA_OptionDataWrite(path_.c_str()), c.rc) << c.step;
    env_.ClearFaults();
    EXPECT_EQ(LastLog(), std::string("MVRA_OptionDataWrite,") + c.step + ",rc=" +
                             std::to_string(c.rc) + ",pszDataPath=" + path_ + ",NULL");
    // Even when the last replace fails, the path still holds the old record, because everything up
    // to then went to other names.
    EXPECT_EQ(ReadBytes(path_), original_) << c.step;
  }
  // Lets 0 to 3 allocations through and then fails one, so each of the first four that a write
  // makes is shown to end in kNoMemory with nothing held.
  for (int delay = 0; delay < 4; ++delay) {
    ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
    FailAllocations(delay, 1);
    EXPECT_EQ(MVRA_OptionDataWrite(path_.c_str()), kNoMemory) << delay;
    FailAllocations(0, 0);
    EXPECT_FALSE(State().option.held);
  }
}

// A data part larger than the file, or a held part whose basic-info block
// lies outside it, is refused before anything is allocated or written.
// Files laid out with room before the data part or before the option
// part are read through their header's offsets; a write lays them out
// afresh and its header says where everything now is.
TEST_F(OptionDataTest, WriteOfAnotherLayoutGivesAHeaderThatFitsTheNewFile) {
  // Number of filler bytes put in front of each part. With 64 and 16, the data part starts at 48 +
  // 64 = 112 and the option part at 112 + s + 16.
  struct Case {
    std::size_t before_data;
    std::size_t before_option;
  };
  const std::uint32_t s = Be(original_, kHdrDataSize);
  for (const Case c : {Case{16, 0}, Case{0, 32}, Case{64, 16}}) {
    SCOPED_TRACE(testing::Message() << c.before_data << "/" << c.before_option);
    // The two fillers have different byte values, neither of them the 0x33 of the speed data, so a
    // part read from the wrong offset would show up in the comparisons.
    std::string bytes = original_.substr(0, 48) + std::string(c.before_data, '\xEE') +
                        original_.substr(48, s) + std::string(c.before_option, '\xDD') +
                        original_.substr(48 + s);
    // Only the two offsets in the header are changed. The sections are still found after this, so
    // nothing inside the data part depends on where that part starts.
    StoreBe32(reinterpret_cast<std::uint8_t*>(bytes.data()) + kHdrDataOffset,
              static_cast<std::uint32_t>(48 + c.before_data));
    StoreBe32(reinterpret_cast<std::uint8_t*>(bytes.data()) + kHdrOptionOffset,
              static_cast<std::uint32_t>(48 + c.before_data + s + c.before_option));
    const std::string odd = dir_.Path("odd.bin");
    WriteBytes(odd, bytes);
    RecordFileView view;
    const Bytes image(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    // Confirms that the odd layout is itself a valid record; otherwise a failure further down
    // could be the test's own fault.
    ASSERT_EQ(ParseRecordFile(image, &view), kOk);
    ASSERT_EQ(view.section[kSectionSpeed].size(), speed_.size());

    ASSERT_EQ(MVRA_OptionDataRead(odd.c_str()), kOk);
    OptData_BasicInfo changed = info_;
    std::strcpy(changed.szEtcTollName2, "Bay");
    ASSERT_EQ(MVRA_SetOpt_BasicInfo(&changed), kOk);
    ASSERT_EQ(MVRA_OptionDataWrite(odd.c_str()), kOk);

    const std::string now = ReadBytes(odd);
    EXPECT_EQ(Be(now, kHdrDataOffset), 48u);
    EXPECT_EQ(Be(now, kHdrDataSize), s);
    // The option part follows the data part directly again, so the fillers are gone and the file
    // is exactly 48 + s + 372 bytes long.
    EXPECT_EQ(Be(now, kHdrOptionOffset), 48 + s);
    EXPECT_EQ(Be(now, kHdrOptionSize), 372u);
    EXPECT_EQ(now.size(), 48 + s + 372u);
    EXPECT_EQ(now.substr(48, s), original_.substr(48, s));
    const Bytes rewritten(reinterpret_cast<const std::uint8_t*>(now.data()), now.size());
    ASSERT_EQ(ParseRecordFile(rewritten, &view), kOk);
    EXPECT_EQ(std::vector<std::uint8_t>(view.section[kSectionSpeed].begin(),
                                        view.section[kSectionSpeed].end()),
              speed_);
    EXPECT_EQ(std::vector<std::uint8_t>(view.section[kSectionMgmt].begin(),
                                        view.section[kSectionMgmt].end()),
              mgmt_);
    // What the file now holds reads back from the file itself.
    ASSERT_EQ(MVRA_OptionDataRead(odd.c_str()), kOk);
    OptData_BasicInfo got{};
    ASSERT_EQ(MVRA_GetOpt_BasicInfo(&got), kOk);
    EXPECT_EQ(std::memcmp(&got, &changed, sizeof got), 0);
    // The backup is a plain copy of the old file, with its fillers and old offsets, not a newly
    // laid out one.
    EXPECT_EQ(ReadBytes(odd + ".bak"), bytes);
  }
}

TEST_F(OptionDataTest, DamagedFilesAndHeldPartsAreRefused) {
  std::string bytes = original_;
  // The length is given because the last byte is a NUL, which would otherwise end the string after
  // three. Read as big-endian, the size is 0x7FFFFF00, about 2 GB, far beyond the end of the file.
  bytes.replace(kHdrDataSize, 4, std::string("\x7F\xFF\xFF\x00", 4));
  const std::string hostile = dir_.Path("hostile.bin");
  WriteBytes(hostile, bytes);
  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  EXPECT_EQ(MVRA_OptionDataWrite(hostile.c_str()), kFileRead);
  EXPECT_EQ(LastLog(), "MVRA_OptionDataWrite,ReadFile(2),rc=3003,pszDataPath=" + hostile + ",NULL");
  EXPECT_EQ(ReadBytes(hostile), bytes);
  // The data part is read before the backup is made, so a refusal at that point leaves no new file
  // behind.
  EXPECT_FALSE(dir_.Exists("hostile.bin.bak"));

  ASSERT_EQ(MVRA_OptionDataRead(path_.c_str()), kOk);
  // Damages the held copy, not the file: a block of 1000 bytes cannot fit in the 384 held. The
  // write has to check this size before it copies the block.
  StoreBe32(State().option.held.data() + kOptBasicInfoSize, 1000);
  EXPECT_EQ(MVRA_OptionDataWrite(path_.c_str()), kNoBasicInfo);
  EXPECT_EQ(LastLog(), "MVRA_OptionDataWrite,MVRA_OptionDataWrite(2),rc=3600,pszDataPath=" +
                           path_ + ",NULL");
  EXPECT_EQ(ReadBytes(path_), original_);
}

}  // namespace
}  // namespace mvra
