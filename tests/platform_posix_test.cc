// The POSIX Env: sharing, dispositions, paths with backslashes, folder
// operations, wildcards, the environment, libraries and the clock; and the
// test helpers FaultEnv and TempDir built on it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/pattern.h"
#include "platform/platform.h"
#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace mvra::platform {
namespace {

using test::FaultEnv;
using test::FaultOp;
using test::TempDir;

// A library every process can load, and a function it exports.
#if defined(_WIN32)
constexpr const char* kSystemLibrary = "msvcrt.dll";
constexpr const char* kSystemLibraryPath = "C:\\windows\\system32\\msvcrt.dll";
#else
constexpr const char* kSystemLibrary = "libm.so.6";
// The denial test tries this full path after it has denied the bare name alone, so both constants
// have to name the same library.
constexpr const char* kSystemLibraryPath = "/usr/lib/libm.so.6";
#endif

// The result only points into the caller's characters and copies nothing, so the text must outlive
// the span. The tests pass string literals, which live for the whole run.
std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

IoError Open(const std::string& path, Access access, Share share, Disposition disposition,
             std::unique_ptr<File>* file) {
  return OsEnv()->OpenFile(path, access, share, disposition, file);
}

// Seeks to the start first, so it works wherever earlier calls left the position, and leaves the
// file positioned after what it read. It makes a single read of at most 64 bytes, so longer
// contents would come back cut. If the read fails, got stays at 0 or at whatever the call stored,
// and the test goes on after recording the failure.
std::string ReadAll(File* file) {
  std::string out(64, '\0');
  std::size_t got = 0;
  EXPECT_EQ(file->Seek(0), IoError::kOk);
  EXPECT_EQ(file->Read({reinterpret_cast<std::uint8_t*>(out.data()), out.size()}, &got),
            IoError::kOk);
  out.resize(got);
  return out;
}

// Sets an environment variable for one test, restoring it afterwards.
class ScopedVariable {
 public:
  // A null value means the variable is to be absent during the scope, not empty. Nested scopes on
  // one name work because they are destroyed in reverse order, each putting back what it found.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    // The old value is copied into old_ before setenv runs, because the pointer from getenv may no
    // longer be valid once the environment changes.
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_, old_;
  // Tells a variable that was unset from one that was set to an empty string. old_ is empty in
  // both cases, but the destructor must unset the first and set the second again.
  bool had_ = false;
};

TEST(PosixEnv, SecondOpenObeysWindowsSharing) {
  struct Case {
    Access first_access;
    Share first_share;
    Access second_access;
    Share second_share;
    IoError expected;
  };
  // The second open succeeds only when each side's sharing permits the other side's access. In the
  // second row both only read, yet the newcomer shares nothing while a reader is already there, so
  // it gets kBusy. In the third row the newcomer wants to write and the holder shares reading
  // only, so it is refused as well.
  const Case cases[] = {
      {Access::kRead, Share::kRead, Access::kRead, Share::kRead, IoError::kOk},
      {Access::kRead, Share::kRead, Access::kRead, Share::kNone, IoError::kBusy},
      {Access::kRead, Share::kRead, Access::kWrite, Share::kRead, IoError::kBusy},
      {Access::kRead, Share::kNone, Access::kRead, Share::kRead, IoError::kBusy},
      {Access::kWrite, Share::kNone, Access::kWrite, Share::kNone, IoError::kBusy},
      {Access::kWrite, Share::kNone, Access::kRead, Share::kRead, IoError::kBusy},
      // A writer that lets others read still excludes a reader that does
      // not let others write.
      {Access::kWrite, Share::kRead, Access::kRead, Share::kRead, IoError::kBusy},
      {Access::kReadWrite, Share::kRead, Access::kReadWrite, Share::kRead, IoError::kBusy},
  };
  TempDir dir;
  dir.WriteFile("f", "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.first_access) << "/"
                                    << static_cast<int>(c.first_share) << " then "
                                    << static_cast<int>(c.second_access) << "/"
                                    << static_cast<int>(c.second_share));
    std::unique_ptr<File> first, second;
    // kOpenAlways keeps the contents of a file that exists, so the same file serves all the rows
    // and still holds its data at the end.
    ASSERT_EQ(Open(dir.Path("f"), c.first_access, c.first_share, Disposition::kOpenAlways,
                   &first),
              IoError::kOk);
    EXPECT_EQ(Open(dir.Path("f"), c.second_access, c.second_share, Disposition::kOpenAlways,
                   &second),
              c.expected);
    // A refused open must also leave the output pointer null, so a caller can't go on with a
    // half-opened file.
    EXPECT_EQ(second != nullptr, c.expected == IoError::kOk);
    // Both handles have to go before the exclusive open below. If either stayed open, that open
    // would get kBusy and say nothing about whether closing releases the file. The handle it
    // yields is closed at the end of the iteration, ready for the next row.
    first.reset();
    second.reset();
    // Closing releases the file for anyone.
    EXPECT_EQ(Open(dir.Path("f"), Access::kWrite, Share::kNone, Disposition::kOpenExisting,
                   &first),
              IoError::kOk);
  }
  EXPECT_EQ(dir.ReadFile("f"), "data");
}

