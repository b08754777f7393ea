// The record files an import left in a data folder, each read back
// through `mvra report --json`: for the end-to-end tests that must not
// depend on the catalog (the Windows build has none).
#ifndef MVRA_TESTS_SUPPORT_RECORD_SCAN_H_
#define MVRA_TESTS_SUPPORT_RECORD_SCAN_H_

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace mvra::test {

struct ScannedRecord {
  std::string path;
  bool day_record = false;      // a day of 24-hour data, not an operation
  long long driver = 0;         // basic info: codes, names (UTF-8), seconds
  long long car = 0;
  std::string driver_name;
  std::string car_name;
  long long start_seconds = 0;
  long long end_seconds = 0;
  long long from_units = 0;     // odometer at the start and the end, 10 m
  long long to_units = 0;
  std::string start;            // summary: "YYYY-MM-DDTHH:MM:SS[.5]"
  std::string end;
  double running_s = 0;
  double max_kmh = 0;
};

// Every *.bin under `data_folder` (in path order), reported with
// `ini_args` (" --ini ... --log ..."). A record that cannot be reported
// fails the current test.
std::vector<ScannedRecord> ScanRecords(const TempDir& scratch, const std::string& data_folder,
                                       const std::string& ini_args);

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_RECORD_SCAN_H_
