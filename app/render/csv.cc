#include "app/render/csv.h"

namespace mvra::app {

std::string CsvField(std::string_view utf8) {
  const bool quote = utf8.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
  if (!quote) return std::string(utf8);
  std::string out = "\"";
  for (const char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

CsvWriter::CsvWriter(Form form) : line_end_(form.line_end) {
  if (form.bom) text_ = kUtf8Bom;
}

void CsvWriter::Row(std::span<const std::string> fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) text_ += ',';
    text_ += CsvField(fields[i]);
  }
  text_ += line_end_;
}

std::string CsvWriter::Take() {
  std::string out;
  out.swap(text_);
  return out;
}

}  // namespace mvra::app
