// The application's words for the library's statuses: every status mvra.h
// names has its words under that name.
#include "app/session/status_words.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "mvra.h"

namespace mvra::app {
namespace {

struct HeaderStatus {
  std::int32_t status;
  const char* name;
};

#define HEADER_STATUS(name) {name, #name}

// Every status of mvra.h but MVRA_OK.
constexpr HeaderStatus kHeaderStatuses[] = {
    HEADER_STATUS(MVRA_SAVED_LIST_FULL),
    HEADER_STATUS(MVRA_STOP_RUNS_TO_END),
    HEADER_STATUS(MVRA_NOTHING_FOUND),
    HEADER_STATUS(MVRA_MORE_PATHS),
    HEADER_STATUS(MVRA_E_NO_CARD),
    HEADER_STATUS(MVRA_E_CARD_IO),
    HEADER_STATUS(MVRA_E_BAD_MAGIC),
    HEADER_STATUS(MVRA_E_RW_TEST),
    HEADER_STATUS(MVRA_E_DATA_MISSING),
    HEADER_STATUS(MVRA_E_CARD_HOLDS_OPERATIONS),
    HEADER_STATUS(MVRA_E_BAD_24H_DATA),
    HEADER_STATUS(MVRA_E_FOLDER_CREATE),
    HEADER_STATUS(MVRA_E_FILE_CREATE),
    HEADER_STATUS(MVRA_E_FILE_WRITE),
    HEADER_STATUS(MVRA_E_FILE_READ),
    HEADER_STATUS(MVRA_E_FILE_OPEN),
    HEADER_STATUS(MVRA_E_INSTALL_OPEN),
    HEADER_STATUS(MVRA_E_INSTALL_READ),
    HEADER_STATUS(MVRA_E_IMAGE_NOT_SAVED),
    HEADER_STATUS(MVRA_E_NO_DATA),
    HEADER_STATUS(MVRA_E_NO_BASIC_INFO),
    HEADER_STATUS(MVRA_E_NO_OPTION_HELD),
    HEADER_STATUS(MVRA_E_NO_OPTION_PART),
    HEADER_STATUS(MVRA_E_CREW_MASTER_READ),
    HEADER_STATUS(MVRA_E_CAR_MASTER_READ),
    HEADER_STATUS(MVRA_E_CREW_MASTER_OPEN),
    HEADER_STATUS(MVRA_E_CAR_MASTER_OPEN),
    HEADER_STATUS(MVRA_E_CREW_NOT_FOUND),
    HEADER_STATUS(MVRA_E_CAR_NOT_FOUND),
    HEADER_STATUS(MVRA_E_MASTER_SETTING),
    HEADER_STATUS(MVRA_E_BAD_ARGUMENT),
    HEADER_STATUS(MVRA_E_NO_READER),
    HEADER_STATUS(MVRA_E_MANY_READERS),
    HEADER_STATUS(MVRA_E_NO_DRIVER),
    HEADER_STATUS(MVRA_E_NOT_OPEN),
    HEADER_STATUS(MVRA_E_NO_MEMORY),
    HEADER_STATUS(MVRA_E_DEVICE),
    HEADER_STATUS(MVRA_E_CARD_REBUILD),
    HEADER_STATUS(MVRA_E_LAYOUT_TOO_LARGE),
    HEADER_STATUS(MVRA_E_DRIVER_BASE),
};

#undef HEADER_STATUS

TEST(StatusWords, EveryHeaderStatusHasWordsUnderItsName) {
  for (const HeaderStatus& s : kHeaderStatuses) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(StatusName(s.status), s.name);
    EXPECT_FALSE(StatusText(s.status).empty());
    EXPECT_EQ(DescribeStatus(s.status),
              "status " + std::to_string(s.status) + ": " + StatusText(s.status));
  }
}

TEST(StatusWords, DriverStatusesAndUnnamedOnes) {
  EXPECT_EQ(StatusName(MVRA_E_DRIVER_BASE + 1007), "MVRA_E_DRIVER_BASE+1007");
  EXPECT_EQ(StatusText(MVRA_E_DRIVER_BASE + 1007), "the card reader driver reported status 1007");
  EXPECT_FALSE(StatusAdvice(MVRA_E_DRIVER_BASE + 1007).empty());
  // A driver status handed on unmapped (the card's bad-block check) has no
  // name in mvra.h: it is shown by its number alone.
  EXPECT_EQ(StatusName(1102), "");
  EXPECT_EQ(DescribeStatus(1102), "status 1102");
}

}  // namespace
}  // namespace mvra::app
