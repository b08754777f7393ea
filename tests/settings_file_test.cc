// The settings file's one reading, over a lookup of keys and one of
// environment variables: it takes the file's values and the environment
// from what it is handed, and nothing else.
#include "base/settings_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/text.h"
#include "platform/profile.h"

namespace mvra {
namespace {

// A settings file as a table of (section, key) -> value, answered as the
// profile functions answer.
class TableSource final : public SettingsSource {
 public:
  explicit TableSource(std::map<std::pair<std::string, std::string>, std::string> values)
      : values_(std::move(values)) {}
  void Text(const char* section, const char* key, const char* fallback,
            std::span<char> out) override {
    asked_.push_back(std::string(section) + "/" + key);
    const auto it = values_.find({section, key});
    platform::CutText(it != values_.end() ? std::string_view(it->second) : fallback, out);
  }
  std::int32_t Integer(const char* section, const char* key, std::int32_t fallback) override {
    asked_.push_back(std::string(section) + "/" + key);
    const auto it = values_.find({section, key});
    return it != values_.end() ? platform::ParseProfileInt(it->second) : fallback;
  }
  const std::vector<std::string>& asked() const { return asked_; }

 private:
  std::map<std::pair<std::string, std::string>, std::string> values_;
  std::vector<std::string> asked_;
};

TEST(SettingsFile, ReadsTheFileAndTheEnvironmentItIsHanded) {
  TableSource file({{{"PathName", "DataFolder"}, "%Root%\\data"},
                    {{"PathName", "FilePath"}, "%Missing%\\log"},
                    {{"PathName", "LanguageFile"}, "%Root%\\lang.txt"},
                    {{"General", "AdminName2"}, "Chief"},
                    {{"Setting", "StopTime"}, "100"},
                    {{"Setting", "SavePeriod"}, "399"},
                    {{"Setting", "CardReadSize"}, "0"}});
  std::vector<std::string> looked_up;
  const EnvironmentLookup environment = [&](const std::string& name, std::string* value) {
    looked_up.push_back(name);
    if (name != "Root") return false;
    *value = "/srv";
    return true;
  };
  Settings s;
  std::memset(&s, 0x5A, sizeof s);
  ReadSettings(file, environment, &s);
  // Only the two folders expand a reference, each from the lookup given.
  EXPECT_EQ(looked_up, (std::vector<std::string>{"Root", "Missing"}));
  EXPECT_EQ(FieldText(s.szDataFolder), NativeSeparators("/srv\\data"));
  EXPECT_EQ(FieldText(s.szFilePath), NativeSeparators("%Missing%\\log"));
  EXPECT_EQ(FieldText(s.szLanguageFile), NativeSeparators("%Root%\\lang.txt"));
  EXPECT_STREQ(s.szAdminName[1], "Chief");
  EXPECT_STREQ(s.szAdminName[0], "");
  EXPECT_STREQ(s.szCarMasterFile, "Car.csv");
  EXPECT_EQ(s.lStopTime, 100);
  EXPECT_EQ(s.lSavePeriod, 400);
  EXPECT_EQ(s.lDllLogPeriod, 60);
  EXPECT_EQ(s.lCardReadSize, kDefaultCardReadSize);
  // Every field was written: none keeps what the record held before.
  EXPECT_EQ(file.asked().size(), 35u);
  const std::string held(reinterpret_cast<const char*>(s.szAdminPass[11]), kNameField);
  EXPECT_EQ(held, std::string(kNameField, '\0'));

  // The language file gives the two texts and touches nothing else.
  const Settings before = s;
  TableSource language({{{"Velmora_Dll", "NoMatchDriver"}, "nobody at all, too long"},
                        {{"Velmora_Dll", "NoMatchCar"}, "no car"}});
  ReadLanguageTexts(language, &s);
  EXPECT_STREQ(s.szNoMatchDriver, "nobody at all, t");  // cut to its 17 bytes
  EXPECT_STREQ(s.szNoMatchCar, "no car");
  EXPECT_EQ(std::memcmp(&s, &before, offsetof(Settings, szNoMatchDriver)), 0);
}

TEST(SettingsFile, FileTextFromItsBytes) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"[A]\r\nk=v\r\n", "[A]\r\nk=v\r\n"},
      {"", ""},
      {"\xFF", "\xFF"},  // one byte is no mark
      {std::string("\xFF\xFE[\0A\0]\0", 8), "[A]"},
      {std::string("\xFE\xFF\0[\0A\0]", 8), "[A]"},
      // The code page's character for U+3042, and an odd last byte dropped.
      {std::string("\xFF\xFE\x42\x30k\0x", 7), "\x82\xA0k"},
      {"\xEF\xBB\xBF[A]", "\xEF\xBB\xBF[A]"},  // UTF-8's mark is the reader's to skip
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFileText(c.bytes), c.text) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace mvra
