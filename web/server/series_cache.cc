#include "web/server/series_cache.h"

#include <utility>

namespace mvra::web {
namespace {

bool SameFile(const platform::FileStatus& a, const platform::FileStatus& b) {
  return a.size == b.size && a.write_time == b.write_time && a.change_time == b.change_time &&
         a.identity == b.identity;
}

}  // namespace

int SeriesCache::Window(const app::Output& io, const char* command, const std::string& path,
                        const MVRA_RANGE_TIME& range, app::RecordData* window) {
  platform::FileStatus now;
  const bool stamped = platform::StatRegularFile(path, &now);
  if (!stamped || !kept_ || path != path_ || !SameFile(now, status_)) {
    kept_ = false;
    whole_ = app::RecordData{};
    // The whole record, stamped before it is read: a file changed while it
    // is decoded differs from the stamp next time.
    app::DecodeOptions options;
    options.running_distance = true;
    std::string what;
    if (!stamped || app::DecodeRecord(path, MVRA_RANGE_TIME{}, options, &whole_, &what) != 0) {
      // Whatever failed, the decode of the window says so as it would.
      whole_ = app::RecordData{};
      return app::DecodeForCommand(io, command, path, range, app::DecodeOptions{}, window);
    }
    kept_ = true;
    path_ = path;
    status_ = now;
  }
  app::SeriesWindow(whole_, range, window);
  return app::WindowOutcome(io, command, range, *window);
}

}  // namespace mvra::web
