// Runs the Windows Env against the real system (or Wine): sharing,
// dispositions, renames, folders, find-first/next, profile reading, the
// environment, libraries and the clock. Not part of the project build:
//   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake
//   cmake --build build-win
//   i686-w64-mingw32-g++ -std=c++20 -Isrc -Iinclude -static -o env_probe.exe
//       tools/wine_probe/env_probe.cc build-win/lib/libmvra_core.a
//   wine env_probe.exe
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

using namespace mvra::platform;

namespace {

int g_passed = 0;
int g_failed = 0;

// Counts the result and goes on after a failure, so one run reports every check that fails. Called
// through CHECK, which supplies the expression's text and the line of the call.
void Check(bool ok, const char* what, int line) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAIL line %d: %s\n", line, what);
  }
}
#define CHECK(x) Check((x), #x, __LINE__)

std::span<const std::uint8_t> Bytes(const char* s) {
  return {reinterpret_cast<const std::uint8_t*>(s), std::strlen(s)};
}

// Replaces the file's contents. The handle closes on return, which the callers need: it shares
// nothing, so a later open would be refused while it lived.
void WriteText(const std::string& path, const char* text) {
  std::unique_ptr<File> f;
  std::size_t put = 0;
  if (OsEnv()->OpenFile(path, Access::kWrite, Share::kNone, Disposition::kCreateAlways, &f) ==
      IoError::kOk) {
    (void)f->Write(Bytes(text), &put);
  }
}

}  // namespace

