/*
 * Sets the library up to log into a temporary folder through the settings file that Open passes
 * on, and reads a month's log file back from that folder, raw or as bare messages.
 */
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "mvra.h"

namespace mvra::test {

LogCapture::LogCapture() : ini_(dir.Path("settings.ini")) {
  dir.WriteFile("settings.ini", "[PathName]\r\nFilePath=" + dir.path() + "\r\n");
  // FixClock gets UTC seconds and the offset: 10:20:30 local less 9 hours is 01:20:30 UTC.
  env.FixClock(SecondsFromCivil(kLogNow) - kLogOffset, kLogOffset);
}

std::int32_t LogCapture::Open(std::int32_t* rw_number) {
  std::int32_t rw = 0;
  return MVRA_Open(nullptr, rw_number != nullptr ? rw_number : &rw, ini_.c_str(), "Lib");
}

std::string LogCapture::Raw(const char* yyyymm) const {
  return dir.ReadFile(std::string("Lib_") + yyyymm + ".log");
}

void LogCapture::Clear(const char* yyyymm) const {
  std::remove(dir.Path(std::string("Lib_") + yyyymm + ".log").c_str());
}

std::vector<std::string> LogCapture::Lines(const char* yyyymm) const {
  const std::string raw = Raw(yyyymm);
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < raw.size()) {
    const std::size_t end = raw.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated log line: " << raw.substr(at);
      break;
    }
    const std::string line = raw.substr(at, end - at);
    // "YYYY/MM/DD,HH:MM:SS," then the message.
    if (line.size() < 20 || line[4] != '/' || line[10] != ',' || line[19] != ',') {
      ADD_FAILURE() << "malformed log line: " << line;
    } else {
      // Ten characters of date, eight of time and two commas put the message at index 20; a bare
      // stamp yields an empty message.
      lines.push_back(line.substr(20));
    }
    at = end + 2;
  }
  return lines;
}

}  // namespace mvra::test
