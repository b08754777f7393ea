/*
 * Checks how a folder path is split and created one level at a time, and which failures along the
 * way count. Most tests put a recording environment in place of the platform, so they can compare
 * the exact sequence of paths asked for and choose the result of each creation. The last test
 * works on a real temporary directory and relies on the recording environment having been removed.
 */
#include "card/folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/folder_recording_env.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

using platform::IoError;
using test::TempDir;

class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetEnv(&env_); }
  // Must run before env_ is destroyed, or the platform layer would keep a pointer to a dead
  // object.
  void TearDown() override { platform::SetEnv(nullptr); }
  test::FolderRecordingEnv env_;
};

// The scan has to step over double-byte characters as pairs. In the UTF-8 row, 0xE3 0x83 reads as
// one pair and leaves the lead byte 0x87 right before the slash, which must still separate.
TEST_F(FoldersTest, CreatesEachPrefixUpToASeparatorAndTheWholePath) {
  struct Case {
    const char* name;
    // A hex escape swallows every hex digit after it, so a name that continues with a letter from
    // a to f needs a split literal.
    std::string path;
    std::vector<std::string> made;
  } cases[] = {
      {"drive path", "C:\\D\\Data", {"C:\\", "C:\\D\\", "C:\\D\\Data"}},
      {"trailing separator", "C:\\D\\", {"C:\\", "C:\\D\\"}},
      {"mixed separators", "/home/u/V\\Data\\P",
       {"/", "/home/", "/home/u/", "/home/u/V\\", "/home/u/V\\Data\\", "/home/u/V\\Data\\P"}},
      // 0x95 0x5C is one double-byte character, not a name and a separator.
      {"double-byte character ending in 0x5C", "C:\\a\x95\x5C\\b",
       {"C:\\", "C:\\a\x95\x5C\\", "C:\\a\x95\x5C\\b"}},
      {"double-byte character at the end", "C:\\a\x95\x5C", {"C:\\", "C:\\a\x95\x5C"}},
      // A '/' is never the second byte of a double-byte character.
      {"UTF-8 name before a slash", "/d/\xE3\x83\x87/x",
       {"/", "/d/", "/d/\xE3\x83\x87/", "/d/\xE3\x83\x87/x"}},
      {"lone high byte at the end", "a\\\xE3", {"a\\", "a\\\xE3"}},
      // So, hyou and nou end in 0x5C; a half-width katakana is one byte,
      // so the backslash after it separates.
      {"so hyou nou in folder names", "C:\\\x83\x5C\\\x95\x5C\x94\x5C\\d",
       {"C:\\", "C:\\\x83\x5C\\", "C:\\\x83\x5C\\\x95\x5C\x94\x5C\\",
        "C:\\\x83\x5C\\\x95\x5C\x94\x5C\\d"}},
      {"half-width katakana before a separator", "C:\\\xB1\\d",
       {"C:\\", "C:\\\xB1\\", "C:\\\xB1\\d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is shared by all rows, so the record must be emptied for each.
    env_.made.clear();
    EXPECT_EQ(fnCreateFolders(c.path), kOk);
    EXPECT_EQ(env_.made, c.made);
  }
}

// A failure above the last folder is ignored, since a real problem there also makes the last
// creation fail. An existing folder counts as success, and so does a bare root.
TEST_F(FoldersTest, OnlyTheLastFolderDecides) {
  struct Case {
    const char* name;
    std::string path;
    IoError result;
    std::string fail_on;
    Status status;
  } cases[] = {
      {"existing folders", "C:\\D\\E", IoError::kExists, "", kOk},
      {"a root cannot be created", "C:\\D\\E", IoError::kOk, "C:\\", kOk},
      {"a bare root", "C:\\", IoError::kOk, "C:\\", kOk},
      {"the last folder fails", "C:\\D\\E", IoError::kOk, "C:\\D\\E", kFolderCreate},
      {"the last folder fails behind its separator", "C:\\D\\", IoError::kOk, "C:\\D\\",
       kFolderCreate},
      {"missing parent", "C:\\D\\E", IoError::kNotFound, "", kFolderCreate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.result = c.result;
    env_.fail_on = c.fail_on;
    EXPECT_EQ(fnCreateFolders(c.path), c.status);
  }
}

// The prefix has 3 characters: 3 + 257 = 260 is accepted, 3 + 258 = 261 is refused.
TEST_F(FoldersTest, PathLongerThan260Is3000BeforeAnyFolder) {
  EXPECT_EQ(fnCreateFolders("C:\\" + std::string(257, 'a')), kOk);
  env_.made.clear();
  EXPECT_EQ(fnCreateFolders("C:\\" + std::string(258, 'a')), kFolderCreate);
  EXPECT_TRUE(env_.made.empty());
}

TEST(FoldersOnDiskTest, DeepPathsAndExistingFolders) {
  TempDir dir;
  const std::string deep = dir.path() + "\\Data\\Public/2026\\01";
  ASSERT_EQ(fnCreateFolders(deep), kOk);
  EXPECT_TRUE(dir.Exists("Data/Public/2026/01"));
  EXPECT_EQ(fnCreateFolders(deep), kOk);
  EXPECT_EQ(fnCreateFolders(deep + "\\"), kOk);
  dir.WriteFile("plain", "not a folder");
  // A plain file in the middle of the path makes the last creation fail.
  EXPECT_EQ(fnCreateFolders(dir.path() + "\\plain\\sub"), kFolderCreate);
}

}  // namespace
}  // namespace mvra