TEST(PosixEnv, RefusedCreateAlwaysLeavesTheHeldFileWhole) {
  TempDir dir;
  dir.WriteFile("log", "line\r\n");
  std::unique_ptr<File> holder, second;
  ASSERT_EQ(Open(dir.Path("log"), Access::kRead, Share::kNone, Disposition::kOpenExisting,
                 &holder),
            IoError::kOk);
  // kCreateAlways empties a file that exists. The sharing check must therefore come before the
  // truncation: an open that truncated first and then returned kBusy would already have destroyed
  // the holder's data.
  EXPECT_EQ(Open(dir.Path("log"), Access::kWrite, Share::kNone, Disposition::kCreateAlways,
                 &second),
            IoError::kBusy);
  holder.reset();
  EXPECT_EQ(dir.ReadFile("log"), "line\r\n");
}

TEST(PosixEnv, FileHeldWithoutSharingIsBusyForAnotherProcess) {
#if defined(_WIN32)
  GTEST_SKIP() << "flock(1) and the advisory locks it probes are POSIX only";
#endif
  if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "no flock tool";
  TempDir dir;
  dir.WriteFile("f", "x");
  // With -n the tool gives up at once with a non-zero status when the lock is taken, where it
  // would otherwise wait. The command it runs, true, does nothing and succeeds, so the exit status
  // reflects the lock alone.
  const std::string probe = "flock -n '" + dir.Path("f") + "' true";
  {
    std::unique_ptr<File> holder;
    ASSERT_EQ(Open(dir.Path("f"), Access::kWrite, Share::kNone, Disposition::kOpenExisting,
                   &holder),
              IoError::kOk);
    // The probe runs in a child process, so this shows that the hold is visible outside the
    // process that opened the file.
    EXPECT_NE(std::system(probe.c_str()), 0);
  }
  // The holder went out of scope with the block above, so the same probe now gets the lock.
  EXPECT_EQ(std::system(probe.c_str()), 0);
}

TEST(PosixEnv, DispositionsOnPresentAndAbsentFiles) {
  struct Case {
    Disposition disposition;
    bool present;
    IoError expected;
    const char* contents_after;  // null: file absent afterwards
  };
  // A file that is present starts out as "old", so contents_after shows whether the open kept it
  // or emptied it. kCreateAlways on a present file gives "", while kCreateNew refuses with kExists
  // and leaves "old" in place.
  const Case cases[] = {
      {Disposition::kOpenExisting, true, IoError::kOk, "old"},
      {Disposition::kOpenExisting, false, IoError::kNotFound, nullptr},
      {Disposition::kCreateAlways, true, IoError::kOk, ""},
      {Disposition::kCreateAlways, false, IoError::kOk, ""},
      {Disposition::kCreateNew, true, IoError::kExists, "old"},
      {Disposition::kCreateNew, false, IoError::kOk, ""},
      {Disposition::kOpenAlways, true, IoError::kOk, "old"},
      {Disposition::kOpenAlways, false, IoError::kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.disposition) << " present="
                                    << c.present);
    // A new folder for each row keeps a file created by one row from counting as present in the
    // next.
    TempDir dir;
    if (c.present) dir.WriteFile("f", "old");
    std::unique_ptr<File> file;
    EXPECT_EQ(Open(dir.Path("f"), Access::kWrite, Share::kNone, c.disposition, &file),
              c.expected);
    // The file was opened without sharing, so it is closed before its contents are read back.
    // After a refused open the pointer is null and this does nothing.
    file.reset();
    EXPECT_EQ(dir.Exists("f"), c.contents_after != nullptr);
    if (c.contents_after != nullptr) {
      EXPECT_EQ(dir.ReadFile("f"), c.contents_after);
    }
  }
}

