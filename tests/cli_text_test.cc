#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/render/json.h"
#include "app/render/table.h"
#include "app/render/text.h"
#include "support/temp_dir.h"

namespace mvra::app {
namespace {

TEST(CliText, ControlCharactersAreShownEscaped) {
  EXPECT_EQ(ShowText("ab\x1B[2Jc"), "ab\\x1B[2Jc");
  EXPECT_EQ(ShowText("\x7F\t\r\n"), "\\x7F\\x09\\x0D\\x0A");
  EXPECT_EQ(ShowText("\x83\x5C\xB1"), "\xE3\x82\xBD\xEF\xBD\xB1");  // so, half-width a
  EXPECT_EQ(ShowText("\x83"), "\\x83");  // a lead byte alone: no character
}

// One escape form for what is no character of the code page and for what
// is not UTF-8, in every output: the byte as "\xNN".
TEST(CliText, BytesThatAreNoCharacterAreEscapedAlike) {
  struct Case {
    const char* bytes;
    const char* text;   // TextUtf8: controls stay
    const char* valid;  // ValidUtf8 of the same bytes
  } cases[] = {
      {"\x83\x5C", "\xE3\x82\xBD", "\\x83\\"},                 // so; not UTF-8
      {"a\x80" "b\xFF", "a\\x80b\\xFF", "a\\x80b\\xFF"},          // no character in either
      {"\x83\x1B[2J", "\\x83\x1B[2J", "\\x83\x1B[2J"},         // a lead byte before ESC
      {"\xE3\x82\xBD", "\xE7\xB9\xA7\xEF\xBD\xBD", "\xE3\x82\xBD"},  // UTF-8 so as cp932
      {"\xE3\x82", "\xE7\xB9\xA7", "\\xE3\\x82"},               // a cut UTF-8 character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextUtf8(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(ValidUtf8(c.bytes), c.valid) << c.bytes;
  }
  EXPECT_EQ(FileText("\x83\x1B"), "\\x83\\x1B");
  EXPECT_EQ(FilePath("/d/\x83\x5C/\x07.bin"), "/d/\xE3\x82\xBD/\\x07.bin");
}

// The second byte of ソ (83 5C) is no separator in a code page 932 path.
TEST(CliText, TheFileNameOfACodePage932Path) {
  EXPECT_EQ(PathFileName("C:\\data\\\x83\x5C.bin"), "\x83\x5C.bin");
  EXPECT_EQ(PathFileName("/data/\x83\x5C/x.bin"), "x.bin");
  EXPECT_EQ(PathFileName("/data/\xE3\x82\xBD.bin"), "\xE3\x82\xBD.bin");
  EXPECT_EQ(PathFileName("x.bin"), "x.bin");
}

TEST(CliText, TypedTextBecomesCodePage932) {
  std::string out;
  ASSERT_TRUE(TypedText("\xE8\xA1\xA8 ETC", &out));
  EXPECT_EQ(out, "\x95\x5C ETC");
  EXPECT_FALSE(TypedText("\xF0\x9F\x9A\x9A", &out));
}

TEST(CliText, PathsStayUtf8OrAreTakenAsCodePage932) {
  struct Case {
    const char* path;
    const char* shown;
  } cases[] = {
      {"/srv/\xE3\x82\xBD/data/x.bin", "/srv/\xE3\x82\xBD/data/x.bin"},  // UTF-8 stays
      {"C:\\\x83\x5C\\x.bin", "C:\\\xE3\x82\xBD\\x.bin"},          // code page 932
      // Not UTF-8 (an overlong form, a surrogate, a cut sequence): code page 932.
      {"/a/\xC0\xAF/b", "/a/\xEF\xBE\x80\xEF\xBD\xAF/b"},  // two half-width katakana
      {"/a/\xED\xA0\x80", "/a/\xE6\x81\x9D\\x80"},
      {"/a/\xE3\x82", "/a/\xE7\xB9\xA7"},
      {"/tmp/\x1B[2J.bin", "/tmp/\\x1B[2J.bin"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowPath(c.path), c.shown) << c.path;
  EXPECT_EQ(PathText("/tmp/\x1B"), "/tmp/\x1B");  // JSON escapes it itself
}

// What the application printed (UTF-8) finds the file the library named
// in code page 932; a name that is there as typed stays as it is.
TEST(CliText, PathsAsPrintedFindTheirFilesOnDisk) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows hands arguments over in its code page: nothing to find";
#endif
  test::TempDir dir;
  dir.WriteFile("\x83\x5C.bin", "cp932");  // so
  dir.WriteFile("\xE8\xA1\xA8.bin", "utf-8");  // hyou, named in UTF-8
  EXPECT_EQ(DiskPath(dir.Path("\xE3\x82\xBD.bin")), dir.Path("\x83\x5C.bin"));
  EXPECT_EQ(DiskPath(dir.Path("\xE8\xA1\xA8.bin")), dir.Path("\xE8\xA1\xA8.bin"));
  EXPECT_EQ(DiskPath(dir.Path("\xE8\x83\xBD.bin")), dir.Path("\xE8\x83\xBD.bin"));  // neither
  EXPECT_EQ(PathText(dir.Path("\x83\x5C.bin")), dir.Path("\xE3\x82\xBD.bin"));
}

TEST(CliJson, NestedValuesAndEscaping) {
  JsonWriter compact(0);
  compact.BeginObject()
      .Field("name", "a\"b\\\x01")
      .Key("list").BeginArray().Number(-3).Fixed(987, 1).Fixed(-5, 2).Bool(true).Null().EndArray()
      .Key("empty").BeginObject().EndObject()
      .Key("text").Text("\x95\x5C")
      .Key("d").Double(0.1)
      .EndObject();
  EXPECT_EQ(compact.str(),
            "{\"name\":\"a\\\"b\\\\\\u0001\",\"list\":[-3,98.7,-0.05,true,null],"
            "\"empty\":{},\"text\":\"\xE8\xA1\xA8\",\"d\":0.1}\n");

  // DEL is a control like those below 0x20: escaped, never raw.
  EXPECT_EQ(JsonQuote("a\x7F\x1F b"), "\"a\\u007F\\u001F b\"");

  // Bytes that slipped in unconverted still make a valid document.
  EXPECT_EQ(JsonQuote("\x83\x5C\xFF"), "\"\\\\x83\\\\\\\\xFF\"");
  JsonWriter kinds(0);
  kinds.BeginArray().Path("/d/\x83\x5C/\x1B").Path("/d/\xE3\x82\xBD").Text("\x83").EndArray();
  EXPECT_EQ(kinds.str(), "[\"/d/\xE3\x82\xBD/\\u001B\",\"/d/\xE3\x82\xBD\",\"\\\\x83\"]\n");

  JsonWriter pretty(2);
  pretty.BeginObject().Field("a", 1).Key("b").BeginArray().Number(2).EndArray().EndObject();
  EXPECT_EQ(pretty.str(), "{\n  \"a\": 1,\n  \"b\": [\n    2\n  ]\n}\n");
}

TEST(CliText, TheLocaleSaysWhetherTheTerminalTakesUtf8) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", true}, {nullptr, nullptr, "en_US.utf8", true},
      {nullptr, nullptr, "C", false},          {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "ja_JP.eucJP", false}, {"C", nullptr, "ja_JP.UTF-8", false},
      {"", "C.UTF-8", "C", true},              {nullptr, nullptr, nullptr, true},
      {"", "", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// On a terminal that takes ASCII only, no byte past 0x7F is printed: UTF-8
// would show as garbage there, and its 0x9B would start an escape sequence.
TEST(CliText, AnAsciiTerminalGetsCharactersPastAsciiEscaped) {
  SetAsciiTerminal(true);
  const std::string text = ShowText("A\x83\x5C\x1B");                // A, so, ESC
  const std::string path = ShowPath("/d/\xE3\x82\xBD\xC2\x9B.bin");  // so, U+009B
  JsonWriter json(0);
  json.BeginArray().Text("\x83\x5C").String("\xF0\x9F\x9A\x9A").EndArray();
  const std::string file = FileText("\x83\x5C");
  SetAsciiTerminal(false);
  EXPECT_EQ(text, "A\\u{30BD}\\x1B");
  EXPECT_EQ(path, "/d/\\u{30BD}\\x9B.bin");
  EXPECT_EQ(json.str(), "[\"\\u30BD\",\"\\uD83D\\uDE9A\"]\n");
  EXPECT_EQ(file, "\xE3\x82\xBD") << "files are UTF-8 whatever the terminal";
  EXPECT_EQ(ShowText("\x83\x5C"), "\xE3\x82\xBD");
  // A C1 control in JSON is escaped on any terminal.
  JsonWriter c1(0);
  c1.BeginArray().String("a\xC2\x9B[2Jb\xC3\xA9").EndArray();
  EXPECT_EQ(c1.str(), "[\"a\\u009B[2Jb\xC3\xA9\"]\n");
}

TEST(CliText, TablesAlignByTheColumnsATerminalShows) {
  EXPECT_EQ(DisplayWidth("abc"), 3u);
  EXPECT_EQ(DisplayWidth("\xE5\xB1\xB1\xE7\x94\xB0"), 4u);  // yamada: two wide
  EXPECT_EQ(DisplayWidth("\xEF\xBD\xB1"), 1u);              // half-width a
  Table table({"name", "km"}, {false, true});
  table.Add({"\xE5\xB1\xB1\xE7\x94\xB0", "1.5"});
  table.Add({"Sato", "12.25"});
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  table.Print(f);
  std::rewind(f);
  char buf[256] = {};
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n),
            "name     km\n"
            "\xE5\xB1\xB1\xE7\x94\xB0    1.5\n"
            "Sato  12.25\n");
}

}  // namespace
}  // namespace mvra::app
