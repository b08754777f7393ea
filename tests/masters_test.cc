// Crew and car master look-ups: the byte-level line and field rules, the
// master path from the settings file, the failures and their log lines.
#include "option/masters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory.h"
#include "base/path.h"
#include "exports/state.h"
#include "mvra.h"
#include "support/log_capture.h"
#include "support/query_env.h"

namespace mvra {
namespace {

using test::QueryEnv;

// The settings file the look-ups are handed, as an export hands it: the
// one named at open, none while the library is closed.
const char* OpenIni() { return LibraryOpen() ? State().frame.gszIniFile : nullptr; }

// The cast is needed because std::string stores char while Bytes is built here from uint8_t.
// Pointer and length come from the string itself, so bytes above 7F and an empty file go through
// as they are. With a temporary string as argument, use the result within the same expression.
Bytes AsBytes(const std::string& s) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// One row of the crew line table. The last three members are compared when rc is kOk; rows that
// expect a failure fill them with "" and 0.
struct CrewCase {
  const char* name;
  std::string file;
  // Both the code searched for and the value expected in lCrewCode after a match.
  std::int32_t code;
  Status rc;
  const char* crew_name;
  const char* post;
  std::int32_t field6;
};

// Fields count from one: code, name, third field, post, fifth, sixth. In "3,A\rB,C" the lone
// carriage return ends A, so B is the third field and C the post. Text without digits, such as the
// title "Code", reads as code 0, whereas 99999999999 is not taken for 0 and matches nothing.
TEST(MasterLines, CrewLineAndFieldRules) {
  // Both texts are longer than the record fields they go to, so the last-but-one row shows the
  // cut: 30 letters N come back as 16. The 77 behind them shows that cutting a field does not
  // disturb the reading of the ones after it.
  const std::string long_name(30, 'N');
  const std::string long_post(40, 'P');
  const CrewCase cases[] = {
      // LF-only line ends end the last field as CR LF ones do.
      {"lf_only_six_fields", "1,Taro,kana,Chief,x,6\n", 1, kOk, "Taro", "Chief", 6},
      {"crlf_six_fields", "1,Taro,kana,Chief,x,6\r\n", 1, kOk, "Taro", "Chief", 6},
      {"lf_only_code_alone_matches", "1234\n", 1234, kOk, "", "", 0},
      {"lf_only_name_is_the_last_field", "7,Jiro\n8,Saburo\n", 8, kOk, "Saburo", "", 0},
      {"lf_only_trailing_comma_ends_an_empty_field", "7,A,k,\n", 7, kOk, "A", "", 0},
      {"lf_only_code_0_finds_empty_line", "\n1,A\n", 0, kOk, "", "", 0},
      {"lf_only_last_line_without_line_feed_ignored", "1,A\n2,B", 2, kCrewNotFound, "", "", 0},
      {"mixed_line_ends", "1,A,b,P1\r\n2,B,c,P2\n", 2, kOk, "B", "P2", 0},
      // Names holding characters whose second byte is '\' (so, hyou, nou)
      // and half-width katakana come out byte for byte.
      {"double_byte_names", "3,\x83\x5C\x95\x5C,k,\x94\x5C\xB1\xB2\n", 3, kOk,
       "\x83\x5C\x95\x5C", "\x94\x5C\xB1\xB2", 0},
      {"crlf_missing_fields_are_empty", "1234,Hanako\r\n", 1234, kOk, "Hanako", "", 0},
      {"code_0_finds_title_line", "Code,Name,Kana,Post\r\n1,A\r\n", 0, kOk, "Name", "Post", 0},
      {"code_0_finds_empty_line", "\r\n1,A\r\n", 0, kOk, "", "", 0},
      {"first_duplicate_wins", "5,First\r\n5,Second\r\n", 5, kOk, "First", "", 0},
      {"last_line_without_line_feed_ignored", "1,A\r\n2,B\r", 2, kCrewNotFound, "", "", 0},
      {"empty_file", "", 0, kCrewNotFound, "", "", 0},
      // The byte after a line feed is no line end: an empty LF line glues
      // onto the next, whose code still converts past the white space.
      {"line_feed_after_line_feed", "\n\n7,X\r\n", 7, kOk, "X", "", 0},
      {"spaces_sign_and_trailing_text", " +42abc,Name \r\n", 42, kOk, "Name ", "", 0},
      {"negative_code", "-5,Neg\r\n", -5, kOk, "Neg", "", 0},
      {"quotes_are_ordinary_characters", "\"1\",Q\r\n", 1, kCrewNotFound, "", "", 0},
      {"carriage_return_inside_ends_a_field", "3,A\rB,C\r\n", 3, kOk, "A", "C", 0},
      {"number_past_32_bits_matches_nothing", "99999999999,Big\r\n", 0, kCrewNotFound, "", "",
       0},
      {"over_long_fields_are_cut", "9," + long_name + ",k," + long_post + ",x,77\r\n", 9, kOk,
       "NNNNNNNNNNNNNNNN", "PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP", 77},
      {"field6_past_32_bits_is_0", "8,A,b,c,d,4294967296\r\n", 8, kOk, "A", "c", 0},
  };
  for (const CrewCase& c : cases) {
    SCOPED_TRACE(c.name);
    CrewMasterRec rec;
    // The fill serves both outcomes. On failure it shows whether the record was touched, and on
    // success a byte the look-up left unwritten would still be AB and fail the zero check at the
    // end of the loop.
    std::memset(&rec, 0xAB, sizeof rec);
    const CrewMasterRec before = rec;
    // ASSERT, not EXPECT: after an unexpected failure the record would still hold the AB fill,
    // with no terminating zero for the string comparisons below. A mismatch therefore ends the
    // whole test, and later rows do not run.
    ASSERT_EQ(FindCrewLine(AsBytes(c.file), c.code, &rec), c.rc);
    if (c.rc != kOk) {
      EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0) << "record touched on failure";
      continue;
    }
    // The record carries the converted number, not the text of the line: " +42abc" gives 42.
    EXPECT_EQ(rec.lCrewCode, c.code);
    EXPECT_STREQ(rec.szCrewName, c.crew_name);
    EXPECT_STREQ(rec.szCrewPostName, c.post);
    EXPECT_EQ(rec.lCrewField6, c.field6);
    // Every byte after the text is zero, up to the field's end.
    for (std::size_t k = std::strlen(rec.szCrewName); k < sizeof rec.szCrewName; ++k) {
      EXPECT_EQ(rec.szCrewName[k], 0);
    }
  }
}

// One record is reused for all the calls, so each result also shows that nothing of the previous
// name remains.
TEST(MasterLines, CarNameIsCutTo35AndNeverSplitsADoubleByteCharacter) {
  CarMasterRec rec{};
  ASSERT_EQ(FindCarLine(AsBytes("12345678,Truck 7\r\n"), 12345678, &rec), kOk);
  EXPECT_EQ(rec.lCarNumber, 12345678);
  EXPECT_STREQ(rec.szCarName, "Truck 7");

  // With XYZ the field is 38 bytes long, and the last three are dropped.
  const std::string name35(35, 'c');
  ASSERT_EQ(FindCarLine(AsBytes("1," + name35 + "XYZ\r\n"), 1, &rec), kOk);
  EXPECT_EQ(std::string(rec.szCarName), name35);
  // 34 single bytes, then a double-byte character that would straddle the
  // 35th byte: it is left out whole.
  ASSERT_EQ(FindCarLine(AsBytes("1," + std::string(34, 'c') + "\x8E\xD4\r\n"), 1, &rec), kOk);
  // 34 single bytes and a two-byte character make 36, one over the limit. The call before left a
  // 35-byte name in this record, so a stale 35th byte would make the text one letter too long.
  EXPECT_EQ(std::string(rec.szCarName), std::string(34, 'c'));

  EXPECT_EQ(FindCarLine(AsBytes("1,A\r\n"), 2, &rec), kCarNotFound);
}

// Every code of a master with the name a look-up of it gives: what the
// application shows as a code's current name must be what an import
// would write.
TEST(MasterLines, EveryCodeHasTheNameItsLookUpGives) {
  const std::string crew =
      "1,First\r\n1,Second\r\n 2,Two,,Post\n3\r\nx,NoCode\r\n4," + std::string(20, 'n') +
      "\r\n5,Unended";
  const auto names = CrewNames(AsBytes(crew));
  for (const std::int32_t code : {1, 2, 3, 4}) {
    CrewMasterRec rec{};
    ASSERT_EQ(FindCrewLine(AsBytes(crew), code, &rec), kOk) << code;
    ASSERT_EQ(names.count(code), 1u) << code;
    EXPECT_EQ(names.at(code), std::string(rec.szCrewName)) << code;
  }
  EXPECT_EQ(names.at(1), "First");
  EXPECT_EQ(names.at(4), std::string(16, 'n'));
  EXPECT_EQ(names.count(5), 0u) << "a last line without its line end is no line";
  EXPECT_EQ(names.at(0), "NoCode");  // a field 1 without digits converts to 0
  const auto cars = CarNames(AsBytes("4321,Truck 1\r\n4321,Other\r\n"));
  EXPECT_EQ(cars.at(4321), "Truck 1");
}

// The look-ups through the settings file, the file system and the log.
class MasterLookup : public ::testing::Test {
 protected:
  // Puts the library into the open state by hand, without MVRA_Open: OpenIni reads the flag and
  // the settings name set here. FailuresLeaveTheRecordAndLogTheirStep calls this again before each
  // look-up, so whatever its rows change must be put back here, apart from the allocation fault,
  // which the test switches off itself.
  void SetUp() override {
    platform::SetEnv(&env_);
    // No cut and a known size are the normal state; the short_read and size_unknown rows change
    // these two.
    env_.read_cut = SIZE_MAX;
    env_.fail_size = false;
    State().frame.glOpen = 1;
    CopyField(State().frame.gszIniFile, "set.ini");
    QueryEnv::RouteLog();
    // Keep this value at two characters or more: a one-character folder counts as a missing
    // setting.
    Set("PathName", "FilePath", "MD");
    Set("FileName", "CrewMasterFile", "crew.csv");
    Set("FileName", "CarMasterFile", "car.csv");
    // The key must equal the path the library opens on this platform, so the backslash is
    // converted here just as it is in the expected paths further down.
    env_.files[NativeSeparators("MD\\crew.csv")] = "5,Taro,kana,Chief,x,6\r\n";
    env_.files[NativeSeparators("MD\\car.csv")] = "42,Truck\r\n";
  }
  // Runs even when an ASSERT has left the test early. The allocation fault, the environment
  // pointer and State() all outlive the fixture, so anything left set would reach the next test in
  // the same process, and the pointer would refer to a destroyed env_.
  void TearDown() override {
    FailAllocations(0, 0);
    platform::SetEnv(nullptr);
    State().frame.glOpen = 0;
    CopyField(State().frame.gszIniFile, "");
    CopyField(State().frame.settings.szFilePath, "");
    CopyField(State().frame.gszLogFile, "");
  }
  // The file part of the key has to match the name SetUp puts in gszIniFile, or the look-ups will
  // not find the value. An existing value is replaced.
  void Set(const char* section, const char* key, const std::string& value) {
    env_.profile[{"set.ini", section, key}] = value;
  }
  // Removes the key altogether, which is a different case from setting it to an empty value.
  void Unset(const char* section, const char* key) { env_.profile.erase({"set.ini", section, key}); }

