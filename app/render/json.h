// A small JSON writer for the application's --json output: objects,
// arrays, strings, numbers, booleans and null, written as they come, with
// commas and escaping handled here. Three kinds of string: String for
// the application's own UTF-8 words, Text for library text (code page
// 932) and Path for a file path, each converted by the rule of text.h.
// Control characters are escaped, and a byte that is not UTF-8 becomes
// "\xNN", so the document is valid whatever it is given.
#ifndef MVRA_APP_RENDER_JSON_H_
#define MVRA_APP_RENDER_JSON_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mvra::app {

class JsonWriter {
 public:
  // `indent` 0 writes one line; otherwise nested values go on their own
  // lines, indented by that many spaces a level.
  explicit JsonWriter(int indent = 2) : indent_(indent) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // The key of the next value inside an object.
  JsonWriter& Key(std::string_view key);

  JsonWriter& String(std::string_view utf8);
  // Library text (code page 932) as a JSON string.
  JsonWriter& Text(std::string_view cp932);
  // A file path (UTF-8 or code page 932, see PathText) as a JSON string.
  JsonWriter& Path(std::string_view path);
  JsonWriter& Number(std::int64_t value);
  // A number with `decimals` digits after the point (e.g. km/h to 0.1).
  JsonWriter& Fixed(std::int64_t scaled, int decimals);
  JsonWriter& Double(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();

  // Key(k) then the value.
  JsonWriter& Field(std::string_view key, std::string_view utf8) { return Key(key).String(utf8); }
  JsonWriter& Field(std::string_view key, const char* utf8) { return Key(key).String(utf8); }
  JsonWriter& Field(std::string_view key, std::int64_t value) { return Key(key).Number(value); }
  JsonWriter& Field(std::string_view key, int value) { return Key(key).Number(value); }
  JsonWriter& Field(std::string_view key, bool value) { return Key(key).Bool(value); }
  JsonWriter& PathField(std::string_view key, std::string_view path) { return Key(key).Path(path); }
  JsonWriter& TextField(std::string_view key, std::string_view cp932) { return Key(key).Text(cp932); }

  // The document so far, with a final newline once every value is closed.
  std::string str() const;

 private:
  void BeforeValue();
  void NewLine();
  void Close(char bracket);

  const int indent_;
  std::string out_;
  // One entry per open container: whether it already holds a value.
  std::vector<bool> has_value_;
  bool after_key_ = false;
};

// `utf8` as a JSON string literal, quotes included (a byte that is not
// UTF-8 as "\xNN").
std::string JsonQuote(std::string_view utf8);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_JSON_H_