TEST(PosixEnv, ReadWriteSeekSizeThroughBackslashPath) {
  TempDir dir;
  dir.MakeFolder("a/b");
  // The folder part comes from the system with its own separators and the rest uses backslashes,
  // so one path mixes both kinds. The folders a and b were made through a path with forward
  // slashes, and the open must reach the same place.
  const std::string path = dir.path() + "\\a\\b\\data.bin";
  std::unique_ptr<File> file;
  ASSERT_EQ(Open(path, Access::kReadWrite, Share::kNone, Disposition::kCreateNew, &file),
            IoError::kOk);
  std::size_t put = 0;
  ASSERT_EQ(file->Write(AsBytes("0123456789"), &put), IoError::kOk);
  EXPECT_EQ(put, 10u);
  // Writing "ab" at offset 4 replaces "45" and gives "0123ab6789", leaving the position at 6.
  // SeekEnd is therefore needed before "Z", which would otherwise overwrite the "6". The file ends
  // up with 10 + 1 = 11 bytes.
  ASSERT_EQ(file->Seek(4), IoError::kOk);
  ASSERT_EQ(file->Write(AsBytes("ab"), &put), IoError::kOk);
  ASSERT_EQ(file->SeekEnd(), IoError::kOk);
  ASSERT_EQ(file->Write(AsBytes("Z"), &put), IoError::kOk);
  std::uint64_t size = 0;
  ASSERT_EQ(file->Size(&size), IoError::kOk);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(file->Sync(), IoError::kOk);

  // A read past the end stops there, without an error.
  std::uint8_t buf[8];
  // Starts at a value that no read into 8 bytes can return, so a read that forgot to set the count
  // would be noticed.
  std::size_t got = 99;
  ASSERT_EQ(file->Seek(7), IoError::kOk);
  ASSERT_EQ(file->Read(buf, &got), IoError::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "789Z");
  // The position is now at the end. Such a read succeeds with a count of 0, and a caller has to
  // recognise the end of the file by that count, not by an error.
  ASSERT_EQ(file->Read(buf, &got), IoError::kOk);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(ReadAll(file.get()), "0123ab6789Z");
  EXPECT_TRUE(OsEnv()->FileExists(path));
  EXPECT_FALSE(OsEnv()->FileExists(dir.path() + "\\a\\missing"));
}

TEST(PosixEnv, OnlyRegularFilesOpen) {
#if defined(_WIN32)
  GTEST_SKIP() << "named pipes made with mkfifo(1) are POSIX only";
#endif
  TempDir dir;
  dir.MakeFolder("sub");
  // On POSIX a plain open of a FIFO for reading waits until some process opens it for writing. No
  // writer ever comes here, so the open must refuse the FIFO without waiting or the test would
  // hang.
  ASSERT_EQ(std::system(("mkfifo '" + dir.Path("fifo") + "'").c_str()), 0);
  for (const char* name : {"sub", "fifo"}) {
    std::unique_ptr<File> file;
    EXPECT_EQ(Open(dir.Path(name), Access::kRead, Share::kRead, Disposition::kOpenExisting,
                   &file),
              IoError::kOther)
        << name;
    EXPECT_EQ(file, nullptr);
  }
  // The folder is empty, so the refusal is not about its contents: RemoveFile is for files and
  // must leave folders alone.
  EXPECT_EQ(OsEnv()->RemoveFile(dir.Path("sub")), IoError::kOther);
  EXPECT_TRUE(dir.Exists("sub"));
}

TEST(PosixEnv, RenameRefusesAnExistingTargetReplaceOverwritesIt) {
  TempDir dir;
  dir.WriteFile("a", "A");
  dir.WriteFile("b", "B");
  Env* env = OsEnv();
  // POSIX rename() silently replaces an existing target, so this refusal is a promise of the Env
  // that the plain call would not keep. Both files are read back to show that neither was touched.
  EXPECT_EQ(env->RenameFile(dir.Path("a"), dir.Path("b")), IoError::kExists);
  EXPECT_EQ(dir.ReadFile("a"), "A");
  EXPECT_EQ(dir.ReadFile("b"), "B");
  EXPECT_EQ(env->RenameFile(dir.Path("a"), dir.path() + "\\c"), IoError::kOk);
  EXPECT_FALSE(dir.Exists("a"));
  EXPECT_EQ(dir.ReadFile("c"), "A");
  EXPECT_EQ(env->ReplaceFile(dir.Path("c"), dir.Path("b")), IoError::kOk);
  EXPECT_EQ(dir.ReadFile("b"), "A");
  EXPECT_FALSE(dir.Exists("c"));
  // ReplaceFile does not need a target to replace: with none there it acts as a plain move.
  EXPECT_EQ(env->ReplaceFile(dir.Path("b"), dir.Path("new")), IoError::kOk);
  EXPECT_EQ(dir.ReadFile("new"), "A");

  // A missing source is reported as kNotFound by all three calls. For the rename and the replace
  // the target "x" doesn't exist either, so the source alone decides the answer.
  EXPECT_EQ(env->RenameFile(dir.Path("missing"), dir.Path("x")), IoError::kNotFound);
  EXPECT_EQ(env->ReplaceFile(dir.Path("missing"), dir.Path("x")), IoError::kNotFound);
  EXPECT_EQ(env->RemoveFile(dir.Path("missing")), IoError::kNotFound);
  EXPECT_EQ(env->RemoveFile(dir.Path("new")), IoError::kOk);
  EXPECT_FALSE(dir.Exists("new"));
}

