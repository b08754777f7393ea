#include "app/options/record_filter.h"

#include <cstring>

#include "app/options/range.h"
#include "app/render/text.h"
#include "app/session/library.h"

namespace mvra::app {
namespace {

std::string FoldAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The name, UTF-8 and folded, that `pick` matches its part against; empty
// where the record holds the no-match text rather than a name.
std::string NameToMatch(const CurrentMasters& masters, Master master, std::int32_t code,
                        const char* stored, std::size_t width) {
  if (const std::string* name = masters.NameOf(master, code)) return FoldAscii(TextUtf8(*name));
  const void* nul = std::memchr(stored, 0, width);
  const std::string held(stored, nul ? static_cast<const char*>(nul) - stored : width);
  if (MasterNameOf(NoMatch(), master, code, held, width) != held) return "";
  return FoldAscii(TextUtf8(held));
}

bool ParsePick(const ParsedArgs& parsed, const char* option, CrewPick* pick, std::string* error) {
  if (!parsed.Has(option)) return true;
  const std::string value = parsed.Get(option, "");
  pick->any = false;
  pick->typed = value;
  const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  if (digits) {
    if (!ParseNumber(value, 0, 99999999, &pick->code)) {
      return *error = std::string(option) + " is a code of 0 to 99999999 or a part of a name",
             false;
    }
    return true;
  }
  std::string cp932;
  if (value.empty() || !TypedText(value, &cp932)) {
    return *error = std::string(option) + " is a code or a part of a name, in UTF-8", false;
  }
  pick->part = FoldAscii(value);
  return true;
}

}  // namespace

bool CrewPick::Takes(const CurrentMasters& masters, Master master, std::int32_t record_code,
                     const char* stored, std::size_t width) const {
  if (any) return true;
  if (part.empty()) return record_code == code;
  return NameToMatch(masters, master, record_code, stored, width).find(part) != std::string::npos;
}

const RecordFilter::Names& RecordFilter::Resolved() const {
  if (names_) return *names_;
  names_ = std::make_shared<Names>();
  names_->masters = ReadCurrentMasters();
  // A part a master's name holds matches a driver or car, records or not.
  auto in_master = [](const std::map<std::int32_t, std::string>& names, const CrewPick& pick) {
    if (pick.part.empty()) return false;
    for (const auto& [code, name] : names) {
      if (FoldAscii(TextUtf8(name)).find(pick.part) != std::string::npos) return true;
    }
    return false;
  };
  names_->driver_matched = in_master(names_->masters.crew, driver);
  names_->car_matched = in_master(names_->masters.car, car);
  return *names_;
}

bool RecordFilter::TakesCrew(const OptData_BasicInfo& info) const {
  if (driver.any && car.any) return true;
  const Names& n = Resolved();
  const bool by_driver = driver.Takes(n.masters, Master::kCrew, info.lDriverCode,
                                      info.szDriverName, sizeof info.szDriverName);
  const bool by_car =
      car.Takes(n.masters, Master::kCar, info.lCarCode, info.szCarName, sizeof info.szCarName);
  if (by_driver && !driver.part.empty()) names_->driver_matched = true;
  if (by_car && !car.part.empty()) names_->car_matched = true;
  return by_driver && by_car;
}

bool RecordFilter::Takes(const OptData_BasicInfo& info) const {
  return TakesCrew(info) && OverlapsSeconds(range, info.lRecStartTime, info.lRecEndTime);
}

std::string RecordFilter::Unmatched() const {
  std::string said;
  auto say = [&](const CrewPick& pick, bool matched, const char* option, const char* whose) {
    if (pick.part.empty() || matched) return;
    if (!said.empty()) said += "; ";
    said += std::string(option) + " \"" + pick.typed + "\" matches no " + whose +
            " name (neither in the master nor in the records looked at)";
  };
  if (driver.part.empty() && car.part.empty()) return said;
  const Names& n = Resolved();
  say(driver, n.driver_matched, "--driver", "driver's");
  say(car, n.car_matched, "--car", "car's");
  return said;
}

std::string WhyNoneTaken(const RecordFilter& filter, const std::string& otherwise) {
  const std::string unmatched = filter.Unmatched();
  return unmatched.empty() ? otherwise : unmatched;
}

bool ParseRecordFilter(const ParsedArgs& parsed, RecordFilter* filter, std::string* error) {
  return ParsePick(parsed, "--driver", &filter->driver, error) &&
         ParsePick(parsed, "--car", &filter->car, error) && ParseRange(parsed, &filter->range, error);
}

}  // namespace mvra::app
