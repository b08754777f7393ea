/*
 * Each TempDir object makes one new folder under gtest's temporary root in its constructor and
 * deletes it in its destructor. The helpers in between build their paths from the stored folder
 * name, and failures to write a file or make a folder are reported through gtest's EXPECT macros.
 * If no folder could be made, the stored name stays empty and the destructor deletes nothing.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace mvra::test {
namespace {

std::string TestName() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test gtest has no current test info, so the name falls back to "mvra".
  std::string name = info == nullptr
                         ? std::string("mvra")
                         : std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    // Parameterized tests have '/' in their names, which would add a path level here: "A/B.c/0"
    // becomes "A_B.c_0".
    if (!ok) c = '_';
  }
  return name;
}

}  // namespace

TempDir::TempDir() {
  namespace fs = std::filesystem;
  std::random_device random;
  std::mt19937_64 gen((static_cast<std::uint64_t>(random()) << 32) ^ random());
  fs::path root = testing::TempDir();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "mvra_" << TestName() << "_" << std::hex << gen();
    fs::path candidate = root / name.str();
    std::error_code ec;
    // create_directory returns false for a folder that already exists, so a name in use leads to
    // another random one.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
  ADD_FAILURE() << "cannot create a temporary folder under " << root;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

void TempDir::WriteFile(std::string_view name, std::string_view contents) const {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  EXPECT_TRUE(out.good()) << "cannot write " << Path(name);
}

void TempDir::WriteFile(std::string_view name, std::span<const std::uint8_t> contents) const {
  WriteFile(name, std::string_view(reinterpret_cast<const char*>(contents.data()),
                                   contents.size()));
}

std::string TempDir::ReadFile(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDir::Exists(std::string_view name) const {
  std::error_code ec;
  return std::filesystem::exists(Path(name), ec);
}

void TempDir::MakeFolder(std::string_view name) const {
  std::error_code ec;
  std::filesystem::create_directories(Path(name), ec);
  EXPECT_FALSE(ec) << "cannot create " << Path(name);
}

}  // namespace mvra::test