TEST(PosixEnv, OpenFileCannotBeRemovedOrRenamed) {
  TempDir dir;
  dir.WriteFile("held", "H");
  dir.WriteFile("other", "O");
  std::unique_ptr<File> holder;
  ASSERT_EQ(Open(dir.Path("held"), Access::kRead, Share::kRead, Disposition::kOpenExisting,
                 &holder),
            IoError::kOk);
  Env* env = OsEnv();
  // POSIX itself lets an open file be unlinked or renamed, whereas this Env promises the Windows
  // behaviour. The holder shares reading, and that does not extend to removing or renaming.
  EXPECT_EQ(env->RemoveFile(dir.Path("held")), IoError::kBusy);
  EXPECT_EQ(env->RenameFile(dir.Path("held"), dir.Path("moved")), IoError::kBusy);
  // Here the held file is the target, not the source. Replacing it would swap the file away from
  // under its holder, so a held target is refused just like a held source.
  EXPECT_EQ(env->ReplaceFile(dir.Path("other"), dir.Path("held")), IoError::kBusy);
  EXPECT_EQ(dir.ReadFile("held"), "H");
  holder.reset();
  EXPECT_EQ(env->RemoveFile(dir.Path("held")), IoError::kOk);
}

// The store lock has one holder at a time, also within one process; the
// next holder gets it as soon as it is given up.
TEST(PosixEnv, LockHasOneHolderAtATime) {
  TempDir dir;
  Env* env = OsEnv();
  std::unique_ptr<FileLock> first;
  ASSERT_EQ(env->AcquireLock(dir.Path("store.lock"), &first), IoError::kOk);
  ASSERT_TRUE(first);
  // Atomic because the waiter thread sets it while this thread may be reading it. The pointer
  // second needs no such care, as this thread looks at it only after join().
  std::atomic<bool> second_holds{false};
  std::unique_ptr<FileLock> second;
  std::thread waiter([&] {
    EXPECT_EQ(env->AcquireLock(dir.Path("store.lock"), &second), IoError::kOk);
    second_holds = true;
  });
  // Gives the waiter time to reach AcquireLock and wait there. A waiter that starts late can't
  // make the next check fail by mistake; it only makes that check prove less.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(second_holds) << "taken while held";
  // Must come before join(): the waiter returns from AcquireLock only once the lock is given up,
  // so joining first would leave both threads waiting for each other.
  first.reset();
  waiter.join();
  EXPECT_TRUE(second_holds);
  EXPECT_TRUE(second);
  EXPECT_TRUE(dir.Exists("store.lock"));
  // Given up before the lock is taken again below. AcquireLock waits for the holder, and with the
  // holder in this same thread it would never return.
  second.reset();

  // A lock file that is read-only to this user still locks.
  std::filesystem::permissions(dir.Path("store.lock"), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::group_read |
                                                         std::filesystem::perms::others_read);
  ASSERT_EQ(env->AcquireLock(dir.Path("store.lock"), &first), IoError::kOk);
  EXPECT_TRUE(first);
  first.reset();

  std::unique_ptr<FileLock> none;
  // The lock file is created when it is absent, but its folder is not: a missing folder gives
  // kNotFound and leaves the pointer null.
  EXPECT_EQ(env->AcquireLock(dir.Path("missing/store.lock"), &none), IoError::kNotFound);
  EXPECT_FALSE(none);
  dir.MakeFolder("folder");
  EXPECT_EQ(env->AcquireLock(dir.Path("folder"), &none), IoError::kOther);
}

TEST(PosixEnv, MakeAndSyncFolders) {
  TempDir dir;
  Env* env = OsEnv();
  EXPECT_EQ(env->MakeFolder(dir.path() + "\\data"), IoError::kOk);
  // The same folder spelled with a forward slash. kExists shows that the backslash call above made
  // a folder called "data" inside the directory, not an entry with a backslash in its name.
  EXPECT_EQ(env->MakeFolder(dir.Path("data")), IoError::kExists);
  // The parent "no" doesn't exist, and MakeFolder makes one level at a time without filling in the
  // missing ones.
  EXPECT_EQ(env->MakeFolder(dir.Path("no/such")), IoError::kNotFound);
  EXPECT_EQ(env->SyncFolder(dir.path() + "\\data"), IoError::kOk);
  EXPECT_EQ(env->SyncFolder(dir.Path("absent")), IoError::kNotFound);
}