  QueryEnv env_;
};

// The last check matters as much as the values: a successful look-up writes no log line.
TEST_F(MasterLookup, FindsByCodeThroughTheSettings) {
  CrewMasterRec crew{};
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  EXPECT_STREQ(crew.szCrewName, "Taro");
  EXPECT_STREQ(crew.szCrewField3, "kana");
  EXPECT_EQ(crew.lCrewField6, 6);
  CarMasterRec car{};
  ASSERT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kOk);
  EXPECT_STREQ(car.szCarName, "Truck");
  EXPECT_TRUE(env_.LogLines().empty());
}

// Two separate proofs. First the setting names another file, which shows that the settings are not
// kept from the call before; then the same file gets new content under unchanged settings, which
// shows the same for the file's bytes.
TEST_F(MasterLookup, ReadsSettingsAndFileAfreshAtEveryCall) {
  CrewMasterRec crew{};
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  env_.files[NativeSeparators("MD\\other.csv")] = "5,Jiro\r\n";
  Set("FileName", "CrewMasterFile", "other.csv");
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  EXPECT_STREQ(crew.szCrewName, "Jiro");
  env_.files[NativeSeparators("MD\\other.csv")] = "5,Saburo\r\n";
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  EXPECT_STREQ(crew.szCrewName, "Saburo");
}

