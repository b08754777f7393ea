#include "app/session/name_refresh.h"

#include <memory>

#include "app/session/basic_info_fields.h"
#include "app/session/record_busy.h"

namespace mvra::app {
namespace {

template <std::size_t N>
std::string Held(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

}  // namespace

std::vector<BasicInfoChange> NameChangesOf(const OptData_BasicInfo& info,
                                           const CurrentMasters& masters) {
  std::vector<BasicInfoChange> changes;
  const struct {
    Master master;
    std::int32_t code;
    std::string held;
    const char* field;
  } names[] = {
      {Master::kCrew, info.lDriverCode, Held(info.szDriverName), "szDriverName"},
      {Master::kCar, info.lCarCode, Held(info.szCarName), "szCarName"},
  };
  for (const auto& n : names) {
    const std::string* now = masters.NameOf(n.master, n.code);
    if (now == nullptr || *now == n.held) continue;
    const BasicInfoField* field = FindBasicInfoField(n.field);
    if (field == nullptr) continue;
    changes.push_back({field, *now, n.field});
  }
  return changes;
}

int RefreshNames(const Output& io, const char* command, std::span<const std::string> files,
                 const CurrentMasters& masters, bool dry_run, std::vector<NameRefresh>* refreshed) {
  int rc = kExitOk;
  for (const std::string& path : files) {
    // Read, compared and written under the edit lock, as basic-info --set
    // does: a run beside this one finds the file busy.
    std::unique_ptr<platform::EditLock> edit;
    if (!dry_run && !LockRecordEdit(path, &edit)) {
      SayBusy(io, command, path);
      rc = kExitFailure;
      continue;
    }
    OptData_BasicInfo info{};
    if (ReadBasicInfoFor(io, command, path, &info) != kExitOk) {
      rc = kExitFailure;
      continue;
    }
    const std::vector<BasicInfoChange> changes = NameChangesOf(info, masters);
    if (changes.empty()) continue;
    NameRefresh r;
    r.file = path;
    for (const BasicInfoChange& c : changes) {
      r.fields.push_back({c.field->name, FieldValue(info, *c.field), c.value});
    }
    if (!dry_run) {
      OptData_BasicInfo written{};
      if (EditBasicInfo(io, command, path, changes, &written, &r.backup) != kExitOk) {
        rc = kExitFailure;
        continue;
      }
      r.written = true;
    }
    refreshed->push_back(std::move(r));
  }
  return rc;
}

}  // namespace mvra::app
