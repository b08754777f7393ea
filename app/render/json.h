// A small JSON writer for the application's --json output: objects,
// arrays, strings, numbers, booleans and null, written as they come, with
// commas and escaping handled here. Strings are UTF-8 (convert library
// text with Cp932ToUtf8 first); control characters are escaped.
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

// `text` as a JSON string literal, quotes included.
std::string JsonQuote(std::string_view utf8);

}  // namespace mvra::app

#endif  // MVRA_APP_RENDER_JSON_H_
