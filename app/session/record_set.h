// The one way a command turns what it was given (record files and folders
// on the command line, or the catalog's rows of a folder) into the records
// it works on: each file once however it was named, each operation once
// however many files hold it, and what was left out, for the output.
//
// An operation is its kind (operation or day of 24-hour data), driver,
// car and start time. The driver and car are those of the file's name
// ("<driver>_<car>_<nnn>.bin", as the import names it, so that an edit of
// the codes in the basic info does not make a second operation), else
// those of its basic info; kind and start time come from the option part.
// Of the files that hold one operation the one that counts is an edited
// copy before one as an import wrote it (the edited one holds what the
// office typed), then the later stamp, then the later name. The others are
// set aside: never removed, only named.
#ifndef MVRA_APP_SESSION_RECORD_SET_H_
#define MVRA_APP_SESSION_RECORD_SET_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mvra::app {

// Record files named on the command line: a file stands for itself, a
// folder for every record file ("*.bin") below it, in name order. A file
// reached again (named twice, named and inside a folder named, spelled
// another way or through a link) is taken once, where it came first.
// Returns false with `error` for a name that is neither file nor folder.
[[nodiscard]] bool CollectRecordFiles(std::span<const std::string> names,
                                      std::vector<std::string>* files, std::string* error);

// A file set aside because `counted` holds the same operation.
struct Duplicate {
  std::string set_aside;
  std::string counted;
  bool counted_edited = false;  // `counted` was edited after its import
};

// A record file that could not be read, with the library's status.
struct Unreadable {
  std::string file;
  std::int32_t status = 0;
  std::string what;  // what failed, for people
};

// What a command was given and left out, and why.
struct LeftOut {
  std::vector<Duplicate> duplicates;
  std::vector<std::string> vanished;  // gone between the listing and the read
  std::vector<Unreadable> unreadable;
  bool empty() const { return duplicates.empty() && vanished.empty() && unreadable.empty(); }
};

struct RecordSet {
  std::vector<std::string> files;  // each file once, each operation once, in the order given
  LeftOut left_out;
};

// One file per operation of `files` (each file once, as CollectRecordFiles
// gives them). A file that is gone when it is looked into is left out as
// vanished; one whose option part cannot be read holds no known operation
// and stays, for the command's own read to report.
RecordSet OnePerOperation(std::span<const std::string> files);

// The same, for files whose basic-info start time is known already (the
// catalog's rows): only files that share a start time are looked into.
RecordSet OnePerOperation(std::span<const std::string> files,
                          std::span<const std::uint32_t> start_times);

// Keeps of `left_out` the duplicates whose counted file `used` holds, so
// that a filtered command names only what it set aside from its own
// records.
void KeepDuplicatesOf(std::span<const std::string> used, LeftOut* left_out);

// Notes in `left_out` a file the library could not read (`status`, with
// `what` failed): as vanished when it is gone, else as unreadable. True
// for an unreadable one, which the command reports as a failure.
bool NoteNotRead(const std::string& path, std::int32_t status, const std::string& what,
                 LeftOut* left_out);

// True when `path` no longer names a file: a record file that was there
// when the folder was listed and is gone when it is read (an import
// removes the older copies it replaces) is left out, not a failure.
bool Vanished(const std::string& path);

}  // namespace mvra::app

#endif  // MVRA_APP_SESSION_RECORD_SET_H_
