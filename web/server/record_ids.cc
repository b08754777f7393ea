#include "web/server/record_ids.h"

#include <cstdint>
#include <cstdio>

namespace mvra::web {

bool IsRecordId(const std::string& text) {
  if (text.size() != 16) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string RecordIdOf(const std::string& path) {
  // 64-bit FNV-1a: stable, and a collision among a fleet's files is
  // vanishingly unlikely (Reset keeps the first path of an id).
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(h));
  return id;
}

void RecordIds::Reset(std::span<const std::string> paths) {
  std::map<std::string, std::string> table;
  for (const std::string& p : paths) table.emplace(RecordIdOf(p), p);
  std::lock_guard lock(mu_);
  paths_ = std::move(table);
}

std::string RecordIds::Add(const std::string& path) {
  std::string id = RecordIdOf(path);
  std::lock_guard lock(mu_);
  paths_.emplace(id, path);
  return id;
}

bool RecordIds::Find(const std::string& id, std::string* path) const {
  if (!IsRecordId(id)) return false;
  std::lock_guard lock(mu_);
  const auto it = paths_.find(id);
  if (it == paths_.end()) return false;
  *path = it->second;
  return true;
}

std::string FleetIds::Add(const std::string& office, const std::string& path) {
  // The office's name and the path, a NUL between: no two records share
  // the text hashed.
  std::string key = office;
  key.push_back('\0');
  key += path;
  std::string id = RecordIdOf(key);
  std::lock_guard lock(mu_);
  records_.emplace(id, std::make_pair(office, path));
  return id;
}

bool FleetIds::Find(const std::string& id, std::string* office, std::string* path) const {
  if (!IsRecordId(id)) return false;
  std::lock_guard lock(mu_);
  const auto it = records_.find(id);
  if (it == records_.end()) return false;
  *office = it->second.first;
  *path = it->second.second;
  return true;
}

}  // namespace mvra::web