TEST(PosixEnv, FindFilesMatchesTheLastComponent) {
  TempDir dir;
  for (const char* name : {"00000001000000020001.bin", "00000001000000020002.bin",
                           "00000001000000020001.org", "00000001000000030001.bin", "a.BIN",
                           "noext"}) {
    dir.WriteFile(name, "");
  }
  // Its name fits "*.*", yet it is absent from that mask's expected list: FindFiles reports files
  // and leaves folders out.
  dir.MakeFolder("folder.bin");
  struct Case {
    const char* mask;
    std::vector<std::string> names;
  };
  // The lists are compared in order, so the names must come back sorted, whatever order the system
  // lists the folder in. They are also bare names without the folder. In the second mask the
  // question marks stand for the first 16 digits, which leaves "0001" and any extension, so
  // "00000001000000020002.bin" stays out.
  const Case cases[] = {
      {"0000000100000002*.bin", {"00000001000000020001.bin", "00000001000000020002.bin"}},
      {"????????????????0001.*", {"00000001000000020001.bin", "00000001000000020001.org",
                                  "00000001000000030001.bin"}},
#if defined(_WIN32)
      // Windows names compare without regard to case.
      {"*.BIN", {"00000001000000020001.bin", "00000001000000020002.bin",
                 "00000001000000030001.bin", "a.BIN"}},
#else
      {"*.BIN", {"a.BIN"}},
#endif
      {"noext", {"noext"}},
      {"*x*", {"noext"}},
      {"*.*", {"00000001000000020001.bin", "00000001000000020001.org",
               "00000001000000020002.bin", "00000001000000030001.bin", "a.BIN", "noext"}},
      {"nothing*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    // Starts with a leftover entry to show that FindFiles replaces the list and doesn't append to
    // it. The row "nothing*" expects it to be emptied even though nothing matched.
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(OsEnv()->FindFiles(dir.path() + "\\" + c.mask, &names), IoError::kOk);
    EXPECT_EQ(names, c.names);
  }
  std::vector<std::string> names;
  // A missing folder is an error, unlike a mask that matches nothing in a folder that exists,
  // which gives kOk and an empty list.
  EXPECT_EQ(OsEnv()->FindFiles(dir.Path("absent\\*.bin"), &names), IoError::kNotFound);
  EXPECT_TRUE(names.empty());
}

TEST(Wildcard, StarAndQuestionMark) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  // A star matches any run, including an empty one, while a question mark needs exactly one
  // character. The whole name must be used up, so "a*c" fails on "abcd". "*a*a" on "aaa" fails if
  // the last star stops at the first "a" it finds and never tries a longer run. "*.*" also matches
  // a name without a dot, as in Windows.
  const Case cases[] = {
      {"*", "", true},          {"*", "abc", true},       {"?", "", false},
      {"?", "a", true},         {"a*c", "abbbc", true},   {"a*c", "abcd", false},
      {"*.bin", ".bin", true},  {"*.bin", "x.bin.org", false}, {"*a*a", "aaa", true},
      {"a?c", "abc", true},     {"a?c", "ac", false},     {"*.*", "noext", true},
      {"ABC", "abc", false},    {"**b", "ab", true},      {"x*y*z", "xayyzz", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesWildcard(c.mask, c.name), c.matches) << c.mask << " vs " << c.name;
  }
  // Case counts unless the caller asks otherwise, as the row "ABC" against "abc" shows. Ignoring
  // case loosens nothing else: the extra "1" below still prevents a match.
  EXPECT_TRUE(MatchesWildcard("*.BIN", "a.bin", /*ignore_case=*/true));
  EXPECT_FALSE(MatchesWildcard("*.bin", "a.bin1", /*ignore_case=*/true));
}

TEST(PosixEnv, EnvironmentNamesIgnoreCase) {
  ScopedVariable var("MVRA_TEST_VAR", "value 1");
  std::string value;
  EXPECT_TRUE(OsEnv()->GetEnvironment("mvra_test_var", &value));
  EXPECT_EQ(value, "value 1");
  EXPECT_TRUE(OsEnv()->GetEnvironment("Mvra_Test_Var", &value));
  // A name that is merely the beginning of a variable's name must not find it.
  EXPECT_FALSE(OsEnv()->GetEnvironment("MVRA_TEST_VA", &value));
  EXPECT_FALSE(OsEnv()->GetEnvironment("", &value));
  // Environment entries are stored as "NAME=value", and this text is the beginning of the entry
  // "MVRA_TEST_VAR=value 1". A lookup that compared prefixes without minding the "=" would wrongly
  // succeed.
  EXPECT_FALSE(OsEnv()->GetEnvironment("MVRA_TEST_VAR=value", &value));
}

