// The record set of the application: which of several files holding one
// operation counts, and what is left out and why.
#include "app/session/record_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mvra.h"
#include "support/record_fixture.h"

namespace mvra {
namespace {

using app::OnePerOperation;
using app::RecordSet;

class RecordSetTest : public test::RecordTest {
 protected:
  struct Op {
    std::uint8_t kind = kRecKindOperation;
    std::int32_t driver = 11111111;
    std::int32_t car = 1001;
    std::uint32_t start = 0x6600A000;
  };

  // A record file as an import writes it, at `read_time`.
  std::string Imported(const std::string& name, const Op& op, std::uint32_t read_time) {
    OptData_BasicInfo info = test::SampleInfo();
    info.lReadTime = static_cast<std::int32_t>(read_time);
    info.lDriverCode = op.driver;
    info.lCarCode = op.car;
    info.lRecStartTime = static_cast<std::int32_t>(op.start);
    RecordFileContents c = test::OperationFile(mgmt_, {}, {}, {}, &info);
    c.kind = op.kind == kRecKindDay24 ? RecordFileKind::kDay24 : RecordFileKind::kOperation;
    c.read_time = read_time;
    return WriteRecord(name, c);
  }

  // Edits the basic info as `mvra basic-info --set` does, through the
  // library; `driver` replaces the driver code when not 0.
  void Edit(const std::string& path, std::int32_t driver = 0) {
    ASSERT_EQ(MVRA_OptionDataRead(path.c_str()), 0);
    OptData_BasicInfo info{};
    ASSERT_EQ(MVRA_GetOpt_BasicInfo(&info), 0);
    std::snprintf(info.szEtcTollName1, sizeof info.szEtcTollName1, "Bay");
    if (driver != 0) info.lDriverCode = driver;
    ASSERT_EQ(MVRA_SetOpt_BasicInfo(&info), 0);
    ASSERT_EQ(MVRA_OptionDataWrite(path.c_str()), 0);
  }

  std::vector<std::uint8_t> mgmt_ = test::MgmtBlock(0x01020304);
};

TEST_F(RecordSetTest, OfTwoFilesOfOneOperationTheEditedOneCounts) {
  const Op op;
  const std::string first = Imported("11111111_00001001_001.bin", op, 1000);
  Edit(first);
  const std::string again = Imported("11111111_00001001_002.bin", op, 2000);
  // Which is named first does not matter.
  for (const std::vector<std::string>& files : {std::vector<std::string>{first, again},
                                                std::vector<std::string>{again, first}}) {
    const RecordSet set = OnePerOperation(files);
    EXPECT_EQ(set.files, std::vector<std::string>{first});
    ASSERT_EQ(set.left_out.duplicates.size(), 1u);
    EXPECT_EQ(set.left_out.duplicates[0].set_aside, again);
    EXPECT_EQ(set.left_out.duplicates[0].counted, first);
    EXPECT_TRUE(set.left_out.duplicates[0].counted_edited);
    // The catalog's way, with the start times known.
    const std::vector<std::uint32_t> starts = {op.start, op.start};
    const RecordSet hinted = OnePerOperation(files, starts);
    EXPECT_EQ(hinted.files, std::vector<std::string>{first});
    EXPECT_EQ(hinted.left_out.duplicates.size(), 1u);
  }
  // A driver code corrected by hand keeps the file the copy of the
  // operation its name says.
  const std::string corrected = Imported("22222222_00001001_001.bin", {.driver = 22222222}, 1000);
  Edit(corrected, 33333333);
  const std::string reimported = Imported("22222222_00001001_002.bin", {.driver = 22222222}, 2000);
  const RecordSet set = OnePerOperation(std::vector<std::string>{corrected, reimported});
  EXPECT_EQ(set.files, std::vector<std::string>{corrected});
}

TEST_F(RecordSetTest, OnlyTheSameKindDriverCarAndStartAreOneOperation) {
  const Op op;
  struct Case {
    const char* what;
    Op other;
    bool one;
  } cases[] = {
      {"the same", op, true},
      {"another start", {.start = op.start + 1}, false},
      {"another car", {.car = 1002}, false},
      {"another driver", {.driver = 11111112}, false},
      {"a day of 24-hour data", {.kind = kRecKindDay24}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string a = Imported("a.bin", op, 1000);
    const std::string b = Imported("b.bin", c.other, 2000);
    const RecordSet set = OnePerOperation(std::vector<std::string>{a, b});
    // Of two copies as imported, the later import counts.
    const std::vector<std::string> counted =
        c.one ? std::vector<std::string>{b} : std::vector<std::string>{a, b};
    EXPECT_EQ(set.files, counted);
    EXPECT_EQ(set.left_out.duplicates.size(), c.one ? 1u : 0u);
    EXPECT_FALSE(c.one && set.left_out.duplicates[0].counted_edited);
  }
}

TEST_F(RecordSetTest, AFileGoneBeforeItIsReadIsLeftOutAndNoted) {
  const std::string kept = Imported("a.bin", {}, 1000);
  const std::string gone = Imported("b.bin", {.start = 7}, 1000);
  const std::string junk = dir_.Path("c.bin");
  WriteBytes(junk, "not a record");
  std::filesystem::remove(gone);
  const RecordSet set = OnePerOperation(std::vector<std::string>{kept, gone, junk});
  // What holds no operation stays, for the command's read to report.
  EXPECT_EQ(set.files, (std::vector<std::string>{kept, junk}));
  EXPECT_EQ(set.left_out.vanished, std::vector<std::string>{gone});

  // A file the library then fails on: gone is a note, there is a failure.
  app::LeftOut left_out;
  EXPECT_FALSE(app::NoteNotRead(gone, MVRA_E_FILE_OPEN, "open", &left_out));
  EXPECT_TRUE(app::NoteNotRead(junk, MVRA_E_FILE_READ, "read", &left_out));
  EXPECT_EQ(left_out.vanished, std::vector<std::string>{gone});
  ASSERT_EQ(left_out.unreadable.size(), 1u);
  EXPECT_EQ(left_out.unreadable[0].file, junk);
  EXPECT_EQ(left_out.unreadable[0].status, MVRA_E_FILE_READ);
}

}  // namespace
}  // namespace mvra
