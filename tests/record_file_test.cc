// The record file container: layout, the three kinds of file, the
// whole-or-nothing writer and the checks of the reader.
#include "record/record_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "record/basic_info.h"
#include "support/record_fixture.h"

namespace mvra {
namespace {

using test::Concat;
using test::EventRecord;
using test::MgmtBlock;
using test::SampleInfo;

// Builds record files from small made-up sections and checks them byte by byte, then damages files
// and breaks writes to see what the library reports. The first tests stay in memory: an image from
// BuildRecordFile is compared at literal offsets, where Be picks out a big-endian word, and then
// goes through ParseRecordFile. The tests on RecordFileWriteTest write files in the fixture's
// folder, and the last one arms faults in its env_. Be does not check bounds, so the image size is
// asserted before it is used.
std::uint32_t Be(const std::string& s, std::size_t at) {
  return LoadBe32(reinterpret_cast<const std::uint8_t*>(s.data()) + at);
}

// Section offsets count from the data part, which begins at byte 48 of the file with an 80-byte
// table, so the first section is at 80. Each section is padded to 16 bytes, and an empty one has
// offset 0 and moves nothing.
TEST(RecordFileLayout, SectionsStartOnSixteenByteBoundaries) {
  struct Case {
    const char* what;
    std::uint32_t sizes[kSectionCount];
    bool option;
    std::uint32_t offsets[kSectionCount];
    std::uint32_t data_size;
    std::uint32_t option_offset;
  };
  // First case traced: 8192 bytes from 80 end at 8272, where speed starts; its 100 bytes take 112,
  // engine follows at 8384, its 40 take 48, events follow at 8432 and their 48 end the data part
  // at 8480. The option part is then at 48 + 8480 = 8528 of the file.
  const Case cases[] = {
      {"speed of 100 pads to 112", {8192, 100, 40, 48, 0}, true,
       {80, 8272, 8272 + 112, 8272 + 112 + 48, 0}, 8272 + 112 + 48 + 48, 48 + 8272 + 208},
      {"absent engine takes no room", {8192, 16, 0, 48, 0}, true, {80, 8272, 0, 8288, 0},
       8336, 48 + 8336},
      {"24-hour day entry only", {8192, 0, 0, 0, 33}, true, {80, 0, 0, 0, 8272}, 8272 + 48,
       48 + 8320},
      {"companion has no option part", {8192, 1, 1, 1, 1}, false,
       {80, 8272, 8288, 8304, 8320}, 8336, 0},
  };
  for (const Case& c : cases) {
    RecordFileLayout layout;
    ASSERT_TRUE(MakeRecordFileLayout(c.sizes, c.option, &layout)) << c.what;
    for (int i = 0; i < kSectionCount; ++i) {
      EXPECT_EQ(layout.offset[i], c.offsets[i]) << c.what << " section " << i;
    }
    EXPECT_EQ(layout.data_size, c.data_size) << c.what;
    EXPECT_EQ(layout.option_offset, c.option_offset) << c.what;
    EXPECT_EQ(layout.option_size, c.option ? 384u : 0u) << c.what;
    EXPECT_EQ(layout.file_size, 48u + c.data_size + (c.option ? 384u : 0u)) << c.what;
  }
}

// Each size fits 32 bits, but 0xFFFFFF00 + 0x100 is 2^32, so a 32-bit sum would wrap to 8272 and
// look like a small valid file.
TEST(RecordFileLayout, RefusesFilesBeyondThirtyTwoBitOffsets) {
  const std::uint32_t sizes[kSectionCount] = {8192, 0xFFFFFF00u, 0x100, 0, 0};
  RecordFileLayout layout;
  EXPECT_FALSE(MakeRecordFileLayout(sizes, true, &layout));
}

TEST(RecordFileImage, OperationFileCarriesHeaderTableSectionsAndOptionPart) {
  const auto mgmt = MgmtBlock(0x11223344);
  const std::vector<std::uint8_t> speed(100, 0xA5), engine(20, 0xE7);
  const auto events = Concat({EventRecord(0x10, 5, 6), EventRecord(0xFF, 0, 0)});
  const OptData_BasicInfo info = SampleInfo();
  ByteBuffer image;
  ASSERT_EQ(BuildRecordFile(test::OperationFile(mgmt, speed, engine, events, &info), &image), kOk);
  const std::string f(reinterpret_cast<const char*>(image.data()), image.size());

  ASSERT_EQ(f.size(), 48u + 8272 + 112 + 32 + 32 + 384);
  EXPECT_EQ(f.substr(0, 8), "MVR-A   ");
  EXPECT_EQ(Be(f, 8) | Be(f, 12) | Be(f, 28) | Be(f, 44), 0u);
  EXPECT_EQ(Be(f, 16), 48u);
  const std::uint32_t s = 8272 + 112 + 32 + 32;
  EXPECT_EQ(Be(f, 20), s);
  // The same stamp is expected at three places: here, at byte 40 and in the option part at its
  // byte 8.
  EXPECT_EQ(Be(f, 24), 0x6A1B2C3Du);
  EXPECT_EQ(Be(f, 32), 48 + s);
  EXPECT_EQ(Be(f, 36), 384u);
  EXPECT_EQ(Be(f, 40), 0x6A1B2C3Du);

  // Entry 0 carries the block's own stamp; entries 1 and 2 the raw words.
  EXPECT_EQ(Be(f, 48 + 0), 80u);
  EXPECT_EQ(Be(f, 48 + 4), 8192u);
  EXPECT_EQ(Be(f, 48 + 8), 0x11223344u);
  EXPECT_EQ(Be(f, 64 + 0), 8272u);
  // Entry i starts at 48 + 16 * i and holds the size without padding; the 12 padding bytes show
  // only in the next offset, 8272 + 112.
  EXPECT_EQ(Be(f, 64 + 4), 100u);
  EXPECT_EQ(Be(f, 64 + 8), 0x01020304u);
  EXPECT_EQ(Be(f, 80 + 0), 8272u + 112);
  EXPECT_EQ(Be(f, 80 + 8), 0x05060708u);
  EXPECT_EQ(Be(f, 96 + 0), 8272u + 112 + 32);
  EXPECT_EQ(f[96 + 12], 0);                                      // event flag 0
  EXPECT_EQ(f.substr(112, 16), std::string(16, '\0'));           // no 24-hour entry
  EXPECT_EQ(f.substr(128, 8192), std::string(mgmt.begin(), mgmt.end()));
  EXPECT_EQ(f.substr(48 + 8272, 100), std::string(100, '\xA5'));
  EXPECT_EQ(f.substr(48 + 8372, 12), std::string(12, '\0'));     // padding

  const std::size_t o = 48 + s;
  // The option part says where its basic info lies: 356 bytes from its byte 16, which ends at 372
  // and leaves 12 zero bytes up to 384.
  EXPECT_EQ(Be(f, o + 0), 16u);
  EXPECT_EQ(Be(f, o + 4), 356u);
  EXPECT_EQ(Be(f, o + 8), 0x6A1B2C3Du);
  EXPECT_EQ(f[o + 12], 1);
  EXPECT_EQ(Be(f, o + 16 + 4), 12345678u);                       // lDriverCode big-endian
  EXPECT_EQ(f.substr(o + 16 + 8, 10), "Driver One");
  EXPECT_EQ(Be(f, o + 16 + 160), 1u);                            // lMaxSpdTime05sec
  EXPECT_EQ(f.substr(o + 372), std::string(12, '\0'));

  RecordFileView view;
  ASSERT_EQ(ParseRecordFile(image.span(), &view), kOk);
  EXPECT_EQ(view.section[kSectionSpeed].size(), 100u);
  EXPECT_EQ(view.section[kSectionEvents].size(), 32u);
  EXPECT_TRUE(view.section[kSection24H].empty());
  OptData_BasicInfo back{};
  BasicInfoFromFile(view.basic_info, &back);
  // back starts out zeroed, so a field that BasicInfoFromFile left out fails here if the sample
  // gives it another value.
  EXPECT_EQ(std::memcmp(&back, &info, sizeof info), 0);
}

// Every kind is offered all five sections, so what is absent from the file was left out by the
// kind and not for want of data. The fills 1 to 4 tell the four small sections apart by their
// first byte.
TEST(RecordFileImage, EachKindCarriesItsSections) {
  const auto mgmt = MgmtBlock(7);
  const std::vector<std::uint8_t> a(20, 1), b(30, 2), c(40, 3), d(50, 4);
  struct Case {
    RecordFileKind kind;
    bool present[kSectionCount];
    std::uint8_t event_flag;
    bool option;
    std::uint8_t rec_kind;
  };
  const Case cases[] = {
      {RecordFileKind::kOperation, {true, true, true, true, false}, 0, true, 1},
      {RecordFileKind::kDay24, {true, false, false, false, true}, 0, true, 0},
      {RecordFileKind::kCompanion, {true, true, true, true, true}, 1, false, 0},
  };
  for (const Case& k : cases) {
    RecordFileContents contents;
    contents.kind = k.kind;
    contents.read_time = 99;
    const std::vector<std::uint8_t>* src[] = {&mgmt, &a, &b, &c, &d};
    for (int i = 0; i < kSectionCount; ++i) contents.section[i] = *src[i];
    ByteBuffer image;
    ASSERT_EQ(BuildRecordFile(contents, &image), kOk);
    RecordFileView view;
    ASSERT_EQ(ParseRecordFile(image.span(), &view), kOk);
    const int kind = static_cast<int>(k.kind);
    for (int i = 0; i < kSectionCount; ++i) {
      EXPECT_EQ(!view.section[i].empty(), k.present[i]) << kind << " section " << i;
      if (k.present[i]) {
        EXPECT_EQ(view.section[i][0], (*src[i])[0]) << kind << " section " << i;
      }
    }
    EXPECT_EQ(view.entry[kSectionEvents].flag, k.present[3] ? k.event_flag : 0) << kind;
    EXPECT_EQ(!view.option_part.empty(), k.option) << kind;
    EXPECT_EQ(view.header.read_time2, k.option ? 99u : 0u) << kind;
    if (k.option) {
      EXPECT_EQ(view.option_part[kOptRecKind], k.rec_kind) << kind;
      // No basic info is given to contents here, yet its 356 bytes must be there.
      EXPECT_EQ(view.basic_info.size(), 356u) << kind;
    } else {
      EXPECT_EQ(view.header.option_offset, 0u);
      EXPECT_EQ(image.size(), 48u + view.header.data_size) << "companion ends at its data part";
    }
  }
}

// Damaged or hostile files: every offset and size is checked against the
// bytes really there.
TEST(RecordFileParse, RejectsPartsLyingOutsideTheFile) {
  const auto mgmt = MgmtBlock(7);
  const std::vector<std::uint8_t> speed(64, 9);
  const OptData_BasicInfo info = SampleInfo();
  ByteBuffer good;
  ASSERT_EQ(BuildRecordFile(test::OperationFile(mgmt, speed, {}, {}, &info), &good), kOk);
  const std::size_t o = LoadBe32(good.data() + kHdrOptionOffset);

  struct Case {
    const char* what;
    std::size_t at;        // big-endian word to overwrite (or truncate length)
    std::uint32_t value;
    bool truncate;
  };
  // Several cases miss by one: 47 bytes of a 48-byte header, 79 of the 80-byte table, option size
  // 385 of 384, and basic info of 369 where 16 + 368 fills the part. In the 4 GiB case a 32-bit
  // sum 8272 + 0xFFFFFFFF would wrap to 8271 and look in range.
  const Case cases[] = {
      {"header cut short", 47, 0, true},
      {"section table cut short", 48 + 79, 0, true},
      {"data part offset past the end", kHdrDataOffset, 0x7FFFFFF0u, false},
      {"speed size of 4 GiB", 48 + 16 + 4, 0xFFFFFFFFu, false},
      {"speed offset past the end", 48 + 16, 0xFFFFFF00u, false},
      {"option part longer than the file", kHdrOptionSize, 385, false},
      {"option part offset past the end", kHdrOptionOffset, 0x10000000u, false},
      {"basic info past the option part", o + kOptBasicInfoSize, 369, false},
      {"last byte of the file missing", good.size() - 1, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad(good.data(), good.data() + good.size());
    if (c.truncate) {
      bad.resize(c.at);
    } else {
      StoreBe32(bad.data() + c.at, c.value);
    }
    RecordFileView view;
    EXPECT_EQ(ParseRecordFile(bad, &view), kFileRead) << c.what;
  }
  // The undamaged image parses, so the rejections come from the damage.
  RecordFileView view;
  EXPECT_EQ(ParseRecordFile(good.span(), &view), kOk);
}

// Keeps the section data as members, so it outlives the call that fills in the contents. Contents
// refills the shared speed_ each time: use a result before asking for one with another fill. The
// fill makes two files of equal length differ in their 5000 speed bytes.
class RecordFileWriteTest : public test::RecordTest {
 protected:
  RecordFileContents Contents(std::uint8_t fill) {
    speed_.assign(5000, fill);
    return test::OperationFile(mgmt_, speed_, {}, {}, &info_);
  }
  std::vector<std::uint8_t> mgmt_ = MgmtBlock(1);
  std::vector<std::uint8_t> speed_;
  OptData_BasicInfo info_ = SampleInfo();
};

TEST_F(RecordFileWriteTest, WrittenFileReadsBackAsBuilt) {
  const std::string path = dir_.Path("a.bin");
  ASSERT_EQ(WriteRecordFile(path, Contents(1), WriteMode::kCreateNew), kOk);
  ByteBuffer built;
  ASSERT_EQ(BuildRecordFile(Contents(1), &built), kOk);
  EXPECT_EQ(ReadBytes(path), std::string(reinterpret_cast<const char*>(built.data()),
                                         built.size()));
  ByteBuffer image;
  RecordFileView view;
  EXPECT_EQ(ReadRecordFile(path, &image, &view), kOk);
  EXPECT_EQ(view.section[kSectionSpeed].size(), 5000u);
  EXPECT_FALSE(dir_.Exists("a.bin.tmp"));
  // A missing file is kFileOpen, distinct from the kFileRead of a damaged one.
  EXPECT_EQ(ReadRecordFile(dir_.Path("missing.bin"), &image, &view), kFileOpen);
}

// Every reader of the container takes the same files for having no
// option part: the companion's offset 0, an older writer's no-offset
// marker, a size of 0.
TEST_F(RecordFileWriteTest, EveryReaderAgreesWhetherThereIsAnOptionPart) {
  RecordFileContents companion = Contents(1);
  companion.kind = RecordFileKind::kCompanion;
  const std::string org = WriteRecord("a.bin.org", companion);
  const std::string record = ReadBytes(WriteRecord("a.bin", Contents(1)));
  struct Case {
    const char* what;
    std::string bytes;
    bool has_option_part;
  };
  // The last two keep the 384 option bytes in the file and change one header word, so the header
  // alone must decide.
  const Case cases[] = {
      {"as imported", record, true},
      {"companion", ReadBytes(org), false},
      {"no-offset marker",
       std::string(record).replace(kHdrOptionOffset, 4, std::string(4, '\xFF')), false},
      {"size 0", std::string(record).replace(kHdrOptionSize, 4, std::string(4, '\0')), false},
  };
  const std::string path = dir_.Path("case.bin");
  for (const Case& c : cases) {
    WriteBytes(path, c.bytes);
    // Three readers look at the same bytes: the step-by-step RecordFileReader, ReadOptionPartOf
    // and ReadRecordFile. For a file without an option part the first two answer kNoOptionPart;
    // the last still succeeds with an empty option_part, since the record is whole without it.
    RecordFileReader reader;
    ASSERT_EQ(reader.Open(path, platform::Share::kRead), kOk);
    RecordFileHeader header;
    ASSERT_EQ(reader.ReadHeader(&header), kOk);
    EXPECT_EQ(header.has_option_part(), c.has_option_part) << c.what;
    ByteBuffer part;
    EXPECT_EQ(reader.ReadOptionPart(header, &part), c.has_option_part ? kOk : kNoOptionPart)
        << c.what;
    EXPECT_EQ(part.size(), c.has_option_part ? kImportedOptionSize : 0u) << c.what;
    reader.Close();

    OptionPartOf of;
    EXPECT_EQ(ReadOptionPartOf(path, &of), c.has_option_part ? kOk : kNoOptionPart) << c.what;
    ByteBuffer image;
    RecordFileView view;
    ASSERT_EQ(ReadRecordFile(path, &image, &view), kOk) << c.what;
    EXPECT_EQ(view.option_part.empty(), !c.has_option_part) << c.what;
  }
}

// Fill 2 differs from fill 1, so any write would show in the bytes. The last write shows that it
// was the mode that refused, for the same contents then replace the file.
TEST_F(RecordFileWriteTest, CreateNewRefusesAnExistingNameAndKeepsIt) {
  const std::string path = dir_.Path("a.bin");
  ASSERT_EQ(WriteRecordFile(path, Contents(1), WriteMode::kCreateNew), kOk);
  const std::string before = ReadBytes(path);
  EXPECT_EQ(WriteRecordFile(path, Contents(2), WriteMode::kCreateNew), kFileCreate);
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(WriteRecordFile(path, Contents(2), WriteMode::kReplace), kOk);
  EXPECT_NE(ReadBytes(path), before);
}

// A temporary file that a killed writer left is removed by the next write
// of the same name, whatever it holds (even a whole file); one that a
// running writer holds open is left to it, and the write fails.
TEST_F(RecordFileWriteTest, LeftOverTemporaryFileIsRemovedNeverUsed) {
  // Fill 7 is in the left-over file and 2 in the wanted one: had any of the old speed bytes been
  // used, the comparison would fail.
  ByteBuffer whole;
  ASSERT_EQ(BuildRecordFile(Contents(7), &whole), kOk);
  ByteBuffer wanted;
  ASSERT_EQ(BuildRecordFile(Contents(2), &wanted), kOk);
  const std::string torn(reinterpret_cast<const char*>(whole.data()), whole.size() / 2);
  const std::string complete(reinterpret_cast<const char*>(whole.data()), whole.size());
  for (const WriteMode mode : {WriteMode::kCreateNew, WriteMode::kReplace}) {
    for (const std::string& left : {torn, complete, std::string()}) {
      const std::string path = dir_.Path("a.bin");
      // kCreateNew would refuse the file that the round before wrote.
      std::remove(path.c_str());
      WriteBytes(path + ".tmp", left);
      ASSERT_EQ(WriteRecordFile(path, Contents(2), mode), kOk);
      EXPECT_EQ(ReadBytes(path),
                std::string(reinterpret_cast<const char*>(wanted.data()), wanted.size()));
      EXPECT_FALSE(dir_.Exists("a.bin.tmp"));
    }
  }

  const std::string path = dir_.Path("b.bin");
  std::unique_ptr<platform::File> running;
  // The open handle with Share::kNone plays the running writer; it must stay in running until the
  // attempt below is over.
  ASSERT_EQ(platform::GetEnv()->OpenFile(path + ".tmp", platform::Access::kWrite,
                                         platform::Share::kNone,
                                         platform::Disposition::kCreateNew, &running),
            platform::IoError::kOk);
  std::size_t put = 0;
  const std::uint8_t mark[] = {1, 2, 3};
  ASSERT_EQ(running->Write(mark, &put), platform::IoError::kOk);
  EXPECT_EQ(WriteRecordFile(path, Contents(2), WriteMode::kCreateNew), kFileCreate);
  EXPECT_FALSE(dir_.Exists("b.bin"));
  // Closed first, as the handle shares with nobody; the three marker bytes then show that the
  // refused write left the file alone.
  running.reset();
  EXPECT_EQ(ReadBytes(path + ".tmp"), "\x01\x02\x03");
}

// A failure anywhere leaves the path as it was: the old file, or nothing.
TEST_F(RecordFileWriteTest, FailedWriteLeavesThePathWholeAndNoTemporaryFile) {
  struct Case {
    const char* what;
    void (*inject)(test::FaultEnv&);
    Status rc;
  };
  // The byte counts pick the part being written: 8192 + 1000 lies past the 48 + 8272 = 8320 bytes
  // before the speed data, and 48 + 8272 + 5008 + 100 is 100 bytes into the option part, 5008
  // being 5000 padded to 16.
  const Case cases[] = {
      {"disk full at once", [](test::FaultEnv& e) { e.DiskFullAfter(0); }, kFileWrite},
      {"disk full in the speed data",
       [](test::FaultEnv& e) { e.DiskFullAfter(8192 + 1000); }, kFileWrite},
      {"disk full in the option part",
       [](test::FaultEnv& e) { e.DiskFullAfter(48 + 8272 + 5008 + 100); }, kFileWrite},
      {"flush fails", [](test::FaultEnv& e) { e.FailAfter(test::FaultOp::kSync, 0,
                                                           platform::IoError::kOther); },
       kFileWrite},
      {"cannot create", [](test::FaultEnv& e) { e.FailAfter(test::FaultOp::kOpenWrite, 0,
                                                             platform::IoError::kOther); },
       kFileCreate},
      {"cannot move into place",
       [](test::FaultEnv& e) { e.FailAfter(test::FaultOp::kReplace, 0,
                                           platform::IoError::kOther); },
       kFileCreate},
  };
  for (const Case& c : cases) {
    // Each fault meets both an empty path and an older file of fill 1, which must come through
    // unchanged.
    for (const bool existing : {false, true}) {
      const std::string path = dir_.Path("r.bin");
      std::remove(path.c_str());
      std::string before;
      if (existing) {
        ASSERT_EQ(WriteRecordFile(path, Contents(1), WriteMode::kReplace), kOk);
        before = ReadBytes(path);
      }
      c.inject(env_);
      EXPECT_EQ(WriteRecordFile(path, Contents(2), WriteMode::kReplace), c.rc) << c.what;
      // Cleared before the checks and before the next round's setup write, which has to succeed.
      env_.ClearFaults();
      EXPECT_EQ(dir_.Exists("r.bin"), existing) << c.what;
      if (existing) {
        EXPECT_EQ(ReadBytes(path), before) << c.what;
      }
      EXPECT_FALSE(dir_.Exists("r.bin.tmp")) << c.what;
    }
  }
}

}  // namespace
}  // namespace mvra