TEST(PosixEnv, AppDataFallsBackToTheUserDataFolder) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows always defines APPDATA: the XDG fallback is POSIX only";
#endif
  // Both spellings are cleared because lookups ignore case: either one left over from the user's
  // environment would be found and the fallback never reached.
  ScopedVariable upper("APPDATA", nullptr), lower("appdata", nullptr);
  ScopedVariable home("HOME", "/home/u");
  std::string value;
  {
    ScopedVariable xdg("XDG_DATA_HOME", "/data/u");
    EXPECT_TRUE(OsEnv()->GetEnvironment("AppData", &value));
    EXPECT_EQ(value, "/data/u");
  }
  {
    // With XDG_DATA_HOME gone the answer is built from HOME, "/home/u", plus "/.local/share".
    ScopedVariable xdg("XDG_DATA_HOME", nullptr);
    EXPECT_TRUE(OsEnv()->GetEnvironment("appdata", &value));
    EXPECT_EQ(value, "/home/u/.local/share");
  }
  // A real variable wins over the fallback, whatever its case: it is set as "AppData" and found as
  // "APPDATA", although HOME is still there to build a path from.
  ScopedVariable set("AppData", "/roaming");
  EXPECT_TRUE(OsEnv()->GetEnvironment("APPDATA", &value));
  EXPECT_EQ(value, "/roaming");
}

