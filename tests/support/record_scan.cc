#include "support/record_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "support/run_cli.h"

namespace mvra::test {
namespace {

// The first value of `"key": ` in `json` from `from` on: a number, true or
// false, or a string's contents.
std::string Value(const std::string& json, const std::string& key, std::size_t from = 0) {
  const std::string head = "\"" + key + "\": ";
  const std::size_t at = json.find(head, from);
  if (at == std::string::npos) return "";
  const std::size_t v = at + head.size();
  if (json[v] == '"') return json.substr(v + 1, json.find('"', v + 1) - v - 1);
  return json.substr(v, json.find_first_of(",\n}", v) - v);
}

long long Number(const std::string& json, const std::string& key) {
  const std::string v = Value(json, key);
  return v.empty() ? -1 : std::stoll(v);
}

}  // namespace

std::vector<ScannedRecord> ScanRecords(const TempDir& scratch, const std::string& data_folder,
                                       const std::string& ini_args) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(data_folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".bin") paths.push_back(it->path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<ScannedRecord> out;
  for (const std::string& path : paths) {
    const CliResult r = RunCli(scratch, "report '" + path + "' --json" + ini_args, "scan");
    EXPECT_EQ(r.exit_code, 0) << path << "\n" << r.err;
    if (r.exit_code != 0) continue;
    const std::string& j = r.out;
    const std::size_t summary = j.find("\"summary\": ");
    ScannedRecord s;
    s.path = path;
    s.day_record = Value(j, "day_record", summary) == "true";
    s.driver = Number(j, "lDriverCode");
    s.car = Number(j, "lCarCode");
    s.driver_name = Value(j, "szDriverName");
    s.car_name = Value(j, "szCarName");
    s.start_seconds = Number(j, "lRecStartTime");
    s.end_seconds = Number(j, "lRecEndTime");
    s.from_units = Number(j, "lRecStartDistance");
    s.to_units = Number(j, "lRecEndDistance");
    s.start = Value(j, "start", summary);
    s.end = Value(j, "end", summary);
    const std::string running = Value(j, "running_time_s", summary);
    const std::string kmh = Value(j, "kmh", j.find("\"max_speed\": "));
    s.running_s = running.empty() ? -1 : std::stod(running);
    s.max_kmh = kmh.empty() ? -1 : std::stod(kmh);
    out.push_back(s);
  }
  return out;
}

}  // namespace mvra::test
