// Where the card reader driver is looked for, seen from a program linked to
// the shared library (mvra_open_probe): a driver planted in the current
// folder is never loaded, and one beside the library is loaded first. The
// planted driver's open answers 4242, so an open that loaded it returns
// 14242.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mvra.h"
#include "support/temp_dir.h"

namespace mvra {
namespace {

namespace fs = std::filesystem;

constexpr int kPlantedOpen = 14242;

#if defined(_WIN32)
constexpr const char* kProbe = "mvra_open_probe.exe";
constexpr const char* kLibrary = "mvra.dll";
constexpr const char* kDriver = "Vexio.dll";
#else
constexpr const char* kProbe = "mvra_open_probe";
// The name a program linked to the library asks the loader for: its
// SONAME, libmvra.so.MAJOR.
#define MVRA_TEST_STR2(x) #x
#define MVRA_TEST_STR(x) MVRA_TEST_STR2(x)
constexpr const char* kLibrary = "libmvra.so." MVRA_TEST_STR(MVRA_VERSION_MAJOR);
constexpr const char* kDriver = "libVexio.so";
#endif

class DriverSearchTest : public ::testing::Test {
 protected:
  // Copies `name` from `from` into the folder `to` of the scratch folder.
  void Copy(const std::string& from, const char* name, const std::string& to) {
    fs::create_directories(scratch_.Path(to));
    fs::copy_file(fs::path(from) / name, fs::path(scratch_.Path(to)) / name,
                  fs::copy_options::overwrite_existing);
  }

  // Runs `probe` with the scratch folder `cwd` as the current folder and
  // returns the status its open printed (-1 when it printed none). On
  // POSIX `library_path` is the loader's LD_LIBRARY_PATH, and no card
  // image is named for the driver.
  int OpenFrom(const std::string& probe, const std::string& cwd,
               [[maybe_unused]] const std::string& library_path) {
    fs::create_directories(scratch_.Path(cwd));
    const std::string out = scratch_.Path("out");
#if defined(_WIN32)
    // The outer pair of quotes is the one cmd /c removes.
    const std::string cmd = "\"cd /d \"" + scratch_.Path(cwd) + "\" && \"" + probe + "\" >\"" +
                            out + "\"\"";
#else
    const std::string cmd = "cd '" + scratch_.Path(cwd) +
                            "' && env -u VEXIO_CARD LD_LIBRARY_PATH='" + library_path + "' '" +
                            probe + "' >'" + out + "'";
#endif
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string printed = scratch_.ReadFile("out");
    return printed.empty() ? -1 : std::atoi(printed.c_str());
  }

  test::TempDir scratch_;
};

#if defined(_WIN32)

// Neither beside mvra.dll nor beside the program nor in System32: the
// open finds no driver, although the current folder holds one.
TEST_F(DriverSearchTest, DriverPlantedInTheCurrentFolderIsNotLoaded) {
  Copy(MVRA_TEST_BIN_DIR, kProbe, "app");
  Copy(MVRA_TEST_BIN_DIR, kLibrary, "app");
  Copy(MVRA_TEST_PLANTED_DIR, kDriver, "cwd");
  const std::string probe = scratch_.Path("app/") + kProbe;
  EXPECT_EQ(OpenFrom(probe, "cwd", ""), 9010);

  // The same driver beside mvra.dll is the one loaded.
  Copy(MVRA_TEST_PLANTED_DIR, kDriver, "app");
  EXPECT_EQ(OpenFrom(probe, "cwd", ""), kPlantedOpen);
}

#else

// An empty entry of LD_LIBRARY_PATH stands for the current folder, which
// the loader's search would reach before the library's own folder.
TEST_F(DriverSearchTest, DriverPlantedInTheCurrentFolderIsNotLoaded) {
  Copy(MVRA_TEST_PLANTED_DIR, kDriver, "cwd");
  const int rc = OpenFrom(std::string(MVRA_TEST_BIN_DIR "/") + kProbe, "cwd", ":/nonexistent");
  EXPECT_NE(rc, kPlantedOpen) << "the driver of the current folder was loaded";
  // The build's driver beside the library, with no card image named.
  EXPECT_TRUE(rc == 0 || rc == 9000) << rc;
}

// Beside libmvra.so comes before the loader's search: the loader's path
// names a folder with the build's driver first, then the folder of a copy
// of libmvra.so with the planted driver beside it.
TEST_F(DriverSearchTest, DriverBesideTheLibraryComesFirst) {
  Copy(MVRA_TEST_LIB_DIR, kDriver, "other");
  Copy(MVRA_TEST_LIB_DIR, kLibrary, "lib");
  Copy(MVRA_TEST_PLANTED_DIR, kDriver, "lib");
  const std::string path = scratch_.Path("other") + ":" + scratch_.Path("lib");
  EXPECT_EQ(OpenFrom(std::string(MVRA_TEST_BIN_DIR "/") + kProbe, "cwd", path), kPlantedOpen);
}

#endif

}  // namespace
}  // namespace mvra
