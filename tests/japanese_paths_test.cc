// Paths and names in code page 932 through a whole import on POSIX: a
// settings file written for Windows (backslashes) naming a data folder, a
// log folder and master files whose names hold so (83 5C), hyou (95 5C),
// nou (94 5C) and half-width katakana. Every path the library builds and
// returns is one this system opens, with the same bytes as on Windows
// except for the separators.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "card_image.h"
#include "mvra.h"
#include "profile.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

constexpr char kSo[] = "\x83\x5C";
constexpr char kHyou[] = "\x95\x5C";
constexpr char kNou[] = "\x94\x5C";
constexpr char kKa[] = "\xB6";  // half-width katakana, one byte

TEST(JapanesePaths, ImportOnPosixBuildsPathsThisSystemOpens) {
#ifdef _WIN32
  GTEST_SKIP() << "the separators are turned on POSIX only";
#else
  test::TempDir dir;
  // On disk: <tmp>/so/ka/data, <tmp>/hyou (log and masters).
  const std::string data = dir.path() + "/" + kSo + "/" + kKa + "/data";
  const std::string masters = dir.path() + "/" + kHyou;
  std::filesystem::create_directories(masters);
  const std::string crew_name = std::string(kNou) + ".csv";
  const std::string car_name = std::string(kKa) + kSo + ".csv";
  dir.WriteFile(std::string(kHyou) + "/" + crew_name,
                "12345678,Taro" + std::string(kSo) + ",x,Sales,y,1\n");
  dir.WriteFile(std::string(kHyou) + "/" + car_name,
                "4321,Truck " + std::string(kHyou) + "\r\n");
  // The settings file as written on Windows: backslashes after the folder
  // this test runs in.
  dir.WriteFile("mvra.ini", "[PathName]\r\nDataFolder=" + dir.path() + "\\" + kSo + "\\" + kKa +
                                "\\data\r\nFilePath=" + dir.path() + "\\" + kHyou +
                                "\r\n[FileName]\r\nCrewMasterFile=" + crew_name +
                                "\r\nCarMasterFile=" + car_name + "\r\n");
  const sim::Profile profile = sim::MakeProfile({.operations = 2, .drivers = 1, .cars = 1});
  ASSERT_TRUE(sim::MakeRecorderCard(profile, {.with_24h = false}).SaveTo(dir.Path("card.img")));
  ::setenv("VEXIO_CARD", dir.Path("card.img").c_str(), 1);
  ::unsetenv("VEXIO_FAULT");
  ::unsetenv("VEXIO_TRACE");

  std::int32_t rw = 0;
  ASSERT_EQ(MVRA_Open(nullptr, &rw, dir.Path("mvra.ini").c_str(), "Lib"), 0);
  std::int32_t count = 0;
  char first[MVRA_MAX_PATH] = {};
  ASSERT_EQ(MVRA_CardRead(rw, 1, &count, first), 0);
  ASSERT_EQ(count, 2);
  const std::string folder = data + "/Data/Public/RecData/20231114/";
  EXPECT_EQ(std::string(first), folder + "12345678_00004321_001.bin");
  for (std::int32_t n = 1; n <= count; ++n) {
    char path[MVRA_MAX_PATH] = {};
    const std::int32_t rc = MVRA_GetCardReadSaveFilePath(n, path);
    EXPECT_TRUE(rc == 0 || rc == 11) << rc;
    const std::string p = path;
    EXPECT_EQ(p.substr(0, folder.size()), folder);
    EXPECT_TRUE(std::filesystem::exists(p)) << p;
    EXPECT_TRUE(std::filesystem::exists(p + ".org")) << p;

    // The names come from the masters, byte for byte.
    OptData_BasicInfo info{};
    ASSERT_EQ(MVRA_OptionDataRead(path), 0);
    ASSERT_EQ(MVRA_GetOpt_BasicInfo(&info), 0);
    EXPECT_EQ(std::string(info.szDriverName), "Taro" + std::string(kSo));
    EXPECT_EQ(std::string(info.szCarName), "Truck " + std::string(kHyou));
  }

  // A failure's line goes to the log folder of the settings.
  char path[MVRA_MAX_PATH];
  EXPECT_NE(MVRA_GetCardReadSaveFilePath(99, path), 0);
  std::vector<std::string> logs;
  for (const auto& entry : std::filesystem::directory_iterator(masters)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("Lib_", 0) == 0) logs.push_back(name);
  }
  EXPECT_EQ(logs.size(), 1u);
  ASSERT_EQ(MVRA_Close(nullptr), 0);
  ::unsetenv("VEXIO_CARD");
#endif
}

}  // namespace
}  // namespace mvra
