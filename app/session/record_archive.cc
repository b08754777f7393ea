#include "app/session/record_archive.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/rules/record_check.h"
#include "app/session/record_busy.h"
#include "base/calendar.h"
#include "platform/move_file.h"

namespace mvra::app {
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::int64_t LocalToday() {
  const std::time_t t = std::time(nullptr);
  const std::tm* now = std::localtime(&t);
  if (now == nullptr) return static_cast<std::int64_t>(t) / kSecondsPerDay;
  return DaysFromCivil(now->tm_year + 1900, now->tm_mon + 1, now->tm_mday);
}

std::int64_t FirstKeptDay(std::int64_t today, std::int32_t save_period) {
  return today - std::max<std::int32_t>(save_period, 0);
}

std::vector<std::string> CompanionsOf(const std::string& record) {
  const fs::path path(record);
  const std::string name = path.filename().string();
  std::vector<std::string> numbered;
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string other = it->path().filename().string();
    if (other.size() <= name.size() || other.compare(0, name.size(), name) != 0) continue;
    const std::string_view rest = std::string_view(other).substr(name.size());
    const bool known = rest == ".org" || rest == ".bak" ||
                       (rest.size() > 5 && rest.substr(0, 5) == ".bak." && AllDigits(rest.substr(5)));
    if (!known || !it->is_regular_file(ec)) continue;
    out.push_back((path.parent_path() / other).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<DueRecord> DueForPruning(std::span<const std::string> records,
                                     std::int64_t first_kept_day, LeftOut* left_out) {
  std::vector<DueRecord> due;
  for (const std::string& path : records) {
    OptData_BasicInfo info{};
    if (const std::int32_t rc = ReadBasicInfo(path, &info); rc != 0) {
      NoteNotRead(path, rc, "the basic info cannot be read", left_out);
      continue;
    }
    const auto start = static_cast<std::uint32_t>(info.lRecStartTime);
    if (static_cast<std::int64_t>(start) / kSecondsPerDay >= first_kept_day) continue;
    due.push_back({path, start, CompanionsOf(path)});
  }
  return due;
}

std::vector<ArchiveMove> ArchivePlan(std::span<const DueRecord> due, const std::string& folder,
                                     const std::string& archive) {
  std::vector<ArchiveMove> plan;
  const std::string below = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  auto target = [&](const std::string& from) {
    const std::string rest =
        from.compare(0, below.size(), below) == 0 ? from.substr(below.size())
                                                  : fs::path(from).filename().generic_string();
    return (fs::path(archive) / rest).generic_string();
  };
  for (const DueRecord& d : due) {
    plan.push_back({d.record, target(d.record)});
    for (const std::string& c : d.companions) plan.push_back({c, target(c)});
  }
  return plan;
}

std::vector<std::string> TakenTargets(std::span<const ArchiveMove> plan) {
  std::vector<std::string> taken;
  for (const ArchiveMove& m : plan) {
    // A name that cannot be looked into counts as taken.
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(m.to, ec);
    if (st.type() != fs::file_type::not_found) taken.push_back(m.to);
  }
  return taken;
}

namespace {

bool Inside(const std::string& path, const std::string& folder) {
  return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

}  // namespace

std::string ArchiveFolderRefusal(const std::string& archive, const std::string& folder,
                                 const std::string& records_folder) {
  if (Inside(archive, folder) || Inside(archive, records_folder) || Inside(folder, archive)) {
    return "the archive must be a folder outside " + folder + " and " + records_folder;
  }
  std::error_code ec;
  const fs::file_status st = fs::status(archive, ec);
  if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::directory) {
    return "the archive " + archive + " is not a folder";
  }
  return "";
}

bool MoveToArchive(std::span<const ArchiveMove> plan, std::vector<ArchiveMove>* moved,
                   std::string* error) {
  for (const ArchiveMove& m : plan) {
    std::error_code ec;
    fs::create_directories(fs::path(m.to).parent_path(), ec);
    if (ec) {
      *error = "cannot make the folder of " + m.to + ": " + ec.message();
      return false;
    }
    std::string why;
    switch (platform::MoveFileNoReplace(m.from, m.to, &why)) {
      case platform::MoveResult::kMoved:
        moved->push_back(m);
        continue;
      case platform::MoveResult::kTargetExists:
        *error = m.to + " is there already; " + m.from + " was left where it is";
        return false;
      case platform::MoveResult::kFailed:
        *error = "cannot move " + m.from + " to " + m.to + ": " + why;
        return false;
    }
  }
  return true;
}

ArchiveOutcome ArchiveRecords(std::span<const DueRecord> due, const std::string& folder,
                              const std::string& archive) {
  ArchiveOutcome outcome;
  outcome.taken = TakenTargets(ArchivePlan(due, folder, archive));
  if (!outcome.taken.empty()) return outcome;
  for (const DueRecord& d : due) {
    std::unique_ptr<platform::EditLock> edit;
    if (!LockRecordEdit(d.record, &edit)) {
      outcome.busy.push_back(d.record);
      continue;
    }
    const DueRecord one[] = {d};
    const std::size_t before = outcome.moved.size();
    const bool moved = MoveToArchive(ArchivePlan(one, folder, archive), &outcome.moved,
                                     &outcome.error);
    if (outcome.moved.size() > before) outcome.archived.push_back(d.record);
    if (!moved) break;
  }
  return outcome;
}

}  // namespace mvra::app
