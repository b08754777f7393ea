#include "app/catalog/fleet_rows.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace mvra::app {

bool IsOfficeName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '.';
  });
}

FleetListing ListFleet(const FleetRows& fleet, const ListFilter& filter,
                       const std::string& office) {
  FleetListing out;
  for (const auto& [name, entries] : fleet.offices) {
    if (!office.empty() && name != office) continue;
    std::vector<const CatalogEntry*> readable;
    for (const CatalogEntry& e : entries) {
      if (e.status != 0) {
        out.left_out.unreadable.push_back({e.path, e.status, e.problem});
        continue;
      }
      readable.push_back(&e);
    }
    std::stable_sort(readable.begin(), readable.end(),
                     [](const CatalogEntry* a, const CatalogEntry* b) {
                       return std::tie(a->figures.start, a->path) <
                              std::tie(b->figures.start, b->path);
                     });
    // Copies of one operation (a file imported twice, an edited file's
    // companion) are one operation: the first by path counts.
    using Operation = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, int>;
    std::map<Operation, const CatalogEntry*> seen;
    std::vector<const CatalogEntry*> by_path = readable;
    std::sort(by_path.begin(), by_path.end(),
              [](const CatalogEntry* a, const CatalogEntry* b) { return a->path < b->path; });
    std::set<const CatalogEntry*> dropped;
    for (const CatalogEntry* e : by_path) {
      const OptData_BasicInfo& i = e->figures.info;
      const Operation key{i.lRecStartTime, i.lRecEndTime, i.lDriverCode, i.lCarCode,
                          static_cast<int>(e->figures.kind)};
      const auto [it, fresh] = seen.emplace(key, e);
      if (!fresh) {
        dropped.insert(e);
        if (ListTakes(filter, *it->second)) {
          out.left_out.duplicates.push_back({e->path, it->second->path, false});
        }
      }
    }
    for (const CatalogEntry* e : readable) {
      if (dropped.count(e) != 0 || !ListTakes(filter, *e)) continue;
      out.rows.push_back(e);
      out.offices.push_back(name);
    }
  }
  return out;
}

std::vector<OfficeTotals> FleetTotalsBy(const std::string& by, const FleetListing& listing) {
  std::vector<OfficeTotals> out;
  std::size_t i = 0;
  while (i < listing.rows.size()) {
    std::size_t j = i;
    while (j < listing.rows.size() && listing.offices[j] == listing.offices[i]) ++j;
    const std::span<const CatalogEntry* const> rows(listing.rows.data() + i, j - i);
    out.push_back({listing.offices[i], TotalsBy(by, rows)});
    i = j;
  }
  return out;
}

bool CheckFleet(FleetListing& listing, const rules::Thresholds& limits,
                std::vector<OfficeCheck>* out, std::string* error) {
  const std::string wanted = RecordRuleLimits(limits);
  out->clear();
  for (std::size_t i = 0; i < listing.rows.size(); ++i) {
    const CatalogEntry& e = *listing.rows[i];
    if (!e.has_rules || e.rules.limits.empty()) {
      listing.left_out.unreadable.push_back(
          {e.path, 0, "the catalog server holds no rule data of it: in office " +
                          listing.offices[i] + ", mvra catalog --rebuild makes it again"});
      continue;
    }
    if (e.rules.limits != wanted) {
      *error = "the findings of each record alone were made in office " + listing.offices[i] +
               " with " + e.rules.limits + "; the fleet's check takes those limits (the files "
               "are in the offices)";
      return false;
    }
    if (out->empty() || out->back().office != listing.offices[i]) {
      out->push_back(OfficeCheck{listing.offices[i], {}, 0, {}});
    }
    OfficeCheck& office = out->back();
    if (e.rules.day24) {
      ++office.day_files;
      continue;
    }
    const RecordFigures& f = e.figures;
    office.checked.push_back(CheckFromRuleData(e.path, f.info, f.start, f.end, f.distance, e.rules));
  }
  for (OfficeCheck& office : *out) office.outcome = CheckAll(office.checked, limits);
  return true;
}

void FleetFindings(const std::vector<OfficeCheck>& checks, std::vector<FindingRow>* findings,
                   std::vector<std::string>* offices) {
  for (const OfficeCheck& c : checks) {
    for (const FindingRow& f : c.outcome.findings) {
      findings->push_back(f);
      offices->push_back(c.office);
    }
  }
}

}  // namespace mvra::app
