// The profile reader: how settings files are read, case by case.
//
// The expected answers were observed under Wine 8 with the Japanese code
// page (932), calling GetPrivateProfileStringA and GetPrivateProfileIntA.
// One difference is ours: where a cut would split a double-byte character,
// Wine leaves a byte of the buffer unwritten and still counts it; we cut
// before that character and count what was copied. On Windows the same
// corpus is also read by both the system's functions and our reader, and
// every answer compared.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/profile.h"
#include "support/temp_dir.h"

namespace mvra::platform {
namespace {

using test::TempDir;

// One settings text, one lookup and its answer. size includes room for the closing zero and length
// does not count it, so "abcdefgh" read with size 5 gives "abcd" and 4. The test's buffer holds
// 128 bytes, which size must not exceed.
struct StringCase {
  const char* text;  // settings file contents; null: no file
  const char* section;
  const char* key;
  const char* fallback;
  int size;  // of the output buffer
  const char* expected;
  std::size_t length;
};

// The first section of a name is the one searched: a key that appears only under a second "[A]" is
// not found. Blanks are trimmed before one matching pair of quotes is removed, so those inside the
// quotes survive. A fallback loses trailing blanks but keeps leading ones. Literals are split
// after a hex escape because a following letter such as "A" would otherwise be read as another hex
// digit.
const StringCase kStringCases[] = {
    {"[General]\r\nKey=Value\r\n", "General", "Key", "d", 64, "Value", 5},
    {"[general]\r\nkey=Value\r\n", "GENERAL", "KEY", "d", 64, "Value", 5},
    {"  [ General ]  \r\n   Key   =   Value with  spaces   \r\n", "General", "Key", "d", 64, "Value with  spaces", 18},
    {"[G]\n\tKey\t=\tV\t\n", "G", "Key", "d", 64, "V", 1},
    {"[G]\nK=\"quoted value\"\n", "G", "K", "d", 64, "quoted value", 12},
    {"[G]\nK='single'\n", "G", "K", "d", 64, "single", 6},
    {"[G]\nK=\"mixed'\n", "G", "K", "d", 64, "\"mixed'", 7},
    {"[G]\nK=\"\n", "G", "K", "d", 64, "\"", 1},
    {"[G]\nK= \" a \" \n", "G", "K", "d", 64, " a ", 3},
    {"[G]\nK=\"abc\n", "G", "K", "d", 64, "\"abc", 4},
    {"[G]\nK=abc\"\n", "G", "K", "d", 64, "abc\"", 4},
    {"[G]\nK=\"\"\n", "G", "K", "d", 64, "", 0},
    {"[G]\nK=\"a\"b\"\n", "G", "K", "d", 64, "a\"b", 3},
    {"[G]\n;K=1\nK=2\n", "G", "K", "d", 64, "2", 1},
    {"[G]\n;K=1\n", "G", ";K", "d", 64, "1", 1},
    {"[G]\n  ;K=1\n", "G", "K", "d", 64, "d", 1},
    {"[G]\nK=v ; note\n", "G", "K", "d", 64, "v ; note", 8},
    {"[G]\n#K=1\n", "G", "#K", "d", 64, "1", 1},
    {"[G]\nK=1\nK=2\n", "G", "K", "d", 64, "1", 1},
    {"[A]\nX=1\n[B]\nX=3\n[A]\nY=2\n", "A", "Y", "d", 64, "d", 1},
    {"[A]\nX=1\n[B]\nX=3\n[A]\nX=2\n", "A", "X", "d", 64, "1", 1},
    {"[A]\n[A]\nX=2\n", "A", "X", "d", 64, "d", 1},
    {"[G]\nK=abcdefgh\n", "G", "K", "d", 5, "abcd", 4},
    {"[G]\nK=abcdefgh\n", "G", "K", "d", 1, "", 0},
    {"[G]\nK=\"abcdefgh\"\n", "G", "K", "d", 5, "abcd", 4},
    {"[G]\nK=v\n", "G", "Missing", "default", 64, "default", 7},
    {"[G]\nK=v\n", "G", "Missing", "def  ", 64, "def", 3},
    {"[G]\nK=v\n", "G", "Missing", "  def", 64, "  def", 5},
    {"[G]\nK=v\n", "G", "Missing", "\"def\"", 64, "def", 3},
    {"[G]\nK=v\n", "G", "Missing", "defaultlong", 5, "defa", 4},
    {"[G]\nK=v\n", "G", "Missing", "", 64, "", 0},
    {nullptr, "G", "K", "nofile", 64, "nofile", 6},
    {"[G]\nK=v\n", "H", "K", "nosection", 64, "nosection", 9},
    {"[G]\nK\n", "G", "K", "d", 64, "d", 1},
    {"[G]\nK=\n", "G", "K", "d", 64, "", 0},
    {"[G]\nK=  \n", "G", "K", "d", 64, "", 0},
    {"[G]\rK=cr\r", "G", "K", "d", 64, "cr", 2},
    {"[G]\n\nK=lf\n", "G", "K", "d", 64, "lf", 2},
    {"[G]\r\nK=crlf", "G", "K", "d", 64, "crlf", 4},
    {"[G]\nK=\x89" "^\x8d" "s\n", "G", "K", "d", 64, "\x89" "^\x8d" "s", 4},
    // Cut before a double-byte character that would not fit whole.
    {"[G]\nK=\x89" "^\x8d" "s\n", "G", "K", "d", 4, "\x89" "^", 2},
    {"[G]\nK=\x89" "^\x8d" "s\n", "G", "K", "d", 3, "\x89" "^", 2},
    {"[G]\nK=a\x89" "^\n", "G", "K", "d", 3, "a", 1},
    {"[\x89" "^]\n\x8d" "s=\x89" "^\n", "\x89" "^", "\x8d" "s", "d", 64, "\x89" "^", 2},
    {"[G]\nK=v\n", "G", "K", "\x89" "^\x8d" "s", 64, "v", 1},
    {"[G]\nQ=v\n", "G", "K", "\x89" "^\x8d" "s", 4, "\x89" "^", 2},
    {"[A\nK=v\n", "A", "K", "d", 64, "d", 1},
    {"[A\nK=v\n", "A\nK=v", "K", "d", 64, "d", 1},
    {"[A] junk\nK=v\n", "A", "K", "d", 64, "v", 1},
    {"[A]]\nK=v\n", "A]", "K", "d", 64, "v", 1},
    {"[G]\nK=a=b\n", "G", "K", "d", 64, "a=b", 3},
    {"[G]\nKey Name=v\n", "G", "Key Name", "d", 64, "v", 1},
    {"[G]\nKey Name=v\n", "G", "KeyName", "d", 64, "d", 1},
    {"[G]\nK=v\n", "G", " K ", "d", 64, "v", 1},
    {"[G]\nK=v\n", " G ", "K", "d", 64, "v", 1},
    {"K=top\n[G]\nK=v\n", "", "K", "d", 64, "top", 3},
    {"[G]\nK=v\x1a" "", "G", "K", "d", 64, "v", 1},
    {"\xef" "\xbb" "\xbf" "[G]\nK=bom\n", "G", "K", "d", 64, "bom", 3},
    {"[]\nK=empty\n", "", "K", "d", 64, "d", 1},
    {"[G]\n=noname\n", "G", "", "d", 64, "noname", 6},
    {"[G]\nK=v\tx\t\n", "G", "K", "d", 64, "v\tx", 3},
    {"[G]\nK=%appdata%\\VelmoraData\n", "G", "K", "d", 64, "%appdata%\\VelmoraData", 21},
    {"[G]\nK=line\\\nnext\n", "G", "K", "d", 64, "line\\", 5},
    {"[G]\n K = 1 \n k = 2 \n", "G", "k", "d", 64, "1", 1},
    {"[G]\nK=v\n", "g", "k", "d", 2, "v", 1},
    {"[G]\nK\nK=2\n", "G", "K", "d", 64, "d", 1},
    {"[G]\nK=\"abc\"  \n", "G", "K", "d", 64, "abc", 3},
    {"[G]\n\x83" "A=v\n", "G", "\x83" "a", "d", 64, "d", 1},
    {"[G]\n\x83" "A=v\n", "G", "\x83" "A", "d", 64, "v", 1},
    {"[G]\nK=\xb1" "\xb2" "\xb3" "\n", "G", "K", "d", 3, "\xb1" "\xb2" "", 2},
    {"[G]\nK=v\n", "G", "Q", "  \"def\"  ", 64, "  \"def\"", 7},
    {"[G]\nK=v\n", "G", "Q", "'d\"", 64, "'d\"", 3},
    {"[G]\nK=v\n", "G", "Q", "abc", 0, "", 0},
    {"[G]\nK=\x81" "@v\x81" "@\n", "G", "K", "d", 64, "\x81" "@v\x81" "@", 5},
    {"[G]\n\x81" "@K=v\n", "G", "K", "d", 64, "d", 1},
};

// Like StringCase but with a number for an answer. There is no buffer size to choose, as the
// caller gets an int back.
struct IntCase {
  const char* text;
  const char* section;
  const char* key;
  int fallback;
  int expected;
};

// An empty value gives the fallback, but text that is no number gives 0. Conversion stops at the
// first character that doesn't fit, so "12abc" is 12. Large numbers wrap at 32 bits: 99999999999
// less 23 times 4294967296 is 1215752191. The prefixes 0x, 0b and 0o work in small letters, while
// "010" is plain decimal 10. The long row of zeros ending in 12 gives 0, so its last digits never
// take part.
const IntCase kIntCases[] = {
    {"[S]\nK=12\n", "S", "K", 7, 12},
    {"[S]\nK=-5\n", "S", "K", 7, -5},
    {"[S]\nK=  -5\n", "S", "K", 7, -5},
    {"[S]\nK=+5\n", "S", "K", 7, 5},
    {"[S]\nK=12abc\n", "S", "K", 7, 12},
    {"[S]\nK=abc\n", "S", "K", 7, 0},
    {"[S]\nK=\n", "S", "K", 7, 7},
    {"[S]\nK\n", "S", "K", 7, 7},
    {"[S]\nK=0x1A\n", "S", "K", 7, 26},
    {"[S]\nK=0X1A\n", "S", "K", 7, 0},
    {"[S]\nK=010\n", "S", "K", 7, 10},
    {"[S]\nK=0b101\n", "S", "K", 7, 5},
    {"[S]\nK=0o17\n", "S", "K", 7, 15},
    {"[S]\nK=2147483647\n", "S", "K", 7, 2147483647},
    {"[S]\nK=2147483648\n", "S", "K", 7, -2147483648},
    {"[S]\nK=4294967295\n", "S", "K", 7, -1},
    {"[S]\nK=4294967296\n", "S", "K", 7, 0},
    {"[S]\nK=99999999999\n", "S", "K", 7, 1215752191},
    {"[S]\nK=-2147483648\n", "S", "K", 7, -2147483648},
    {"[S]\nK=-2147483649\n", "S", "K", 7, 2147483647},
    {"[S]\nK=\"42\"\n", "S", "K", 7, 42},
    {"[S]\nK=- 5\n", "S", "K", 7, 0},
    {"[S]\nK=1 2\n", "S", "K", 7, 1},
    {"[S]\nK=1.5\n", "S", "K", 7, 1},
    {"[S]\nK=-0\n", "S", "K", 7, 0},
    {"[S]\nK=--5\n", "S", "K", 7, 0},
    {"[S]\nK=+-5\n", "S", "K", 7, 0},
    {"[S]\nK=0x\n", "S", "K", 7, 0},
    {"[S]\nK=0xFFFFFFFF\n", "S", "K", 7, -1},
    {"[S]\nK=0xg\n", "S", "K", 7, 0},
    {"[S]\nK=000000000000000000000000000000000012\n", "S", "K", 7, 0},
    {"[S]\nK=1234567890123456789012345678901234567890\n", "S", "K", 7, 1849262357},
    {"[S]\nK=\xef" "\xbc" "\x91" "\n", "S", "K", 7, 0},
    {"[S]\nK=10240\n", "S", "Missing", 10240, 10240},
    {nullptr, "S", "K", -3, -3},
    {"[S]\nK=''\n", "S", "K", 7, 7},
    {"[S]\nK=\" 5\"\n", "S", "K", 7, 5},
};

// Returns the path even when text is null and nothing was written, which is how a row asks for a
// file that doesn't exist. The text ends at its first zero byte, so a row can't contain one.
std::string CaseFile(const TempDir& dir, const char* text) {
  const std::string path = dir.Path("settings.ini");
  if (text != nullptr) dir.WriteFile("settings.ini", std::string_view(text));
  return path;
}

TEST(Profile, StringsAsWindowsReadsThem) {
  for (const StringCase& c : kStringCases) {
    SCOPED_TRACE(testing::Message() << "file \"" << (c.text ? c.text : "(none)") << "\" ["
                                    << c.section << "] " << c.key << " size " << c.size);
    TempDir dir;
    const std::string path = CaseFile(dir, c.text);
    char out[128];
    std::fill(std::begin(out), std::end(out), '#');
    std::size_t n = OsEnv()->ProfileString(path, c.section, c.key, c.fallback,
                                           std::span<char>(out, static_cast<std::size_t>(c.size)));
    EXPECT_EQ(n, c.length);
    if (c.size > 0) {
      EXPECT_EQ(std::string(out), c.expected);
    } else {
      EXPECT_EQ(out[0], '#');  // nothing written to an empty buffer
    }
    // One reading of the file answers each look-up alike.
    char again[128];
    std::fill(std::begin(again), std::end(again), '#');
    n = OsEnv()->ReadProfile(path)->String(
        c.section, c.key, c.fallback, std::span<char>(again, static_cast<std::size_t>(c.size)));
    EXPECT_EQ(n, c.length);
    if (c.size > 0) {
      EXPECT_EQ(std::string(again), c.expected);
    } else {
      EXPECT_EQ(again[0], '#');
    }
  }
}

TEST(Profile, IntegersAsWindowsReadsThem) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(testing::Message() << "file \"" << (c.text ? c.text : "(none)") << "\" key "
                                    << c.key);
    TempDir dir;
    const std::string path = CaseFile(dir, c.text);
    EXPECT_EQ(OsEnv()->ProfileInt(path, c.section, c.key, c.fallback), c.expected);
    EXPECT_EQ(OsEnv()->ReadProfile(path)->Int(c.section, c.key, c.fallback), c.expected);
  }
}

