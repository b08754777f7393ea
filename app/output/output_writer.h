// The one way the application writes a file for the user (reports,
// charts, exports, card images).
//
// It never writes over what the recording lives in: a record file or its
// companion (by their header and by their naming), a backup, a saved card
// image, the catalog, anything inside the data folder, or any input of the
// same command (by file identity, not by spelling). Nor a folder, a
// device, a FIFO, or a symbolic link. An existing regular file is replaced
// only with --force, the one rule of every writing command.
//
// The bytes go to a new file in the target's folder, created exclusively
// under an unpredictable name without following links; Commit flushes it
// and renames it into place. Until then, and on any failure, the target
// holds what it held and the temporary file is removed.
#ifndef MVRA_APP_OUTPUT_OUTPUT_WRITER_H_
#define MVRA_APP_OUTPUT_OUTPUT_WRITER_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mvra::platform {
class NewFile;
}

namespace mvra::app {

// What a command tells the writer about its target.
struct OutputRules {
  bool force = false;               // --force (kForceFlag): an existing regular file may be replaced
  std::vector<std::string> inputs;  // the files the command reads
  std::string data_folder;          // the settings' data folder; empty without settings
};

// Why `path` must not be written under `rules`: the file named, why, and
// what to do. Empty when it may be written.
std::string RefusalOf(const std::string& path, const OutputRules& rules);

class OutputWriter {
 public:
  OutputWriter();
  ~OutputWriter();  // removes the temporary file unless committed
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // Checks `path` (RefusalOf) and creates the temporary file beside it.
  bool Open(const std::string& path, const OutputRules& rules);
  // Appends at the current position; Seek moves it, past the end for a
  // sparse file. After a failure every further call fails.
  bool Write(std::span<const std::uint8_t> bytes);
  bool Write(std::string_view text);
  bool Seek(std::uint64_t offset);
  // Drops what was written and starts again with a new temporary file, as
  // Open did.
  bool Restart() { return Open(path_, rules_); }
  // Checks the target again (it may have changed while the output was
  // made), flushes and renames the file into place.
  bool Commit();

  // What failed, as a sentence that names the file.
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& what);

  std::string path_;
  OutputRules rules_;
  std::unique_ptr<platform::NewFile> file_;
  std::string error_;
};

// Writes `bytes` to `path` whole through an OutputWriter; false with the
// reason in *why.
bool WriteOutputFile(const std::string& path, const OutputRules& rules, std::string_view bytes,
                     std::string* why);

}  // namespace mvra::app

#endif  // MVRA_APP_OUTPUT_OUTPUT_WRITER_H_
