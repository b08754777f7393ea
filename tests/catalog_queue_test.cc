// The catalog's queue for the catalog server: filled in the transaction of
// each change while it is kept for an office, emptied only row by row as
// the server commits, and a catalog of the schema before it gaining it in
// place; and the checks of a server's connection string.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/catalog/catalog.h"
#include "app/catalog/server.h"
#if MVRA_HAVE_SQLITE
#include <sqlite3.h>
#endif
#include "support/temp_dir.h"

namespace mvra {
namespace {

#if MVRA_HAVE_SQLITE

app::CatalogEntry Entry(const std::string& path, std::int64_t size, std::uint32_t start) {
  app::CatalogEntry e;
  e.path = path;
  e.stamp = {size, 200, 300, 400};
  e.figures.info.lDriverCode = 7;
  e.figures.start = start;
  e.figures.end = start + 7200;
  e.has_rules = true;
  e.rules.limits = "speed-limit=90";
  e.rules.driving = {100, 200};
  app::rules::Finding f;
  f.rule = app::rules::Rule::kSpeeding;
  f.start = start + 2;
  f.end = start + 4;
  f.value = 952;
  f.decimals = 1;
  f.unit = "km/h";
  f.what = "peak";
  e.rules.findings = {f};
  return e;
}

// kind/key -> the queued row.
std::map<std::string, app::QueuedRow> Queue(app::Catalog& c) {
  std::vector<app::QueuedRow> rows;
  EXPECT_TRUE(c.Queued(1000, &rows)) << c.error();
  std::map<std::string, app::QueuedRow> out;
  for (auto& r : rows) out[r.kind + " " + r.key] = r;
  return out;
}

void Exec(const std::string& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST(CatalogQueue, KeepsTheLatestStateOfEveryChangedRowWhileKeptForAnOffice) {
  test::TempDir dir;
  std::string error;
  std::unique_ptr<app::Catalog> c = app::Catalog::Open(dir.Path("c.sqlite"), &error);
  ASSERT_NE(c, nullptr) << error;
  // No server: nothing is queued, as before there was a queue.
  // 2024-04-01 00:00:00 as a position.
  const std::uint32_t april = 1711929600u * 2;
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 10, april),
                                                    Entry("/d/b.bin", 20, april + 100)}));
  EXPECT_TRUE(Queue(*c).empty());

  // Kept for an office: every record already catalogued is queued, each
  // as its row, its findings and its driving per day.
  ASSERT_TRUE(c->KeepQueueFor("north")) << c->error();
  std::map<std::string, app::QueuedRow> q = Queue(*c);
  ASSERT_EQ(q.size(), 6u);
  const app::QueuedRow& record = q["record /d/a.bin"];
  EXPECT_EQ(record.office, "north");
  EXPECT_FALSE(record.deleted);
  EXPECT_NE(record.content.find("\"size\":10"), std::string::npos) << record.content;
  EXPECT_NE(record.content.find("\"path\":\"/d/a.bin\""), std::string::npos) << record.content;
  EXPECT_EQ(q["days /d/a.bin"].content, "{\"first_day\":\"2024-04-01\",\"driving\":[100,200]}");
  EXPECT_NE(q["findings /d/a.bin"].content.find("\"rule\":\"speeding\""), std::string::npos)
      << q["findings /d/a.bin"].content;
  EXPECT_NE(q["findings /d/a.bin"].content.find("\"figure\":952"), std::string::npos);

  // A change replaces the queued row with a later revision; a removal
  // queues tombstones.
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 11, april)}));
  const std::vector<std::string> gone = {"/d/b.bin"};
  ASSERT_TRUE(c->Remove(gone));
  std::map<std::string, app::QueuedRow> later = Queue(*c);
  ASSERT_EQ(later.size(), 6u);
  EXPECT_GT(later["record /d/a.bin"].revision, record.revision);
  EXPECT_NE(later["record /d/a.bin"].content.find("\"size\":11"), std::string::npos);
  for (const char* kind : {"record", "findings", "days"}) {
    const app::QueuedRow& t = later[std::string(kind) + " /d/b.bin"];
    EXPECT_TRUE(t.deleted) << kind;
    EXPECT_EQ(t.content, "") << kind;
    EXPECT_GT(t.revision, later["record /d/a.bin"].revision) << kind;
  }
  // Findings put by hand are queued too.
  ASSERT_TRUE(c->ReplaceFindings("/d/a.bin", std::vector<app::Finding>{}));
  EXPECT_NE(Queue(*c)["findings /d/a.bin"].content.find("\"findings\":[]"), std::string::npos);

  // What the server committed leaves the queue; a row changed since it was
  // read for the push stays, with its newer revision.
  std::vector<app::QueuedRow> sent;
  ASSERT_TRUE(c->Queued(1000, &sent));
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 12, april)}));
  ASSERT_TRUE(c->Unqueue(sent)) << c->error();
  std::map<std::string, app::QueuedRow> left = Queue(*c);
  ASSERT_EQ(left.size(), 3u);
  EXPECT_NE(left["record /d/a.bin"].content.find("\"size\":12"), std::string::npos);
  EXPECT_EQ(left.count("record /d/b.bin"), 0u);

  // Revisions keep rising when the catalog is opened again.
  const std::int64_t last = left["record /d/a.bin"].revision;
  c.reset();
  c = app::Catalog::Open(dir.Path("c.sqlite"), &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_TRUE(c->KeepQueueFor("north"));
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 13, april)}));
  EXPECT_GT(Queue(*c)["record /d/a.bin"].revision, last);

  // No server any more: the queue is emptied and stays empty.
  ASSERT_TRUE(c->KeepQueueFor(""));
  EXPECT_TRUE(Queue(*c).empty());
  ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 14, april)}));
  EXPECT_TRUE(Queue(*c).empty());
}

