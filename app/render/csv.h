// The application's CSV: RFC 4180 fields of UTF-8 text. Tables for people
// (list, check) start with a byte-order mark, so that a spreadsheet on a
// Japanese Windows reads the names as UTF-8 rather than as its own code
// page; the half-second series of export, a stream of numbers for
// scripts, has none. Lines end with a line feed, which the text output of
// Windows writes as CR LF like the rest of the application's output (a
// CR LF written here would come out as CR CR LF there).
#ifndef MVRA_APP_RENDER_CSV_H_
#define MVRA_APP_RENDER_CSV_H_

#include <span>
#include <string>
#include <string_view>

namespace mvra::app {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One field: as it is, or in double quotes (each quote doubled) when it
// holds a comma, a quote, a line end or space at either end.
std::string CsvField(std::string_view utf8);

class CsvWriter {
 public:
  struct Form {
    bool bom = true;
    std::string_view line_end = "\n";
  };
  CsvWriter() : CsvWriter(Form{}) {}
  explicit CsvWriter(Form form);

  // Appends one row of fields (UTF-8).
  void Row(std::span<const std::string> fields);
  void Row(std::initializer_list<std::string> fields) {
    Row(std::span<const std::string>(fields.begin(), fields.size()));
  }
  // The line end the rows take, for rows made in place (export).
  std::string_view line_end() const { return line_end_; }

  const std::string& str() const { return text_; }
  // What was written since the last Take, for a writer that streams.
  std::string Take();

 private:
  std::string_view line_end_;
  std::string text_;
};

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_CSV_H_