TEST(PosixEnv, LoadsLibrariesAndFindsSymbols) {
  Env* env = OsEnv();
  void* lib = env->LoadDynamicLibrary(kSystemLibrary, nullptr);
  ASSERT_NE(lib, nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(env->FindSymbol(lib, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(env->FindSymbol(lib, "no_such_symbol_here"), nullptr);
  EXPECT_EQ(env->FindSymbol(nullptr, "cos"), nullptr);
  std::string reason;
  EXPECT_EQ(env->LoadDynamicLibrary("libno_such_library.so", &reason), nullptr);
#if defined(_WIN32)
  EXPECT_EQ(reason.rfind("error ", 0), 0u) << reason;
#else
  EXPECT_NE(reason.find("libno_such_library.so"), std::string::npos) << reason;
#endif
}

TEST(PosixEnv, LocalTimeFollowsTheTimeZone) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows takes the time zone from the system, not from TZ";
#endif
  struct Case {
    const char* tz;
    std::int64_t utc;
    CivilTime local;
  };
  // In a POSIX TZ string the number is what must be added to local time to get UTC, so "JST-9"
  // lies nine hours ahead and "EST5" five behind. 951782400 is midnight UTC at the start of 29
  // February 2000; five hours earlier it is 19:00 on the 28th.
  const Case cases[] = {
      {"UTC0", 0, {1970, 1, 1, 0, 0, 0}},
      {"JST-9", 1798761599, {2027, 1, 1, 8, 59, 59}},
      {"UTC0", 951782400, {2000, 2, 29, 0, 0, 0}},
      {"EST5", 951782400, {2000, 2, 28, 19, 0, 0}},
  };
  for (const Case& c : cases) {
    // Lives for one iteration, so the caller's TZ is back in place before the next row and after
    // the loop.
    ScopedVariable tz("TZ", c.tz);
    CivilTime t = OsEnv()->ToLocal(c.utc);
    // Turning both times into seconds compares all their fields with one number.
    EXPECT_EQ(test::SecondsFromCivil(t), test::SecondsFromCivil(c.local)) << c.tz << " " << c.utc;
  }
  std::int64_t before = OsEnv()->UtcSeconds();
  // A rough check that the real clock is in use: 1700000000 falls in November 2023, which is also
  // why the local year must be at least 2023.
  EXPECT_GT(before, 1700000000);
  EXPECT_GE(OsEnv()->LocalNow().year, 2023);
}

TEST(FaultEnv, FailsTheChosenCallsThenLetsThemThrough) {
  struct Case {
    int delay;
    int repeat;
    std::vector<bool> fails;  // for the 1st, 2nd, ... call
  };
  // The first number is how many calls pass before the fault, the second how many then fail; -1
  // keeps failing for good. With delay 1 and repeat 2, call 1 passes, calls 2 and 3 fail and call
  // 4 passes again.
  const Case cases[] = {
      {0, 1, {true, false, false}},
      {2, 1, {false, false, true, false}},
      {1, 2, {false, true, true, false}},
      {1, -1, {false, true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "delay " << c.delay << " repeat " << c.repeat);
    TempDir dir;
    FaultEnv env;
    env.FailAfter(FaultOp::kMakeFolder, c.delay, IoError::kNoSpace, c.repeat);
    for (std::size_t i = 0; i < c.fails.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "d%zu", i);
      const std::string path = dir.Path(name);
      EXPECT_EQ(env.MakeFolder(path), c.fails[i] ? IoError::kNoSpace : IoError::kOk) << i;
      // A call made to fail must not do its work on the side: the folder exists exactly when the
      // call reported success. FileExists answers for folders too.
      EXPECT_EQ(env.FileExists(path), !c.fails[i]) << i;
    }
    // Failed calls are counted like the others, and the counters are kept apart by operation.
    EXPECT_EQ(env.Calls(FaultOp::kMakeFolder), static_cast<int>(c.fails.size()));
    EXPECT_EQ(env.Calls(FaultOp::kRemove), 0);
  }
}

TEST(FaultEnv, FailsFileOperationsOfOpenedFiles) {
  TempDir dir;
  FaultEnv env;
  std::unique_ptr<File> file;
  // Without a repeat count the fault strikes once, so the second open below goes through without
  // being reset.
  env.FailAfter(FaultOp::kOpenWrite, 0, IoError::kBusy);
  EXPECT_EQ(env.OpenFile(dir.Path("f"), Access::kWrite, Share::kNone, Disposition::kCreateAlways,
                         &file),
            IoError::kBusy);
  // The fault comes before the real open, otherwise kCreateAlways would already have created the
  // file.
  EXPECT_FALSE(dir.Exists("f"));
  ASSERT_EQ(env.OpenFile(dir.Path("f"), Access::kReadWrite, Share::kNone,
                         Disposition::kCreateAlways, &file),
            IoError::kOk);
  std::size_t n = 0;
  // The delay counts from this call on, so "ab" is written and "cd" fails. The count is then set
  // to 0, not left at 2 from the write before.
  env.FailAfter(FaultOp::kWrite, 1, IoError::kOther);
  EXPECT_EQ(file->Write(AsBytes("ab"), &n), IoError::kOk);
  EXPECT_EQ(file->Write(AsBytes("cd"), &n), IoError::kOther);
  EXPECT_EQ(n, 0u);
  // SeekEnd and Seek share one kind of fault, so a repeat count of 2 makes both calls fail.
  env.FailAfter(FaultOp::kSeek, 0, IoError::kOther, 2);
  EXPECT_EQ(file->SeekEnd(), IoError::kOther);
  EXPECT_EQ(file->Seek(0), IoError::kOther);
  env.FailAfter(FaultOp::kRead, 0, IoError::kOther);
  std::uint8_t buf[4];
  EXPECT_EQ(file->Read(buf, &n), IoError::kOther);
  env.FailAfter(FaultOp::kSync, 0, IoError::kOther);
  EXPECT_EQ(file->Sync(), IoError::kOther);
  // The faults for seeking and reading are used up by now, so ReadAll works. It finds "ab" alone,
  // which shows that the failed write put nothing in the file.
  EXPECT_EQ(ReadAll(file.get()), "ab");
  // The refused open counts too, which makes two. An open for both reading and writing is counted
  // as kOpenWrite and not as kOpenRead.
  EXPECT_EQ(env.Calls(FaultOp::kOpenWrite), 2);
  EXPECT_EQ(env.Calls(FaultOp::kOpenRead), 0);
}

TEST(FaultEnv, DiskFullCutsTheWriteThatCrossesTheLimit) {
  TempDir dir;
  FaultEnv env;
  // The limit is a total over successive writes: "abc" leaves room for 2 bytes, so "defg" is cut
  // to "de" and reports kNoSpace with a count of 2. A caller must expect this mix of an error and
  // a partial write.
  env.DiskFullAfter(5);
  std::unique_ptr<File> file;
  ASSERT_EQ(env.OpenFile(dir.Path("f"), Access::kWrite, Share::kNone, Disposition::kCreateNew,
                         &file),
            IoError::kOk);
  std::size_t put = 0;
  EXPECT_EQ(file->Write(AsBytes("abc"), &put), IoError::kOk);
  EXPECT_EQ(file->Write(AsBytes("defg"), &put), IoError::kNoSpace);
  EXPECT_EQ(put, 2u);
  EXPECT_EQ(file->Write(AsBytes("h"), &put), IoError::kNoSpace);
  EXPECT_EQ(put, 0u);
  // A write of no bytes succeeds even on the full disk, since it needs no room.
  EXPECT_EQ(file->Write({}, &put), IoError::kOk);
  file.reset();
  EXPECT_EQ(dir.ReadFile("f"), "abcde");
}

TEST(FaultEnv, FixedClockWithLocalOffset) {
  FaultEnv env;
  // 2026-12-31 23:59:59 UTC; at UTC+9 already 2027-01-01 08:59:59.
  env.FixClock(1798761599, 9 * 3600);
  EXPECT_EQ(env.UtcSeconds(), 1798761599);
  CivilTime now = env.LocalNow();
  EXPECT_EQ(now.year, 2027);
  EXPECT_EQ(now.month, 1);
  EXPECT_EQ(now.day, 1);
  EXPECT_EQ(now.hour, 8);
  EXPECT_EQ(now.second, 59);
  // One second turns 08:59:59 into 09:00:00, so the carry has to run through both the minutes and
  // the hours.
  env.AdvanceClock(1);
  EXPECT_EQ(env.LocalNow().hour, 9);
  EXPECT_EQ(env.LocalNow().minute, 0);
  // ToLocal adds the fixed nine hours, so they are taken off first to land on midnight of 29
  // February 2000 in local time.
  CivilTime leap = env.ToLocal(951782400 - 9 * 3600);
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
  EXPECT_EQ(leap.hour, 0);
  // The values sit at awkward places: the epoch, the last second before a leap day, a year's end,
  // a second beyond the signed 32-bit range, and one second before the epoch, where division has
  // to round down and not towards zero.
  for (std::int64_t s : {0LL, 951782399LL, 1798761599LL, 3155759999LL, -1LL}) {
    EXPECT_EQ(test::SecondsFromCivil(test::CivilFromSeconds(s)), s);
  }
}

TEST(FaultEnv, OverridesTheEnvironmentAndDeniesLibraries) {
  ScopedVariable var("MVRA_FAULT_VAR", "os");
  FaultEnv env;
  std::string value;
  EXPECT_TRUE(env.GetEnvironment("MVRA_FAULT_VAR", &value));
  EXPECT_EQ(value, "os");
  env.SetEnvironment("appdata", "C:\\Users\\u\\AppData\\Roaming");
  EXPECT_TRUE(env.GetEnvironment("APPDATA", &value));
  EXPECT_EQ(value, "C:\\Users\\u\\AppData\\Roaming");
  env.UnsetEnvironment("mvra_fault_var");
  EXPECT_FALSE(env.GetEnvironment("MVRA_FAULT_VAR", &value));

  EXPECT_NE(env.LoadDynamicLibrary(kSystemLibrary, nullptr), nullptr);
  env.DenyLibrary(kSystemLibrary);
  EXPECT_EQ(env.LoadDynamicLibrary(kSystemLibrary, nullptr), nullptr);
  EXPECT_EQ(env.LoadDynamicLibrary(kSystemLibraryPath, nullptr), nullptr);
  void* lib = OsEnv()->LoadDynamicLibrary(kSystemLibrary, nullptr);
  env.FailAfter(FaultOp::kFindSymbol, 0, IoError::kOther);
  EXPECT_EQ(env.FindSymbol(lib, "cos"), nullptr);
  EXPECT_NE(env.FindSymbol(lib, "cos"), nullptr);
}

TEST(FaultEnv, InstalledEnvIsWhatTheLibrarySees) {
  FaultEnv env;
  env.FixClock(1234);
  {
    // Puts env in place of the one GetEnv() returns and restores it at the end of the block. env
    // is declared outside, so it outlives the time it is installed.
    test::ScopedEnv scoped(&env);
    EXPECT_EQ(GetEnv(), &env);
    EXPECT_EQ(GetEnv()->UtcSeconds(), 1234);
  }
  EXPECT_EQ(GetEnv(), OsEnv());
}

TEST(TempDir, FreshFolderRemovedAtTheEnd) {
  std::string first;
  {
    TempDir a, b;
    EXPECT_NE(a.path(), b.path());
    EXPECT_NE(a.path().find("TempDir.FreshFolderRemovedAtTheEnd"), std::string::npos);
    a.MakeFolder("x/y");
    a.WriteFile("x/y/f", "contents");
    EXPECT_EQ(a.ReadFile("x/y/f"), "contents");
    // Copied out because the path is still needed after a is gone.
    first = a.path();
    // FileExists is true for a folder as well, which is what gives the same check after the block
    // its meaning. The folder still has nested contents when a is destroyed, so the removal must
    // be recursive.
    EXPECT_TRUE(OsEnv()->FileExists(first));
  }
  EXPECT_FALSE(OsEnv()->FileExists(first));
}

}  // namespace
}  // namespace mvra::platform
