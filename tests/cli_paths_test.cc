// Paths and texts the application did not make, through every output: a
// data folder named in code page 932 with a '\' byte inside a double-byte
// character (ソ is 83 5C), and one whose name holds escape sequences and
// bytes that are no character at all. Every JSON output is valid, HTML
// and SVG are UTF-8 and name the folder converted, and no control byte
// reaches the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/json_check.h"
#include "support/run_cli.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using Result = test::CliResult;

struct OddName {
  const char* label;
  const char* bytes;  // the folder's name on disk
  const char* json;   // the name in a JSON string, decoded
  const char* shown;  // the name on the terminal and in HTML
};

const OddName kNames[] = {
    {"CodePage932", "\x83\x5C", "\xE3\x82\xBD", "\xE3\x82\xBD"},
    // Sets the window title, rings, clears the screen; then two bytes that
    // are no character of the code page nor UTF-8.
    {"EscapesAndStrayBytes", "\x1B]0;pwned\x07\x1B[2J\xFF\x80",
     "\x1B]0;pwned\x07\x1B[2J\\xFF\\x80", "\\x1B]0;pwned\\x07\\x1B[2J\\xFF\\x80"},
};

void PrintTo(const OddName& name, std::ostream* os) { *os << name.label; }

// Whether `text` is valid UTF-8 and holds no control character but line
// ends and tabs (no C0, DEL or C1 control).
bool Displayable(const std::string& text, std::string* why) {
  std::vector<std::string> unused;
  // The JSON checker's string rule is the rule wanted here: UTF-8 and no
  // raw control character; line ends and tabs are taken out first.
  std::string body;
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      body += ' ';
    } else if (c != '\n' && c != '\t') {
      body += c;
    }
  }
  if (!test::IsStrictJson("\"" + body + "\"", why, &unused)) return false;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (c == 0x7F || (c == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      *why = "a DEL or C1 control at byte " + std::to_string(i);
      return false;
    }
  }
  if (!text.empty() && text.back() == '\x7F') {
    *why = "a DEL at the end";
    return false;
  }
  return true;
}

class CliPathsTest : public testing::TestWithParam<OddName> {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // Windows file systems take no control character in a name, so such a
    // folder cannot exist there.
    if (std::string(GetParam().label) == "EscapesAndStrayBytes") {
      GTEST_SKIP() << "a folder name with control characters cannot be made on Windows";
    }
#endif
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VEXIO_CARD",
                             "VEXIO_CARD2", "VEXIO_FAULT", "VEXIO_TRACE", "LC_ALL"}) {
      saved_env_.Save(name);
      ::unsetenv(name);
    }
    ::setenv("HOME", dir_.Path("home").c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);  // a terminal that takes UTF-8
    const std::string name = GetParam().bytes;
    data_ = dir_.Path(name);
    out_ = dir_.Path("out" + name);
    std::filesystem::create_directories(out_);
    dir_.MakeFolder("log");
    dir_.WriteFile("log/Crew.csv", "12345678,Taro,x,Sales,y,1\r\n");
    dir_.WriteFile("log/Car.csv", "4321,Truck A\r\n");
    dir_.WriteFile("lib.ini", "[PathName]\nFilePath=" + dir_.Path("log") + "\nDataFolder=" +
                                  data_ + "\n[FileName]\nCrewMasterFile=Crew.csv\n"
                                  "CarMasterFile=Car.csv\n");
  }
  void TearDown() override { saved_env_.Restore(); }

  Result Run(const std::string& args) { return test::RunCli(dir_, args); }
  std::string Ini() { return " --ini '" + dir_.Path("lib.ini") + "' --log t"; }
  static std::string Quote(const std::string& path) { return "'" + path + "'"; }

  // The first operation record file below the data folder.
  std::string FirstRecord() {
    std::string first;
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data_, ec)) {
      const std::string p = e.path().string();
      if (e.is_regular_file() && p.size() > 4 && p.compare(p.size() - 4, 4, ".bin") == 0 &&
          (first.empty() || p < first)) {
        first = p;
      }
    }
    return first;
  }

  test::TempDir dir_;
  test::SavedVariables saved_env_;
  std::string data_;
  std::string out_;
};

enum class Form { kJson, kText, kHtmlFile, kSvgFile, kJsonFile };
enum class Names { kNowhere, kOut, kErr };

