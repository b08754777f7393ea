// A fresh folder for one test, removed with everything in it at the end.
// Its name holds the test's name and a random part, so that tests running
// in parallel processes never share one.
#ifndef MVRA_TESTS_SUPPORT_TEMP_DIR_H_
#define MVRA_TESTS_SUPPORT_TEMP_DIR_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mvra::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, without a trailing separator.
  const std::string& path() const { return path_; }
  // `name` inside the folder ('/' joined; the library may add '\' parts).
  std::string Path(std::string_view name) const;

  // Test file helpers; they fail the current test on an I/O error.
  void WriteFile(std::string_view name, std::string_view contents) const;
  void WriteFile(std::string_view name, std::span<const std::uint8_t> contents) const;
  std::string ReadFile(std::string_view name) const;  // empty when absent
  bool Exists(std::string_view name) const;
  void MakeFolder(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_TEMP_DIR_H_
