#include "app/session/import_summary.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/catalog/rule_cache.h"
#include "app/session/current_masters.h"
#include "app/session/master_names.h"
#include "app/session/library.h"
#include "mvra.h"

namespace mvra::app {
namespace {

// "YYYY-MM-DD" of a record file's date folder ("YYYYMMDD"), or empty.
std::string DayOf(const std::string& path) {
  const std::size_t name = path.find_last_of("/\\");
  if (name == std::string::npos || name < 8) return "";
  const std::string folder = path.substr(name - 8, 8);
  if (folder.find_first_not_of("0123456789") != std::string::npos) return "";
  return folder.substr(0, 4) + "-" + folder.substr(4, 2) + "-" + folder.substr(6, 2);
}

std::string StoredName(const char* field, std::size_t width) {
  const auto* end = std::find(field, field + width, '\0');
  return std::string(field, end);
}

}  // namespace

std::int32_t CardDriverCode(std::int32_t rw, std::int32_t slot) {
  std::int32_t code = 0;
  return MVRA_GetDriverCode(rw, slot, &code) == MVRA_OK ? code : -1;
}

ImportSummary SummariseImport(const Output& io, const char* command,
                              const ImportOutcome& outcome, std::int32_t card_driver,
                              const CachedRecords& catalogued) {
  ImportSummary s;
  s.replaced = outcome.replaced;
  s.kept = outcome.kept;
  // The copies kept beside the files written hold the same operations:
  // one of each counts, as check counts them.
  std::vector<std::string> files = outcome.saved;
  files.insert(files.end(), outcome.kept.begin(), outcome.kept.end());
  const RecordSet set = OnePerOperation(files);
  const std::set<std::string> written(outcome.saved.begin(), outcome.saved.end());
  for (const Duplicate& d : set.left_out.duplicates) {
    if (written.count(d.set_aside) != 0) s.set_aside.push_back(d);
  }
  const CheckedRecords records =
      GatherChecks(io, command, set, RecordFilter{}, rules::Thresholds{}, catalogued);
  s.left_out.unreadable = records.left_out.unreadable;
  s.left_out.vanished = records.left_out.vanished;
  s.findings = CheckAll(records.checked, rules::Thresholds{}).findings;

  const std::set<std::string> day_files(records.day_file_paths.begin(),
                                        records.day_file_paths.end());
  std::set<std::string> days;
  for (const std::string& p : outcome.saved) {
    (day_files.count(p) != 0 ? s.day_files : s.operations).push_back(p);
    if (const std::string day = DayOf(p); !day.empty()) days.insert(day);
  }
  s.days.assign(days.begin(), days.end());

  // Names as shown today: the master's where it has the code, else the
  // name the record holds.
  const CurrentMasters masters = ReadCurrentMasters();
  std::map<std::int32_t, std::string> stored;
  for (const RecordCheck& r : records.checked) {
    stored.emplace(r.info.lDriverCode,
                   StoredName(r.info.szDriverName, sizeof r.info.szDriverName));
  }
  auto name_of = [&](std::int32_t code) {
    if (const std::string* name = masters.NameOf(Master::kCrew, code)) return *name;
    const auto it = stored.find(code);
    return it == stored.end() ? std::string() : it->second;
  };
  for (const auto& [code, name] : stored) s.drivers.push_back({code, name_of(code)});
  s.from_card = card_driver >= 0;
  if (s.from_card) s.card_driver = {card_driver, name_of(card_driver)};
  return s;
}

}  // namespace mvra::app