TEST_P(CliPathsTest, EveryOutputConvertsAndEscapesTheOneWay) {
#ifdef _WIN32
  GTEST_SKIP() << "arguments reach cmd.exe in its code page, and Windows names hold no control "
                  "character";
#endif
  const OddName& odd = GetParam();
  const std::string image = dir_.Path("card.img");
  ASSERT_EQ(Run("simulate-card " + Quote(image) + " --days 2 --seed 7 --force").exit_code, 0);
  ::setenv("VEXIO_CARD", image.c_str(), 1);

  const std::string folder = Quote(data_ + "/Data/Public/RecData");
  struct Case {
    std::string args;
    Form form;
    Names names;  // where the folder's name must stand, converted
    std::string file = "";
  };
  // The import comes first: the other commands read what it saved.
  std::vector<Case> cases = {{"import --json", Form::kJson, Names::kOut}};
  const Result import = Run(cases[0].args + Ini());
  ASSERT_EQ(import.exit_code, 0) << import.err;
  const std::string rec = Quote(FirstRecord());
  ASSERT_NE(rec, "''");
  cases.insert(cases.end(), {
      {"list --json", Form::kJson, Names::kOut},
      {"list --json --by driver", Form::kJson, Names::kOut},
      {"list", Form::kText, Names::kNowhere},
      {"list " + Quote(data_ + "/none"), Form::kText, Names::kErr},
      {"catalog --json", Form::kJson, Names::kOut},
      {"catalog", Form::kText, Names::kOut},
      {"check " + folder + " --json", Form::kJson, Names::kOut},
      {"check " + folder, Form::kText, Names::kOut},
      {"report " + rec + " --json", Form::kJson, Names::kOut},
      {"report " + rec, Form::kText, Names::kOut},
      {"basic-info " + rec + " --json", Form::kJson, Names::kOut},
      {"export " + rec + " --json", Form::kJson, Names::kOut},
      {"export " + rec + " --json --distribution", Form::kJson, Names::kOut},
      {"export " + rec + " --csv --from 2030-01-01", Form::kText, Names::kErr},
      {"export " + rec + " --json -o " + Quote(out_ + "/x.json"), Form::kJsonFile, Names::kNowhere,
       out_ + "/x.json"},
      // A folder as the target: refused, naming it.
      {"export " + rec + " --csv -o " + Quote(out_), Form::kText, Names::kErr},
      {"report " + folder + " -o " + Quote(out_ + "/r.html"), Form::kHtmlFile, Names::kOut,
       out_ + "/r.html"},
      {"chart " + rec + " --svg " + Quote(out_ + "/c.svg"), Form::kSvgFile, Names::kOut,
       out_ + "/c.svg"},
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = &c == &cases[0] ? import : Run(c.args + Ini());
    std::string why;
    EXPECT_TRUE(Displayable(r.err, &why)) << why << "\n" << r.err;
    if (c.form != Form::kJson) {
      EXPECT_TRUE(Displayable(r.out, &why)) << why << "\n" << r.out;
    }
    if (c.names == Names::kOut && c.form != Form::kJson) {
      EXPECT_NE(r.out.find(odd.shown), std::string::npos) << r.out;
    }
    if (c.names == Names::kErr) {
      EXPECT_NE(r.err.find(odd.shown), std::string::npos) << r.err;
    }

    std::string json;
    if (c.form == Form::kJson) json = r.out;
    if (c.form == Form::kJsonFile) json = dir_.ReadFile(c.file.substr(dir_.path().size() + 1));
    if (!json.empty() || c.form == Form::kJson) {
      std::vector<std::string> strings;
      EXPECT_TRUE(test::IsStrictJson(json, &why, &strings)) << why << "\n" << json;
      bool named = false;
      for (const std::string& s : strings) named = named || s.find(odd.json) != std::string::npos;
      if (c.names == Names::kOut) {
        EXPECT_TRUE(named) << json;
      }
    }
    if (c.form == Form::kHtmlFile || c.form == Form::kSvgFile) {
      const std::string page = dir_.ReadFile(c.file.substr(dir_.path().size() + 1));
      EXPECT_FALSE(page.empty());
      EXPECT_TRUE(Displayable(page, &why)) << why;
      // The report's record pages name their files; the chart names its
      // record file only, which is ASCII.
      if (c.form == Form::kHtmlFile) {
        EXPECT_NE(page.find(odd.shown), std::string::npos);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, CliPathsTest, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<OddName>& info) {
                           return std::string(info.param.label);
                         });

// The checker itself: what the application's JSON must never hold.
TEST(JsonCheck, RefusesWhatIsNotStrictJson) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"{\"a\": [1, -2.5e3, true, null, \"\\u00e9\\ud83d\\ude9a\"]}\n", true},
      {"\"\xE3\x82\xBD\"", true},
      {"\"\x83\x5C\"", false},        // code page 932 bytes
      {"\"a\x1B\"", false},           // a raw control character
      {"\"\\x83\"", false},           // not a JSON escape
      {"{\"a\": 1,}", false},
      {"[1] [2]", false},
      {"\"\\ud83d\"", false},         // a lone surrogate
      {"01", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(test::IsStrictJson(c.text, &why), c.valid) << c.text << " " << why;
  }
}

}  // namespace
}  // namespace mvra
