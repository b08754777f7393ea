// The summary of the expansion: its extent, running time, the longest
// continuous driving, the driver, share and car with their master names.
#ifndef MVRA_EXPAND_EXPAND_INFO_H_
#define MVRA_EXPAND_EXPAND_INFO_H_

#include <cstdint>
#include <string_view>

#include "expand/series.h"
#include "mvra.h"

namespace mvra {

struct ExpandState;

// The start, end, recorded time and driving days of the expansion.
void ExpansionExtent(const ExpansionState& e, MVRA_EXPAND_INFO_TIME* t);

// The running time of [t->lStart, t->lEnd) and the longest continuous
// driving from the first moving position `first_moving` (0: none), with
// stops counted from `stop_threshold` samples. Needs QueryReady().
void DrivingTimes(const ExpandState& x, std::uint32_t stop_threshold, std::uint32_t first_moving,
                  MVRA_EXPAND_INFO_TIME* t);

// The driver and car of the first block or day entry, the share of the
// basic-info copy, with their names in the masters that the settings file
// `ini_file` names; a driver or car the master does not know is named
// "<no_match text>(<code>)".
void CrewNames(const ExpandState& x, const char* ini_file, std::string_view no_match_driver,
               std::string_view no_match_car, MVRA_EXPAND_INFO_CREW* c);

}  // namespace mvra

#endif  // MVRA_EXPAND_EXPAND_INFO_H_
