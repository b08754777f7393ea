// The pieces of mvra serve that decide on their own: the series cut for a
// chart, the request target's checks, the record ids, the router's match,
// the login comparison and its slow-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "web/server/auth.h"
#include "web/server/record_ids.h"
#include "web/server/router.h"
#include "web/server/series_points.h"
#include "web/server/target.h"

namespace mvra::web {
namespace {

std::vector<SeriesPoint> Reduce(const std::vector<std::uint32_t>& values, std::size_t n) {
  return ReduceMinMax(values.size(), n, [&](std::size_t i) { return values[i]; });
}

TEST(ReduceMinMax, KeepsEverySpikeAndDropWithinNPointsInOrder) {
  struct Case {
    const char* what;
    std::size_t count;
    std::size_t spike;  // index of a sample far above the rest
    std::size_t drop;   // index of one far below
    std::size_t points;
  };
  const Case cases[] = {
      {"spike in the first bucket", 1000, 0, 999, 10},
      {"spike and drop in one bucket, drop first", 1000, 507, 503, 10},
      {"one sample more than fits", 11, 10, 5, 10},
      {"odd number of points", 2591999, 1234567, 7, 2001},
      {"two points for a long series", 100000, 99999, 50000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> values(c.count);
    for (std::size_t i = 0; i < c.count; ++i) values[i] = 500 + static_cast<std::uint32_t>(i % 37);
    values[c.spike] = 90000;
    values[c.drop] = 3;
    const std::vector<SeriesPoint> points = Reduce(values, c.points);
    EXPECT_LE(points.size(), c.points);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const SeriesPoint& a, const SeriesPoint& b) {
                                 return a.index < b.index;
                               }));
    for (const SeriesPoint& p : points) EXPECT_EQ(p.value, values[p.index]);
    const auto has = [&](std::size_t index) {
      return std::any_of(points.begin(), points.end(),
                         [&](const SeriesPoint& p) { return p.index == index; });
    };
    EXPECT_TRUE(has(c.spike));
    EXPECT_TRUE(has(c.drop));
  }
}