// A row with an empty variable sets nothing in the environment, which differs from a named
// variable whose value is empty.
struct PathCase {
  const char* name;
  std::string folder;  // FilePath value; empty: key absent
  const char* variable;
  std::string value;
  std::string expected_path;  // empty: the look-up fails with 4100
};

TEST_F(MasterLookup, MasterFolderFromTheSettings) {
  const PathCase cases[] = {
      {"plain_folder", "C:\\m", "", "", "C:\\m\\crew.csv"},
      {"leading_variable", "%MASTERS%\\sub", "MASTERS", "D:\\u", "D:\\u\\sub\\crew.csv"},
      {"percent_elsewhere_stays", "a%MASTERS%", "MASTERS", "D:\\u", "a%MASTERS%\\crew.csv"},
      {"only_the_first_reference", "%A%%A%", "A", "x", "x%A%\\crew.csv"},
      {"undefined_variable_stays_as_written", "%NOPE%\\m", "", "", "%NOPE%\\m\\crew.csv"},
      {"empty_variable_stays_as_written", "%E%\\m", "E", "", "%E%\\m\\crew.csv"},
      {"no_closing_percent_stays", "%abc", "abc", "v", "%abc\\crew.csv"},
      {"one_character_value_is_missing", "x", "", "", ""},
      // No FilePath: the default folder, as the loaded settings have it.
      {"absent_key_is_the_default_folder", "", "appdata", "D:\\u",
       "D:\\u\\VelmoraData\\crew.csv"},
      {"folder_of_259_is_taken", std::string(259, 'f'), "", "",
       std::string(259, 'f') + "\\crew.csv"},
      // A value that fills the 260 bytes of its field may have been cut.
      {"folder_of_260_is_refused", std::string(260, 'f'), "", "", ""},
      {"folder_over_260_is_refused", std::string(1024, 'f'), "", "", ""},
      {"expansion_past_the_field_is_refused", "%LONG%\\sub", "LONG", std::string(258, 'v'), ""},
      // A variable's value of 260 bytes or more is not expanded at all.
      {"over_long_variable_stays_as_written", "%LONG%\\sub", "LONG", std::string(1020, 'v'),
       "%LONG%\\sub\\crew.csv"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    env_.files.clear();
    env_.environment.clear();
    if (c.folder.empty()) {
      Unset("PathName", "FilePath");
    } else {
      Set("PathName", "FilePath", c.folder);
    }
    if (c.variable[0] != '\0') env_.environment[c.variable] = c.value;
    if (!c.expected_path.empty()) {
      env_.files[NativeSeparators(c.expected_path)] = "5,Found\r\n";
    }
    CrewMasterRec crew{};
    const Status rc = MVRA_GetCrewMaster(OpenIni(), &crew, 5);
    if (c.expected_path.empty()) {
      EXPECT_EQ(rc, kMasterSetting);
      ASSERT_FALSE(env_.LogLines().empty());
      EXPECT_EQ(env_.LogLines().back(),
                "MVRA_GetCrewMaster,GetPrivateProfileString(1),rc=4100,lCrewCode=5,NULL");
    } else {
      EXPECT_EQ(rc, kOk);
      EXPECT_STREQ(crew.szCrewName, "Found");
    }
  }
}

TEST_F(MasterLookup, FileNameSettingEmptyOrTooLong) {
  for (const std::string& name : {std::string("-"), std::string("c"), std::string(260, 'n')}) {
    SCOPED_TRACE(name);
    Set("FileName", "CarMasterFile", name);
    CarMasterRec car{};
    EXPECT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kMasterSetting);
    EXPECT_EQ(env_.LogLines().back(),
              "MVRA_GetCarMaster,GetPrivateProfileString(2),rc=4100,lCarNumber=00000042,NULL");
  }
  // A name of 259 characters is still taken.
  const std::string name259(259, 'n');
  Set("FileName", "CarMasterFile", name259);
  env_.files[NativeSeparators("MD\\" + name259)] = "42,Long\r\n";
  CarMasterRec car{};
  EXPECT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kOk);
}