int main() {
  Env* env = OsEnv();
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string dir = std::string(temp) + "mvra_env_probe_" + std::to_string(GetCurrentProcessId());
  CHECK(env->MakeFolder(dir) == IoError::kOk);
  CHECK(env->MakeFolder(dir) == IoError::kExists);
  CHECK(env->MakeFolder(dir + "\\no\\such") == IoError::kNotFound);
  CHECK(env->SyncFolder(dir) == IoError::kOk);

  // Sharing.
  struct Case {
    Access a1;
    Share s1;
    Access a2;
    Share s2;
    IoError expected;
  };
  const Case cases[] = {
      {Access::kRead, Share::kRead, Access::kRead, Share::kRead, IoError::kOk},
      {Access::kRead, Share::kRead, Access::kRead, Share::kNone, IoError::kBusy},
      {Access::kRead, Share::kRead, Access::kWrite, Share::kRead, IoError::kBusy},
      {Access::kRead, Share::kNone, Access::kRead, Share::kRead, IoError::kBusy},
      {Access::kWrite, Share::kNone, Access::kWrite, Share::kNone, IoError::kBusy},
      {Access::kWrite, Share::kRead, Access::kRead, Share::kRead, IoError::kBusy},
  };
  const std::string f = dir + "\\f.bin";
  WriteText(f, "data");
  for (const Case& c : cases) {
    std::unique_ptr<File> first, second;
    CHECK(env->OpenFile(f, c.a1, c.s1, Disposition::kOpenExisting, &first) == IoError::kOk);
    CHECK(env->OpenFile(f, c.a2, c.s2, Disposition::kOpenExisting, &second) == c.expected);
  }
  {
    std::unique_ptr<File> holder;
    CHECK(env->OpenFile(f, Access::kRead, Share::kRead, Disposition::kOpenExisting, &holder) ==
          IoError::kOk);
    CHECK(env->RemoveFile(f) == IoError::kBusy);
  }

  // Dispositions, reading and writing.
  std::unique_ptr<File> file;
  CHECK(env->OpenFile(f, Access::kWrite, Share::kNone, Disposition::kCreateNew, &file) ==
        IoError::kExists);
  CHECK(env->OpenFile(dir + "\\absent", Access::kRead, Share::kRead, Disposition::kOpenExisting,
                      &file) == IoError::kNotFound);
  CHECK(env->OpenFile(f, Access::kReadWrite, Share::kNone, Disposition::kOpenAlways, &file) ==
        IoError::kOk);
  std::uint64_t size = 0;
  CHECK(file->Size(&size) == IoError::kOk && size == 4);
  std::size_t n = 0;
  CHECK(file->SeekEnd() == IoError::kOk);
  CHECK(file->Write(Bytes("+more"), &n) == IoError::kOk && n == 5);
  CHECK(file->Seek(2) == IoError::kOk);
  std::uint8_t buf[16];
  CHECK(file->Read(buf, &n) == IoError::kOk && n == 7 && std::memcmp(buf, "ta+more", 7) == 0);
  CHECK(file->Sync() == IoError::kOk);
  file.reset();

  // Renames.
  const std::string g = dir + "\\g.bin";
  WriteText(g, "G");
  CHECK(env->RenameFile(f, g) == IoError::kExists);
  CHECK(env->ReplaceFile(f, g) == IoError::kOk);
  CHECK(!env->FileExists(f) && env->FileExists(g));
  CHECK(env->RenameFile(g, f) == IoError::kOk);
  CHECK(env->RemoveFile(g) == IoError::kNotFound);

  // Find-first/next.
  WriteText(dir + "\\00010002_0001.bin", "");
  WriteText(dir + "\\00010002_0002.bin", "");
  WriteText(dir + "\\00010002_0001.binx", "");
  WriteText(dir + "\\00010003_0001.bin", "");
  env->MakeFolder(dir + "\\00010002_0009.bin");
  std::vector<std::string> names;
  CHECK(env->FindFiles(dir + "\\00010002*.bin", &names) == IoError::kOk);
  CHECK(names.size() == 2 && names[0] == "00010002_0001.bin" && names[1] == "00010002_0002.bin");
  CHECK(env->FindFiles(dir + "\\zzz*", &names) == IoError::kOk && names.empty());
  CHECK(env->FindFiles(dir + "\\absent\\*.bin", &names) == IoError::kNotFound);

  // Profile reading, with a cut inside a double-byte character.
  const std::string ini = dir + "\\s.ini";
  WriteText(ini, "[General]\r\nLeftStamp=\x89\x5e\x8d\x73\r\n[Setting]\r\nStopTime= 15\r\n");
  char out[4];
  n = env->ProfileString(ini, "general", "leftstamp", "", out);
  CHECK(n == 2 || n == 3);  // 3 where the code page is not a double-byte one
  CHECK(std::memcmp(out, "\x89\x5e", 2) == 0 && out[n] == 0);
  CHECK(env->ProfileInt(ini, "Setting", "StopTime", 10) == 15);
  CHECK(env->ProfileInt(ini, "Setting", "Missing", 10) == 10);

  // The store lock: one holder at a time, given up with the lock object.
  {
    const std::string lock_path = dir + "\\store.lock";
    std::unique_ptr<FileLock> lock;
    CHECK(env->AcquireLock(lock_path, &lock) == IoError::kOk && lock);
    HANDLE other = CreateFileA(lock_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    CHECK(other != INVALID_HANDLE_VALUE);
    OVERLAPPED at = {};
    CHECK(!LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    CHECK(!DeleteFileA(lock_path.c_str()));
    lock.reset();
    at = OVERLAPPED{};
    CHECK(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    at = OVERLAPPED{};
    UnlockFileEx(other, 0, 1, 0, &at);
    CloseHandle(other);
    CHECK(env->AcquireLock(dir + "\\missing\\store.lock", &lock) == IoError::kNotFound);
    CHECK(!lock);
    env->RemoveFile(lock_path);
  }

  // Environment.
  SetEnvironmentVariableA("MVRA_PROBE", "value");
  std::string value;
  CHECK(env->GetEnvironment("mvra_probe", &value) && value == "value");
  CHECK(!env->GetEnvironment("MVRA_PROBE_ABSENT", &value));

  // Libraries and clock.
  void* kernel = env->LoadDynamicLibrary("kernel32.dll", nullptr);
  CHECK(kernel != nullptr && env->FindSymbol(kernel, "GetTickCount") != nullptr);
  CHECK(env->FindSymbol(kernel, "NoSuchEntryPoint") == nullptr);
  CHECK(env->LoadDynamicLibrary("no_such_library.dll", nullptr) == nullptr);
  CivilTime t = env->ToLocal(env->UtcSeconds());
  CivilTime now = env->LocalNow();
  CHECK(t.year == now.year && t.month == now.month && t.day == now.day);
  CHECK(env->UtcSeconds() > 1700000000);

  for (const char* name : {"\\f.bin", "\\s.ini", "\\00010002_0001.bin", "\\00010002_0002.bin",
                           "\\00010002_0001.binx", "\\00010003_0001.bin"}) {
    env->RemoveFile(dir + name);
  }
  RemoveDirectoryA((dir + "\\00010002_0009.bin").c_str());
  RemoveDirectoryA(dir.c_str());
  std::printf("env probe: %d checks passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}
