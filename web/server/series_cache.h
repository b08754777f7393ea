// The decoded series of the last record asked for, kept on the library
// thread so that another window of it (a zoom) is read from memory rather
// than decoded again. One record at most: its memory is bounded by the
// longest record.
//
// The record is kept with its path and its file's status (size, times of
// the last write and status change, volume and file number): a file
// rewritten, replaced or renamed into place since is decoded again.
#ifndef MVRA_WEB_SERVER_SERIES_CACHE_H_
#define MVRA_WEB_SERVER_SERIES_CACHE_H_

#include <string>

#include "app/output/io.h"
#include "app/session/expansion.h"
#include "platform/file_stamp.h"

namespace mvra::web {

class SeriesCache {
 public:
  // The window `range` of the record file `path` as DecodeForCommand gives
  // it with the default options, in the fields SeriesWindow fills; the same
  // exit code and messages on io. For the library thread only.
  int Window(const app::Output& io, const char* command, const std::string& path,
             const MVRA_RANGE_TIME& range, app::RecordData* window);

 private:
  bool kept_ = false;
  std::string path_;
  platform::FileStatus status_;
  app::RecordData whole_;
};

}  // namespace mvra::web

#endif  // MVRA_WEB_SERVER_SERIES_CACHE_H_