// A settings file without [FileName] names Crew.csv and Car.csv, as the
// loaded settings show: the look-ups find their names there.
TEST_F(MasterLookup, AbsentFileNamesAreTheDefaults) {
  Unset("FileName", "CrewMasterFile");
  Unset("FileName", "CarMasterFile");
  env_.files[NativeSeparators("MD\\Crew.csv")] = "5,Hanako\r\n";
  env_.files[NativeSeparators("MD\\Car.csv")] = "42,Van\r\n";
  CrewMasterRec crew{};
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  EXPECT_STREQ(crew.szCrewName, "Hanako");
  CarMasterRec car{};
  ASSERT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kOk);
  EXPECT_STREQ(car.szCarName, "Van");
  EXPECT_TRUE(env_.LogLines().empty());
}

// One failure of each kind, for both look-ups, with the line it logs (or
// none) and the record left as it was.
struct FailureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture. They get the environment
  // as their argument and reach the open flag and the allocation fault through globals.
  void (*arrange)(QueryEnv&);
  // Shared by both look-ups. Crew 5 is in the master SetUp provides, so without the arranged fault
  // that look-up would succeed; the car master holds 42 alone.
  std::int32_t code;
  bool null_record;
  Status crew_rc;
  const char* crew_line;  // null: no line
  Status car_rc;
  const char* car_line;
};