// A change that fails leaves no queued row behind: the queue is written in
// the change's transaction.
TEST(CatalogQueue, AFailedChangeQueuesNothing) {
  test::TempDir dir;
  std::string error;
  std::unique_ptr<app::Catalog> c = app::Catalog::Open(dir.Path("c.sqlite"), &error);
  ASSERT_NE(c, nullptr) << error;
  ASSERT_TRUE(c->KeepQueueFor("north"));
  // Findings of a record not catalogued are refused, and so is their queue.
  EXPECT_FALSE(c->ReplaceFindings("/d/none.bin", std::vector<app::Finding>{}));
  EXPECT_TRUE(Queue(*c).empty());
  // A write that fails midway (the queue table made to refuse it) keeps
  // neither the record nor its queue row.
  Exec(dir.Path("c.sqlite"),
       "CREATE TRIGGER refuse BEFORE INSERT ON queue BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_FALSE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 10, 4000)}));
  std::vector<app::CatalogEntry> back;
  ASSERT_TRUE(c->Entries("", &back));
  EXPECT_TRUE(back.empty());
}

// A catalog of the schema before the queue keeps its rows and gains the
// queue in place, without a copy aside.
TEST(CatalogQueue, ACatalogOfTheSchemaBeforeGainsTheQueueInPlace) {
  test::TempDir dir;
  const std::string file = dir.Path("c.sqlite");
  std::string error;
  {
    std::unique_ptr<app::Catalog> c = app::Catalog::Open(file, &error);
    ASSERT_NE(c, nullptr) << error;
    ASSERT_TRUE(c->Put(std::vector<app::CatalogEntry>{Entry("/d/a.bin", 10, 4000)}));
  }
  Exec(file, "DROP TABLE queue; DROP TABLE queue_state; PRAGMA user_version=4;");
  std::unique_ptr<app::Catalog> c = app::Catalog::Open(file, &error);
  ASSERT_NE(c, nullptr) << error;
  EXPECT_EQ(c->notice(), "");
  std::vector<app::CatalogEntry> back;
  ASSERT_TRUE(c->Entries("", &back)) << c->error();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].stamp.size, 10);
  ASSERT_TRUE(c->KeepQueueFor("north")) << c->error();
  EXPECT_EQ(Queue(*c).size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(file + ".schema-4-1"));
}

#endif  // MVRA_HAVE_SQLITE

#if MVRA_HAVE_PQ
// A server off this computer is used only over TLS; the loopback and a
// local socket need none. Messages never show the password.
TEST(CatalogServerSettings, TlsIsRequiredOffThisComputer) {
  struct Case {
    const char* conninfo;
    bool refused;
  };
  const Case cases[] = {
      {"host=db.example.com dbname=fleet", true},
      {"host=db.example.com dbname=fleet sslmode=prefer", true},
      {"host=db.example.com dbname=fleet sslmode=require", false},
      {"host=db.example.com sslmode=verify-full", false},
      {"postgresql://u@db.example.com/fleet", true},
      {"postgresql://u@db.example.com/fleet?sslmode=verify-ca", false},
      {"host=127.0.0.1 dbname=fleet", false},
      {"host=127.10.0.1 dbname=fleet", false},
      {"host=127.0.0.1.example.com dbname=fleet", true},
      {"host=localhost dbname=fleet", false},
      {"host=::1 dbname=fleet", false},
      {"host=/var/run/postgresql dbname=fleet", false},
      {"host=localhost,db.example.com dbname=fleet", true},
      {"host=localhost hostaddr=10.0.0.5 dbname=fleet", true},
      {"dbname='unterminated", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conninfo);
    EXPECT_EQ(!app::ServerConnInfoProblem(c.conninfo).empty(), c.refused)
        << app::ServerConnInfoProblem(c.conninfo);
  }
  for (const char* with_password :
       {"host=db.example.com user=u password=s3cr3t-pw dbname=fleet",
        "postgresql://u:s3cr3t-pw@db.example.com/fleet", "password=s3cr3t-pw host='oops"}) {
    SCOPED_TRACE(with_password);
    const std::string said =
        app::ServerConnInfoProblem(with_password) + app::ServerLabel(with_password);
    EXPECT_EQ(said.find("s3cr3t-pw"), std::string::npos) << said;
  }
}
#endif  // MVRA_HAVE_PQ

}  // namespace
}  // namespace mvra