// Where the file is read for a reading as a whole, all its look-ups see
// the file as it was when the reading was made, and a file changed since
// is read afresh by the next reading.
TEST(Profile, OneReadingIsOfTheFileAsItWasThen) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows profile functions read the file at every look-up";
#else
  TempDir dir;
  dir.WriteFile("settings.ini", "[Setting]\nStopTime=15\n[PathName]\nDataFolder=/a\n");
  const std::string path = dir.Path("settings.ini");
  const std::unique_ptr<ProfileReading> before = OsEnv()->ReadProfile(path);
  dir.WriteFile("settings.ini", "[Setting]\nStopTime=20\n");
  char out[32];
  EXPECT_EQ(before->Int("Setting", "StopTime", 10), 15);
  EXPECT_EQ(before->String("PathName", "DataFolder", "", out), 2u);
  EXPECT_EQ(std::string(out), "/a");
  const std::unique_ptr<ProfileReading> after = OsEnv()->ReadProfile(path);
  EXPECT_EQ(after->Int("Setting", "StopTime", 10), 20);
  EXPECT_EQ(after->String("PathName", "DataFolder", "none", out), 4u);
  EXPECT_EQ(std::string(out), "none");
  // A reading made before the file exists answers the fallbacks.
  const std::unique_ptr<ProfileReading> missing = OsEnv()->ReadProfile(dir.Path("absent.ini"));
  EXPECT_EQ(missing->Int("Setting", "StopTime", 10), 10);