// For crew code 0 silence covers a failed read and a missing line, but not a failed open:
// code_0_file_absent still expects its line.
TEST_F(MasterLookup, FailuresLeaveTheRecordAndLogTheirStep) {
  const FailureCase cases[] = {
      {"not_open", [](QueryEnv&) { State().frame.glOpen = 0; }, 5, false, kNotOpen,
       "MVRA_GetCrewMaster,MVRA_GetCrewMaster(1),rc=9020,lCrewCode=5,NULL", kNotOpen,
       "MVRA_GetCarMaster,MVRA_GetCarMaster(1),rc=9020,lCarNumber=00000005,NULL"},
      {"null_record", [](QueryEnv&) {}, 5, true, kBadArgument,
       "MVRA_GetCrewMaster,MVRA_GetCrewMaster(2),rc=8000,lCrewCode=5,NULL", kBadArgument,
       "MVRA_GetCarMaster,MVRA_GetCarMaster(2),rc=8000,lCarNumber=00000005,NULL"},
      {"file_absent", [](QueryEnv& e) { e.files.clear(); }, 5, false, kCrewMasterOpen,
       "MVRA_GetCrewMaster,CreateFile(1),rc=4004,lCrewCode=5,NULL", kCarMasterOpen,
       "MVRA_GetCarMaster,CreateFile(1),rc=4005,lCarNumber=00000005,NULL"},
      {"no_memory", [](QueryEnv&) { FailAllocations(0, 1); }, 5, false, kNoMemory,
       "MVRA_GetCrewMaster,malloc(1),rc=9030,lCrewCode=5,NULL", kNoMemory,
       "MVRA_GetCarMaster,malloc(1),rc=9030,lCarNumber=00000005,NULL"},
      {"short_read", [](QueryEnv& e) { e.read_cut = 3; }, 5, false, kCrewMasterRead,
       "MVRA_GetCrewMaster,ReadFile(1),rc=4000,lCrewCode=5,NULL", kCarMasterRead,
       "MVRA_GetCarMaster,ReadFile(1),rc=4001,lCarNumber=00000005,NULL"},
      {"size_unknown", [](QueryEnv& e) { e.fail_size = true; }, 5, false, kCrewMasterRead,
       "MVRA_GetCrewMaster,ReadFile(1),rc=4000,lCrewCode=5,NULL", kCarMasterRead,
       "MVRA_GetCarMaster,ReadFile(1),rc=4001,lCarNumber=00000005,NULL"},
      {"not_found", [](QueryEnv&) {}, 77, false, kCrewNotFound,
       "MVRA_GetCrewMaster,MVRA_GetCrewMaster(3),rc=4050,lCrewCode=77,NULL", kCarNotFound,
       "MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000077,NULL"},
      // Code 0 is "no crew member": the crew look-up stays quiet when it
      // cannot read the master or finds no such line; the car one does not.
      {"code_0_short_read", [](QueryEnv& e) { e.read_cut = 3; }, 0, false, kCrewMasterRead,
       nullptr, kCarMasterRead,
       "MVRA_GetCarMaster,ReadFile(1),rc=4001,lCarNumber=00000000,NULL"},
      {"code_0_not_found", [](QueryEnv&) {}, 0, false, kCrewNotFound, nullptr, kCarNotFound,
       "MVRA_GetCarMaster,MVRA_GetCarMaster(3),rc=4051,lCarNumber=00000000,NULL"},
      {"code_0_file_absent", [](QueryEnv& e) { e.files.clear(); }, 0, false, kCrewMasterOpen,
       "MVRA_GetCrewMaster,CreateFile(1),rc=4004,lCrewCode=0,NULL", kCarMasterOpen,
       "MVRA_GetCarMaster,CreateFile(1),rc=4005,lCarNumber=00000000,NULL"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool crew_lookup : {true, false}) {
      // Order matters here: restore the normal state, drop the log of the previous pass so that
      // one line can be counted, then arrange the fault, which SetUp would otherwise undo.
      SetUp();
      env_.files.erase(QueryEnv::kLogPath);
      c.arrange(env_);
      CrewMasterRec crew;
      CarMasterRec car;
      // Both records are filled and compared, although one look-up runs per pass. In the
      // null_record row neither is handed over, so both comparisons hold trivially.
      std::memset(&crew, 0xAB, sizeof crew);
      std::memset(&car, 0xAB, sizeof car);
      const CrewMasterRec crew_before = crew;
      const CarMasterRec car_before = car;
      const Status rc =
          crew_lookup ? MVRA_GetCrewMaster(OpenIni(), c.null_record ? nullptr : &crew, c.code)
                      : MVRA_GetCarMaster(OpenIni(), c.null_record ? nullptr : &car, c.code);
      // SetUp does not reset this fault, so it is switched off straight after the call, before the
      // log is read and the next pass begins.
      FailAllocations(0, 0);
      const char* line = crew_lookup ? c.crew_line : c.car_line;
      EXPECT_EQ(rc, crew_lookup ? c.crew_rc : c.car_rc) << (crew_lookup ? "crew" : "car");
      const auto lines = env_.LogLines();
      if (line == nullptr) {
        // The message is evaluated when the check fails, and then there is at least one line, so
        // front() is valid.
        EXPECT_TRUE(lines.empty()) << lines.front();
      } else {
        // ASSERT because the next line reads lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], line);
      }
      EXPECT_EQ(std::memcmp(&crew, &crew_before, sizeof crew), 0);
      EXPECT_EQ(std::memcmp(&car, &car_before, sizeof car), 0);
    }
  }
}