TEST(ReduceMinMax, GivesEverySampleWhenTheyFitAndOnePointForAFlatBucket) {
  const std::vector<std::uint32_t> few = {4, 8, 1, 9};
  const std::vector<SeriesPoint> all = Reduce(few, 4);
  ASSERT_EQ(all.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(all[i].value, few[i]);
  // A bucket whose samples are all equal gives one point, not two copies.
  const std::vector<std::uint32_t> flat(100, 7);
  const std::vector<SeriesPoint> points = Reduce(flat, 10);
  EXPECT_EQ(points.size(), 5u);
  EXPECT_TRUE(Reduce({}, 10).empty());
}

TEST(ParseTarget, RefusesWhatCouldLeaveTheRoutes) {
  const char* refused[] = {
      "/api/v1/records/..",          "/api/v1/records/%2e%2e",    "/api/v1/./records",
      "/api/v1/records/a%2Fb",       "/api/v1/records/a%5Cb",     "/api/v1/records/a\\b",
      "/api/v1/records/%00",         "/api/v1/records/%",         "/api/v1/records/%4",
      "/api/v1/records/%zz",         "api/v1/records",            "",
      "http://elsewhere/api",        "/api/v1/records?driver=%",  "/api/v1/records?x=%00",
  };
  for (const char* t : refused) {
    Target target;
    std::string error;
    EXPECT_FALSE(ParseTarget(t, &target, &error)) << t;
    EXPECT_FALSE(error.empty()) << t;
  }
}

TEST(ParseTarget, DecodesThePathAndTheQuery) {
  Target t;
  std::string error;
  ASSERT_TRUE(ParseTarget("/api/v1/records/%61b?driver=12&from=2024-04-01+06%3A00&to=&driver=3",
                          &t, &error))
      << error;
  EXPECT_EQ(t.path, "/api/v1/records/ab");
  EXPECT_EQ(t.query.at("driver"), "3");  // the last of a repeated name
  EXPECT_EQ(t.query.at("from"), "2024-04-01 06:00");
  EXPECT_EQ(t.query.at("to"), "");
  ASSERT_TRUE(ParseTarget("/", &t, &error));
  EXPECT_EQ(t.path, "/");
  EXPECT_TRUE(t.query.empty());
}

TEST(IsLocalPath, TakesOnlyAPathOfThisServer) {
  const struct {
    std::string path;
    bool local;
  } cases[] = {
      {"/", true},
      {"/records?driver=%E5%B1%B1&from=2024-04-01T08:00", true},
      {"/records/0123456789abcdef", true},
      {"/totals?by=car&per=week", true},
      {"/records?driver=\xE5\xB1\xB1", true},  // a decoded name in the query
      {"", false},
      {"records", false},
      {"//evil.example/", false},
      {"///evil.example/", false},
      {"/\\evil.example/", false},
      {"/records\\..\\x", false},
      {"https://evil.example/", false},
      {"javascript:alert(1)", false},
      {"/\t/evil.example/", false},  // a browser drops the tab: "//evil.example/"
      {"/\n/evil.example/", false},
      {"/ /evil.example/", false},
      {std::string("/\0/evil.example/", 16), false},
      {"/records#x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLocalPath(c.path), c.local) << c.path;
}

TEST(RecordIds, FindOnlyPathsOfTheTableAndStayTheSameAcrossTables) {
  const std::vector<std::string> paths = {"/data/20240401/1_2_001.bin", "/data/20240401/1_2_002.bin"};
  RecordIds ids;
  ids.Reset(paths);
  const std::string a = RecordIdOf(paths[0]);
  EXPECT_TRUE(IsRecordId(a));
  EXPECT_NE(a, RecordIdOf(paths[1]));
  std::string found;
  ASSERT_TRUE(ids.Find(a, &found));
  EXPECT_EQ(found, paths[0]);
  for (const std::string& not_an_id : {std::string("../etc/passwd"), paths[0],
                                       std::string("0123456789ABCDEF"), std::string(""),
                                       std::string("0123456789abcdef0")}) {
    EXPECT_FALSE(IsRecordId(not_an_id)) << not_an_id;
    EXPECT_FALSE(ids.Find(not_an_id, &found)) << not_an_id;
  }
  // A table made again without a file forgets its id; a new one learns it.
  ids.Reset({{paths[1]}});
  EXPECT_FALSE(ids.Find(a, &found));
  EXPECT_EQ(ids.Add(paths[0]), a);
  EXPECT_TRUE(ids.Find(a, &found));
}

TEST(Router, MatchesLiteralsBeforeParametersAndTellsAWrongMethod) {
  Router router;
  int which = 0;
  const auto handler = [&which](int n) {
    return [&which, n](const Request&, Context&) {
      which = n;
      return Response{};
    };
  };
  router.Add(Method::kGet, "/api/v1/records/{id}", Access::kSession, handler(1));
  router.Add(Method::kGet, "/api/v1/records/{id}/series", Access::kSession, handler(2));
  router.Add(Method::kGet, "/api/v1/records/summary", Access::kPublic, handler(3));
  router.Add(Method::kPatch, "/api/v1/records/{id}/basic-info", Access::kSession, handler(4));

  Router::Match m = router.Find(Method::kGet, "/api/v1/records/abc/series");
  ASSERT_NE(m.handler, nullptr);
  EXPECT_EQ(m.params.at("id"), "abc");
  m = router.Find(Method::kGet, "/api/v1/records/summary");
  ASSERT_NE(m.handler, nullptr);
  EXPECT_EQ(m.access, Access::kPublic);
  EXPECT_TRUE(m.params.empty());

  m = router.Find(Method::kGet, "/api/v1/records/abc/basic-info");
  EXPECT_EQ(m.handler, nullptr);
  EXPECT_TRUE(m.path_known);  // 405, not 404
  for (const char* path : {"/api/v1/records/", "/api/v1/records", "/api/v1/records/a/b",
                           "/api/v1/records/abc/series/"}) {
    m = router.Find(Method::kGet, path);
    EXPECT_EQ(m.handler, nullptr) << path;
    EXPECT_FALSE(m.path_known) << path;
  }
}

TEST(CheckLogin, TakesOnlyTheWholeNameAndPassword) {
  const std::vector<Admin> admins = {{"clerk", "evening-shift"}, {"事務", "パスワード"}};
  EXPECT_TRUE(CheckLogin(admins, "clerk", "evening-shift"));
  EXPECT_TRUE(CheckLogin(admins, "事務", "パスワード"));
  const std::pair<const char*, const char*> refused[] = {
      {"clerk", "evening-shif"}, {"clerk", "evening-shiftx"}, {"clerk", ""},
      {"clerk", "パスワード"},    {"事務", "evening-shift"},   {"", ""},
      {"Clerk", "evening-shift"}, {"clerk ", "evening-shift"},
  };
  for (const auto& [user, password] : refused) {
    EXPECT_FALSE(CheckLogin(admins, user, password)) << user << " / " << password;
  }
  EXPECT_FALSE(CheckLogin({}, "", ""));
  EXPECT_FALSE(ConstantTimeEqual("abc", std::string_view("abc\0", 4)));
}

TEST(LoginThrottle, SlowsDownTheUserAndTheAddressAfterTheFreeTries) {
  using std::chrono::seconds;
  LoginThrottle throttle(2, seconds(5), seconds(40));
  const Clock::time_point t0{};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(throttle.Wait("a", "10.0.0.1", t0).count(), 0);
    throttle.Failed("a", "10.0.0.1", t0);
  }
  EXPECT_EQ(throttle.Wait("a", "10.0.0.1", t0).count(), 0);
  throttle.Failed("a", "10.0.0.1", t0);  // the third: a wait begins
  EXPECT_EQ(throttle.Wait("a", "10.0.0.1", t0).count(), 5);
  // The same name from elsewhere, and another name from here, wait too.
  EXPECT_EQ(throttle.Wait("a", "10.0.0.2", t0).count(), 5);
  EXPECT_EQ(throttle.Wait("b", "10.0.0.1", t0).count(), 5);
  EXPECT_EQ(throttle.Wait("b", "10.0.0.2", t0).count(), 0);
  // Each further failure doubles the wait, up to the longest.
  std::int64_t waits[4];
  for (std::int64_t& w : waits) {
    throttle.Failed("a", "10.0.0.1", t0);
    w = throttle.Wait("a", "10.0.0.1", t0).count();
  }
  EXPECT_EQ(waits[0], 10);
  EXPECT_EQ(waits[1], 20);
  EXPECT_EQ(waits[2], 40);
  EXPECT_EQ(waits[3], 40);
  EXPECT_EQ(throttle.Wait("a", "10.0.0.1", t0 + seconds(41)).count(), 0);
  throttle.Succeeded("a", "10.0.0.1");
  throttle.Failed("a", "10.0.0.1", t0);
  EXPECT_EQ(throttle.Wait("a", "10.0.0.1", t0).count(), 0);  // the count started again
}

TEST(SessionStore, EndsASessionAfterItsIdleTimeAndOnLogout) {
  using std::chrono::seconds;
  SessionStore store(seconds(60));
  const Clock::time_point t0{};
  const auto made = store.Create("clerk", t0);
  ASSERT_TRUE(made);
  const auto& [token, session] = *made;
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, session.csrf);
  ASSERT_TRUE(store.Find(token, t0 + seconds(50)));
  // Each request starts the idle time again.
  ASSERT_TRUE(store.Find(token, t0 + seconds(100)));
  EXPECT_FALSE(store.Find(token, t0 + seconds(161)));
  EXPECT_FALSE(store.Find(token, t0 + seconds(100)));  // gone, not only expired
  const auto other = store.Create("clerk", t0);
  ASSERT_TRUE(other);
  EXPECT_NE(other->first, token);
  store.End(other->first);
  EXPECT_FALSE(store.Find(other->first, t0));
  EXPECT_FALSE(store.Find("", t0));
}

}  // namespace
}  // namespace mvra::web
