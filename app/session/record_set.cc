#include "app/session/record_set.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "mvra.h"

#include "platform/new_file.h"
#include "record/record_header.h"

namespace mvra::app {
namespace fs = std::filesystem;
namespace {

// No option part of any writer comes near this; a header that says more
// is not believed.
constexpr std::uint32_t kMaxOptionPart = 64 * 1024;
constexpr std::int64_t kMaxCode = 99999999;

bool IsRecordFileName(const fs::path& p) { return p.extension() == ".bin"; }

// What tells one file from another however it is named: its identity from
// the OS, else (the OS cannot say) its path made absolute and normal with
// links resolved.
std::string FileKey(const std::string& path) {
  platform::PathFacts facts;
  std::string unused;
  if (platform::InspectPath(path, &facts, &unused) && facts.kind != platform::PathKind::kAbsent) {
    return "id:" + std::to_string(facts.identity.volume) + ":" + std::to_string(facts.identity.file);
  }
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(fs::path(path), ec);
  return "path:" + (ec ? fs::path(path).lexically_normal().generic_string() : p.generic_string());
}

enum class Look { kClaim, kNoClaim, kGone };

// Reads the header and option part of `path` and what they claim. Every
// offset and size is checked against the file's real size first.
Look LookInto(const std::string& path, RecordClaim* claim) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Vanished(path) ? Look::kGone : Look::kNoClaim;
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end < 0) return Look::kNoClaim;
  const auto size = static_cast<std::uint64_t>(end);
  std::array<std::uint8_t, kFileHeaderSize> raw{};
  if (size < raw.size()) return Look::kNoClaim;
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(raw.data()), raw.size())) return Look::kNoClaim;
  const RecordFileHeader header = ParseFileHeader(raw);
  if (!header.has_option_part() || header.option_size > kMaxOptionPart ||
      header.option_offset > size || header.option_size > size - header.option_offset) {
    return Look::kNoClaim;
  }
  std::vector<std::uint8_t> part(header.option_size);
  in.seekg(static_cast<std::streamoff>(header.option_offset));
  if (!in.read(reinterpret_cast<char*>(part.data()), static_cast<std::streamsize>(part.size()))) {
    return Look::kNoClaim;
  }
  return ReadRecordClaim(header, size, part, claim) ? Look::kClaim : Look::kNoClaim;
}

// A decimal code of 1 to 9 digits.
std::optional<std::int32_t> CodeOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > kMaxCode) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// The driver and car of a name "<driver>_<car>_<nnn>.bin".
bool CodesOfName(const std::string& path, std::int32_t* driver, std::int32_t* car) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name(path);
  if (slash != std::string::npos) name.remove_prefix(slash + 1);
  if (name.size() < 4 || name.substr(name.size() - 4) != ".bin") return false;
  name.remove_suffix(4);
  const std::size_t a = name.find('_');
  const std::size_t b = a == std::string_view::npos ? a : name.find('_', a + 1);
  if (b == std::string_view::npos || name.find('_', b + 1) != std::string_view::npos) return false;
  const auto d = CodeOf(name.substr(0, a));
  const auto c = CodeOf(name.substr(a + 1, b - a - 1));
  if (!d || !c || !CodeOf(name.substr(b + 1))) return false;
  *driver = *d;
  *car = *c;
  return true;
}

using OperationKey = std::tuple<std::uint8_t, std::int32_t, std::int32_t, std::uint32_t>;

OperationKey KeyOf(const std::string& path, const RecordClaim& claim) {
  std::int32_t driver = claim.driver_code;
  std::int32_t car = claim.car_code;
  (void)CodesOfName(path, &driver, &car);
  return {claim.kind, driver, car, claim.start_time};
}

struct Looked {
  std::size_t index;
  RecordClaim claim;
};

// Which of two files of one operation counts: an edited copy, then the
// later stamp, then the later name.
bool CountsBefore(const std::string& a_path, const RecordClaim& a, const std::string& b_path,
                  const RecordClaim& b) {
  if (a.as_imported != b.as_imported) return !a.as_imported;
  if (a.stamp != b.stamp) return a.stamp > b.stamp;
  return a_path > b_path;
}