TEST_F(MasterLookup, OverLongFolderIsNeverOpened) {
  Set("PathName", "FilePath", std::string(1023 - 5, 'f'));
  env_.files[NativeSeparators(std::string(260, 'f') + "\\crew.csv")] = "5,Cut\r\n";
  CrewMasterRec crew{};
  env_.opens = 0;
  EXPECT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kMasterSetting);
  EXPECT_EQ(env_.LogLines().back(),
            "MVRA_GetCrewMaster,GetPrivateProfileString(1),rc=4100,lCrewCode=5,NULL");
  EXPECT_EQ(env_.opens, 1);  // the log file only
}

// Through the real profile reader and files: the folder from an environment
// reference, masters edited between calls, the log line of a failure.
TEST(MasterLookupOnDisk, SettingsAndMastersReadAtEveryCall) {
  test::LogCapture log;
  log.env.SetEnvironment("MVRA_MASTERS", log.dir.path());
  log.dir.WriteFile("settings.ini",
                    "[PathName]\r\nFilePath=%MVRA_MASTERS%\r\n"
                    "[FileName]\r\nCrewMasterFile=Crew.csv\r\nCarMasterFile=Car.csv\r\n");
  log.dir.WriteFile("Crew.csv", "Code,Name,Kana,Post,x,n\r\n5,\x8E\x52\x93\x63,y,Chief,x,3\r\n");
  log.dir.WriteFile("Car.csv", "42,Truck,\n");
  const std::int32_t open_rc = log.Open();
  ASSERT_TRUE(open_rc == kOk || open_rc == kNoReader || open_rc == kNoDriver) << open_rc;
  log.Clear();

  CrewMasterRec crew{};
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  EXPECT_STREQ(crew.szCrewName, "\x8E\x52\x93\x63");
  EXPECT_STREQ(crew.szCrewPostName, "Chief");
  EXPECT_EQ(crew.lCrewField6, 3);
  CarMasterRec car{};
  ASSERT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kOk);
  EXPECT_STREQ(car.szCarName, "Truck");

  log.dir.WriteFile("Crew.csv", "5,Jiro\r\n");
  ASSERT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kOk);
  EXPECT_STREQ(crew.szCrewName, "Jiro");
  log.dir.WriteFile("settings.ini",
                    "[PathName]\r\nFilePath=%MVRA_MASTERS%\r\n"
                    "[FileName]\r\nCrewMasterFile=Gone.csv\r\n");
  EXPECT_EQ(MVRA_GetCrewMaster(OpenIni(), &crew, 5), kCrewMasterOpen);
  // CarMasterFile is gone from the file: its default, Car.csv.
  EXPECT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kOk);
  log.dir.WriteFile("settings.ini",
                    "[PathName]\r\nFilePath=%MVRA_MASTERS%\r\n"
                    "[FileName]\r\nCarMasterFile=\r\n");
  EXPECT_EQ(MVRA_GetCarMaster(OpenIni(), &car, 42), kMasterSetting);
  const std::vector<std::string> want = {
      "MVRA_GetCrewMaster,CreateFile(1),rc=4004,lCrewCode=5,NULL",
      "MVRA_GetCarMaster,GetPrivateProfileString(2),rc=4100,lCarNumber=00000042,NULL"};
  EXPECT_EQ(log.Lines(), want);
  EXPECT_EQ(MVRA_Close(nullptr), kOk);
}

}  // namespace
}  // namespace mvra
