// The ids by which the API names record files. A request never carries a
// path: an id is looked up in this table, made from the record files
// found below the data folder, and only a path in it is ever opened.
// An id is the record's path hashed (16 hex digits), so it stays the same
// while the file keeps its name, across restarts of the server.
#ifndef MVRA_WEB_SERVER_RECORD_IDS_H_
#define MVRA_WEB_SERVER_RECORD_IDS_H_

#include <map>
#include <mutex>
#include <span>
#include <string>

namespace mvra::web {

// Whether `text` has the form of an id: 16 lower-case hex digits.
bool IsRecordId(const std::string& text);

// The id of the record file `path` (a catalog key).
std::string RecordIdOf(const std::string& path);

// Safe to use from many threads.
class RecordIds {
 public:
  // Replaces the table with `paths`.
  void Reset(std::span<const std::string> paths);
  // Adds `path`, keeping the others; its id.
  std::string Add(const std::string& path);
  // The path of `id`; false when the table has none.
  bool Find(const std::string& id, std::string* path) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> paths_;
};

// The ids of other offices' records, as the catalog server lists them:
// an id of the office and its path, in a table apart from RecordIds, so
// that no path of it can ever be taken for a file to open here.
class FleetIds {
 public:
  // The id of the record `path` of `office`, kept in the table.
  std::string Add(const std::string& office, const std::string& path);
  bool Find(const std::string& id, std::string* office, std::string* path) const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::pair<std::string, std::string>> records_;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_RECORD_IDS_H_
