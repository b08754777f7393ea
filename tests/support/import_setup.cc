/*
 * Supplies import tests with their input and reads back their result. One part builds simulated
 * operations, another writes the settings and master files an import needs, and the last collects
 * the saved paths through the library's public call, so it belongs after an import.
 */
#include "support/import_setup.h"

#include "base/calendar.h"
#include "mvra.h"

namespace mvra::test {

std::uint32_t At(int y, int mo, int d, int h, int mi) {
  return static_cast<std::uint32_t>(CalendarToSeconds({y, mo, d, h, mi, 0}));
}

sim::Profile ThreeDays() {
  sim::Profile p;
  sim::Operation a;
  a.driver_code = 1234;
  a.car_code = 55;
  a.serial = 1;
  a.tag = 1;
  a.start_seconds = At(2026, 12, 1, 10, 0);
  a.start_odometer = 10000;
  a.segments = {sim::Ramp(120, 0, 600, 1500), sim::Drive(3600, 600, 1800), sim::Stop(600, 700),
                sim::Drive(1200, 900, 2200), sim::Ramp(60, 900, 0, 900)};
  // Starts as a copy of `a`, so whatever is not set again, such as the odometer of 10000, carries
  // over.
  sim::Operation b = a;
  b.driver_code = 77;
  b.car_code = 56;
  b.serial = 2;
  b.tag = 2;
  b.start_seconds = At(2026, 12, 2, 23, 0);
  b.segments = {sim::Ramp(60, 0, 800, 1500), sim::Drive(14400, 800, 2000),
                sim::Ramp(60, 800, 0, 900)};
  sim::Operation c = a;
  c.serial = 3;
  c.tag = 3;
  c.start_seconds = At(2026, 12, 4, 8, 30);
  c.segments = {sim::Ramp(40, 0, 400, 1200), sim::Drive(2400, 400, 1600), sim::Off(1200),
                sim::Drive(2400, 1000, 2500), sim::Ramp(40, 1000, 0, 900)};
  p.operations = {a, b, c};
  return p;
}

void WriteImportSettings(const TempDir& dir) {
  // Made first because the master files go into it; the data folder is only named in the settings.
  dir.MakeFolder("log");
  dir.WriteFile("log/Crew.csv", "1234,Taro,x,Sales,y,1\r\n77,Hanako,x,Haul,y,2\r\n");
  dir.WriteFile("log/Car.csv", "55,Truck A\r\n");
  dir.WriteFile("lang.txt", "[Velmora_Dll]\r\nNoMatchDriver=NoDriver\r\nNoMatchCar=NoCar\r\n");
  dir.WriteFile("mvra.ini", "[PathName]\r\nDataFolder=" + dir.Path("data") + "\r\nFilePath=" +
                                dir.Path("log") + "\r\nLanguageFile=" + dir.Path("lang.txt") +
                                "\r\n[FileName]\r\nCrewMasterFile=Crew.csv\r\n"
                                "CarMasterFile=Car.csv\r\n");
}

std::vector<std::string> SavedPaths() {
  std::vector<std::string> paths;
  char path[MVRA_MAX_PATH];
  for (std::int32_t n = 1;; ++n) {
    const std::int32_t st = MVRA_GetCardReadSaveFilePath(n, path);
    // Status 11 yields a path with more to follow and 0 yields the last one. Statuses 11, 11, 0
    // give three paths; another status ends the list without adding its buffer.
    if (st != 0 && st != 11) break;
    paths.push_back(path);
    if (st == 0) break;
  }
  return paths;
}

}  // namespace mvra::test
