// The check of a master file's text before an import: which bytes the
// library would read wrongly, on which line.
#include "app/session/master_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvra::app {
namespace {

struct Seen {
  std::size_t line;
  std::size_t more_lines;
  const char* says;  // a part of the problem's words
};

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<Seen> problems;
};

constexpr char kMark[] = "byte-order mark";
constexpr char kUtf8[] = "is UTF-8 text";
constexpr char kNot932[] = "is not code page 932";
constexpr char kOpen[] = "has no line end";

TEST(MasterCheck, FindsWhatTheLibraryWouldReadWrongly) {
  const TextCase cases[] = {
      {"empty", "", {}},
      {"ascii_crlf", "1,A\r\n2,B\r\n", {}},
      {"code_page_932_kanji_and_half_width", "1,\x91\xBE\x98\x59,\xB1\xB2\r\n", {}},
      // "ﾃｽ" (C3 BD) is valid UTF-8 too ("ý"), but a two-byte sequence
      // that is also code page 932 text is taken as code page 932.
      {"half_width_that_is_also_utf8", "1,\xC3\xBD\r\n", {}},
      {"byte_order_mark", "\xEF\xBB\xBF" "1,A\r\n", {{1, 0, kMark}}},
      {"byte_order_mark_and_utf8_names", "\xEF\xBB\xBF" "1,\xE5\xA4\xAA\r\n",
       {{1, 0, kMark}, {1, 0, kUtf8}}},
      // "あい" in UTF-8 (E3 81 82 E3 81 84) also parses as code page 932
      // pairs; its three-byte sequences make it UTF-8.
      {"utf8_that_also_parses_as_cp932", "1,A\n2,\xE3\x81\x82\xE3\x81\x84\n", {{2, 0, kUtf8}}},
      // Bytes C3 and A9 are half-width katakana: not UTF-8 once a lone C3
      // follows, and then code page 932 text.
      {"half_width_not_utf8", "1,\xC3\xA9\xC3\r\n", {}},
      {"utf8_two_byte_invalid_cp932", "1,\xC3\xA9\xE2\x80\x94\r\n", {{1, 0, kUtf8}}},
      {"several_utf8_lines", "1,\xE5\xA4\xAA\n2,B\n3,\xE9\x83\x8E\n4,\xE9\x83\x8E\n",
       {{1, 2, kUtf8}}},
      {"neither_utf8_nor_cp932", "1,A\x80\r\n2,\xFF\r\n", {{1, 1, kNot932}}},
      {"lone_lead_byte_at_the_end", "1,A\x91\r\n", {{1, 0, kNot932}}},
      {"last_line_without_line_end", "1,A\r\n2,B", {{2, 0, kOpen}}},
      {"last_line_cr_only", "1,A\r\n2,B\r", {{2, 0, kOpen}}},
      {"utf8_and_no_line_end", "1,\xE5\xA4\xAA", {{1, 0, kUtf8}, {1, 0, kOpen}}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<MasterTextProblem> got = CheckMasterText(c.bytes);
    ASSERT_EQ(got.size(), c.problems.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.problems[i].line);
      EXPECT_EQ(got[i].more_lines, c.problems[i].more_lines);
      EXPECT_NE(got[i].what.find(c.problems[i].says), std::string::npos) << got[i].what;
    }
  }
}

}  // namespace
}  // namespace mvra::app
