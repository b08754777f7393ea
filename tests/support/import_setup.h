// Simulated operations and the folder an import runs in, shared by the
// import tests and the byte-for-byte guard of an import's output.
#ifndef MVRA_TESTS_SUPPORT_IMPORT_SETUP_H_
#define MVRA_TESTS_SUPPORT_IMPORT_SETUP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "profile.h"
#include "support/temp_dir.h"

namespace mvra::test {

// The recorder's seconds of a calendar minute.
std::uint32_t At(int y, int mo, int d, int h, int mi);

// Three operations on three dates, the second across midnight: drivers
// 1234 (car 55) and 77 (car 56, missing from the car master of
// WriteImportSettings).
sim::Profile ThreeDays();

// Writes into `dir` the settings "mvra.ini" (data folder "data", log
// folder "log", language file "lang.txt", masters "Crew.csv" and
// "Car.csv" in the log folder) and the files it names: a crew master of
// drivers 1234 and 77, a car master of car 55 and the no-match texts
// "NoDriver" and "NoCar".
void WriteImportSettings(const TempDir& dir);

// The record files the last import saved, as MVRA_GetCardReadSaveFilePath
// lists them from the first.
std::vector<std::string> SavedPaths();

}  // namespace mvra::test

#endif  // MVRA_TESTS_SUPPORT_IMPORT_SETUP_H_