// Looks into the files of `indices` and leaves out, in `left_out`, all but
// one of every operation; marks the left-out indices in `drop`. A file
// reached again under another name is dropped without a word.
void ChooseAmong(std::span<const std::string> files, std::span<const std::size_t> indices,
                 std::vector<bool>* drop, LeftOut* left_out) {
  std::map<OperationKey, std::vector<Looked>> by_operation;
  std::set<std::string> seen;  // FileKey: a link beside its file is the file again
  for (const std::size_t i : indices) {
    if (!seen.insert(FileKey(files[i])).second) {
      (*drop)[i] = true;
      continue;
    }
    RecordClaim claim;
    switch (LookInto(files[i], &claim)) {
      case Look::kGone:
        (*drop)[i] = true;
        left_out->vanished.push_back(files[i]);
        break;
      case Look::kNoClaim:
        break;
      case Look::kClaim:
        by_operation[KeyOf(files[i], claim)].push_back({i, claim});
        break;
    }
  }
  for (const auto& [key, group] : by_operation) {
    if (group.size() < 2) continue;
    const Looked* best = &group[0];
    for (const Looked& l : group) {
      if (CountsBefore(files[l.index], l.claim, files[best->index], best->claim)) best = &l;
    }
    for (const Looked& l : group) {
      if (&l == best) continue;
      (*drop)[l.index] = true;
      left_out->duplicates.push_back(
          {files[l.index], files[best->index], !best->claim.as_imported});
    }
  }
}

RecordSet Keep(std::span<const std::string> files, const std::vector<bool>& drop,
               LeftOut left_out) {
  RecordSet set;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!drop[i]) set.files.push_back(files[i]);
  }
  std::sort(left_out.duplicates.begin(), left_out.duplicates.end(),
            [](const Duplicate& a, const Duplicate& b) { return a.set_aside < b.set_aside; });
  set.left_out = std::move(left_out);
  return set;
}

}  // namespace

bool CollectRecordFiles(std::span<const std::string> names, std::vector<std::string>* files,
                        std::string* error) {
  std::set<std::string> seen;  // FileKey of every file taken
  const auto take = [&](const std::string& path) {
    if (seen.insert(FileKey(path)).second) files->push_back(path);
  };
  for (const std::string& given : names) {
    std::error_code ec;
    std::string name = given;
    fs::file_status st = fs::status(name, ec);
    // The library lists saved paths with backslashes between the folders
    // of the data folder; on a system whose separator is '/' such a name is
    // taken as the library takes it.
    if ((ec || !fs::exists(st)) && name.find('\\') != std::string::npos) {
      std::replace(name.begin(), name.end(), '\\', '/');
      st = fs::status(name, ec);
    }
    if (ec || !fs::exists(st)) {
      *error = given + ": no such file or folder";
      return false;
    }
    if (fs::is_regular_file(st)) {
      take(name);
      continue;
    }
    if (!fs::is_directory(st)) {
      *error = name + " is neither a record file nor a folder";
      return false;
    }
    std::vector<std::string> found;
    fs::recursive_directory_iterator it(name, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
      *error = name + ": " + ec.message();
      return false;
    }
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
      if (ec) {
        *error = name + ": " + ec.message();
        return false;
      }
      std::error_code type_ec;
      if (it->is_regular_file(type_ec) && IsRecordFileName(it->path())) {
        found.push_back(it->path().string());
      }
    }
    std::sort(found.begin(), found.end());
    for (const std::string& f : found) take(f);
  }
  return true;
}

RecordSet OnePerOperation(std::span<const std::string> files) {
  std::vector<std::size_t> all(files.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  std::vector<bool> drop(files.size(), false);
  LeftOut left_out;
  ChooseAmong(files, all, &drop, &left_out);
  return Keep(files, drop, std::move(left_out));
}

RecordSet OnePerOperation(std::span<const std::string> files,
                          std::span<const std::uint32_t> start_times) {
  std::map<std::uint32_t, std::vector<std::size_t>> by_start;
  for (std::size_t i = 0; i < files.size() && i < start_times.size(); ++i) {
    by_start[start_times[i]].push_back(i);
  }
  std::vector<bool> drop(files.size(), false);
  LeftOut left_out;
  for (const auto& [start, indices] : by_start) {
    if (indices.size() > 1) ChooseAmong(files, indices, &drop, &left_out);
  }
  return Keep(files, drop, std::move(left_out));
}

void KeepDuplicatesOf(std::span<const std::string> used, LeftOut* left_out) {
  const std::set<std::string> counted(used.begin(), used.end());
  std::erase_if(left_out->duplicates,
                [&](const Duplicate& d) { return counted.count(d.counted) == 0; });
}

bool NoteNotRead(const std::string& path, std::int32_t status, const std::string& what,
                 LeftOut* left_out) {
  if (Vanished(path)) {
    left_out->vanished.push_back(path);
    return false;
  }
  left_out->unreadable.push_back({path, status, what});
  return true;
}

bool Vanished(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(fs::path(path), ec);
  return st.type() == fs::file_type::not_found;
}

}  // namespace mvra::app