#endif
}

// Every case of the corpus, and every key of the example settings file,
// read by the Windows functions (the OS Env there) and by our reader over
// the same file text.
TEST(Profile, WindowsFunctionsAndOurReaderAgree) {
#if !defined(_WIN32)
  GTEST_SKIP() << "needs the Windows profile functions (run under Wine by scripts/wine-test.sh)";
#endif
  // Runs one lookup through both readers and compares count and bytes. Neither side is checked
  // against the table here, so it also serves for files without listed answers.
  auto compare_string = [](const TempDir& dir, const std::string& path, const char* text,
                           const char* section, const char* key, const char* fallback, int size) {
    SCOPED_TRACE(testing::Message() << "file \"" << (text ? text : "(none)") << "\" [" << section
                                    << "] " << key << " size " << size);
    // Our reader gets the bytes read back from the disk, the same ones the system's functions see.
    // view points into loaded, which must stay alive until both calls are done.
    const std::string loaded = text != nullptr ? dir.ReadFile("settings.ini") : std::string();
    const std::string_view view(loaded);
    char system[128], ours[128];
    std::fill(std::begin(system), std::end(system), '#');
    std::fill(std::begin(ours), std::end(ours), '#');
    const auto span = [size](char* out) {
      return std::span<char>(out, static_cast<std::size_t>(size));
    };
    const std::size_t n_system =
        OsEnv()->ProfileString(path, section, key, fallback, span(system));
    // A null pointer in place of the text means that there is no file, which is different from a
    // file that is empty.
    const std::size_t n_ours =
        ProfileStringFromText(text != nullptr ? &view : nullptr, section, key, fallback, span(ours));
    EXPECT_EQ(n_ours, n_system);
    // Takes one byte more than the count so that the closing zero is compared too. With size 0
    // that byte is the marker in both buffers, which shows that neither reader wrote anything.
    EXPECT_EQ(std::string(ours, ours + sizeof ours).substr(0, n_ours + 1),
              std::string(system, system + sizeof system).substr(0, n_system + 1));
  };
  for (const StringCase& c : kStringCases) {
    TempDir dir;
    compare_string(dir, CaseFile(dir, c.text), c.text, c.section, c.key, c.fallback, c.size);
  }
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(testing::Message() << "file \"" << (c.text ? c.text : "(none)") << "\" key "
                                    << c.key);
    TempDir dir;
    const std::string path = CaseFile(dir, c.text);
    const std::string loaded = c.text != nullptr ? dir.ReadFile("settings.ini") : std::string();
    const std::string_view view(loaded);
    // The order is ours first and the system's second, and both get the same fallback, so a row
    // without a number to read must fall back alike.
    EXPECT_EQ(ProfileIntFromText(c.text != nullptr ? &view : nullptr, c.section, c.key, c.fallback),
              OsEnv()->ProfileInt(path, c.section, c.key, c.fallback));
  }

  // A whole settings file as shipped, every key and some that are absent.
  TempDir dir;
  std::string example;
  {
    // MVRA_SOURCE_DIR has to be a string literal, because it is joined to the next one at compile
    // time. Binary mode keeps the line ends as they are in the file.
    std::ifstream in(MVRA_SOURCE_DIR "/examples/mvra.ini", std::ios::binary);
    example.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A stream that could not be opened yields no characters, so a missing example file stops the
  // test here. Without this check both readers would agree on an empty text and the test would
  // pass for nothing.
  ASSERT_FALSE(example.empty());
  dir.WriteFile("settings.ini", example);
  const std::string path = dir.Path("settings.ini");
  // The last two pairs cover the two ways of being absent: a missing key in a section that is used
  // above, and a known key under a missing section.
  const char* const keys[][2] = {
      {"General", "AdminName1"},   {"General", "AdminPass1"},     {"General", "AdminName2"},
      {"General", "LeftStamp"},    {"General", "RightStamp"},     {"PathName", "DataFolder"},
      {"PathName", "FilePath"},    {"PathName", "LanguageFile"},  {"FileName", "CrewMasterFile"},
      {"FileName", "CarMasterFile"}, {"Setting", "StopTime"},     {"Setting", "SavePeriod"},
      {"Setting", "DllLogPeriod"}, {"Setting", "CardReadSize"},   {"Setting", "Missing"},
      {"Missing", "StopTime"},
  };
  for (const auto& k : keys) {
    // The text argument merely says that a file exists and labels a failure; the contents are read
    // back from dir. The second call uses 8 bytes so that longer values are cut, and an empty
    // fallback in place of "default".
    compare_string(dir, path, example.c_str(), k[0], k[1], "default", 64);
    compare_string(dir, path, example.c_str(), k[0], k[1], "", 8);
    const std::string_view view(example);
    // The fallback -9 is an unlikely setting, so an answer that came from the fallback stands out.
    EXPECT_EQ(ProfileIntFromText(&view, k[0], k[1], -9), OsEnv()->ProfileInt(path, k[0], k[1], -9))
        << k[0] << " " << k[1];
  }
}

TEST(Profile, SettingsPathWithBackslashesAndCrLfFile) {
  TempDir dir;
  dir.MakeFolder("conf");
  dir.WriteFile("conf/Velmora.ini",
                "[PathName]\r\nDataFolder = %appdata%\\VelmoraData \r\n"
                "[Setting]\r\nStopTime=15\r\n");
  const std::string path = dir.path() + "\\conf\\Velmora.ini";
  char out[261];
  // The blank before the line end is dropped, which leaves 9 + 1 + 11 = 21 characters. The
  // %appdata% part comes back as written: reading a setting does not expand it.
  EXPECT_EQ(OsEnv()->ProfileString(path, "PathName", "DataFolder", "", out), 21u);
  EXPECT_EQ(std::string(out), "%appdata%\\VelmoraData");
  EXPECT_EQ(OsEnv()->ProfileInt(path, "setting", "stoptime", 10), 15);
  // The path names a folder, which can't be read as a settings file. The reader treats that like a
  // missing file and returns the fallback.
  EXPECT_EQ(OsEnv()->ProfileInt(dir.path() + "\\conf", "Setting", "StopTime", 10), 10);
}

// A settings file saved as UTF-16 with its byte-order mark ("Unicode" in
// Notepad) reads as its text in code page 932.
std::string Utf16File(std::u16string_view text, bool big_endian) {
  // The byte-order mark comes first and is written in the order of the units that follow, since
  // that is what tells a reader how to pair the bytes.
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  // Goes by 16-bit units, not characters, so a character beyond U+FFFF is written as its two
  // surrogates in turn, each in the chosen byte order.
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // The braces build a string of exactly two characters. For plain ASCII the high byte is zero,
    // and building from a C string would stop there and lose it.
    bytes += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

TEST(Profile, Utf16FileReadsInTheCodePage) {
  // C:\unkou-soft\data with so (U+30BD), then half-width ka (U+FF76).
  const std::u16string text =
      u"[PathName]\r\nDataFolder=C:\\\u904B\u884C\u30BD\u30D5\u30C8\\data\r\n"
      u"[Setting]\r\nStopTime=15\r\nKana=\uFF76\u8868\r\n";
#ifdef _WIN32
  const bool orders[] = {false};  // the system's own reader; its big-endian reading is untested
#else
  const bool orders[] = {false, true};
#endif
  for (const bool big_endian : orders) {
    SCOPED_TRACE(big_endian ? "big-endian" : "little-endian");
    TempDir dir;
    dir.WriteFile("u.ini", Utf16File(text, big_endian));
    const std::string path = dir.Path("u.ini");
    char out[261];
    // The expected bytes in code page 932. The character U+30BD becomes 83 5C, whose second byte
    // equals a backslash, so code that looks at single bytes would take it for a path separator.
    const std::string folder = "C:\\\x89\x5E\x8D\x73\x83\x5C\x83\x74\x83\x67\\data";
    // The count is in bytes of the code page, not in characters: each of the five Japanese
    // characters in the folder name counts as two.
    EXPECT_EQ(OsEnv()->ProfileString(path, "PathName", "DataFolder", "", out), folder.size());
    EXPECT_EQ(std::string(out), folder);
    EXPECT_EQ(OsEnv()->ProfileInt(path, "Setting", "StopTime", 10), 15);
    // The half-width ka takes one byte, B6, and U+8868 takes two, 95 5C, which makes 3. The last
    // byte again equals a backslash and must survive at the end of the value.
    EXPECT_EQ(OsEnv()->ProfileString(path, "Setting", "Kana", "", out), 3u);
    EXPECT_EQ(std::string(out), "\xB6\x95\x5C");
  }
}

#ifndef _WIN32
// Our reading of what the code page lacks: '?' for each character, as the
// system's conversion puts its default character; an odd last byte is
// dropped.
TEST(Profile, Utf16CharactersOutsideTheCodePageBecomeQuestionMarks) {
  TempDir dir;
  dir.WriteFile("u.ini", Utf16File(u"[A]\r\nK=x\u00E9\U0001F600y\r\n", false) + "\x41");
  char out[64];
  EXPECT_EQ(OsEnv()->ProfileString(dir.Path("u.ini"), "A", "K", "", out), 4u);
  EXPECT_EQ(std::string(out), "x??y");
}
#endif

}  // namespace
}  // namespace mvra::platform
