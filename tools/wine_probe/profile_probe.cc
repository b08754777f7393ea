// Asks the Windows private-profile functions how they read settings files.
// Each case writes one file, calls GetPrivateProfileStringA or
// GetPrivateProfileIntA on it and prints the answer as a C++ table row.
//
// Build and run (not part of the project build):
//   i686-w64-mingw32-g++ -std=c++20 -O1 -static -o profile_probe.exe profile_probe.cc
//   wine profile_probe.exe            # or LANG=ja_JP.UTF-8 for code page 932
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One question for GetPrivateProfileStringA. The size is what the call is told about its buffer,
// whatever the real length, so it must not exceed the 128 bytes main provides.
struct StringCase {
  const char* text;  // file contents; null: no file
  const char* section;
  const char* key;
  const char* fallback;
  int size;
};

// One question for GetPrivateProfileIntA, with null text again meaning that no file exists.
struct IntCase {
  const char* text;
  const char* section;
  const char* key;
  int fallback;
};

// Rows may be added anywhere, as a row's position only names its file. The text must not hold a
// zero byte, because its length is taken with strlen. Small sizes test where an answer is cut:
// size 5 leaves room for four characters of "abcdefgh" and the terminator, size 1 for the
// terminator alone, and size 0 for nothing.
const StringCase kStringCases[] = {
    {"[General]\r\nKey=Value\r\n", "General", "Key", "d", 64},
    {"[general]\r\nkey=Value\r\n", "GENERAL", "KEY", "d", 64},
    {"  [ General ]  \r\n   Key   =   Value with  spaces   \r\n", "General", "Key", "d", 64},
    {"[G]\n\tKey\t=\tV\t\n", "G", "Key", "d", 64},
    {"[G]\nK=\"quoted value\"\n", "G", "K", "d", 64},
    {"[G]\nK='single'\n", "G", "K", "d", 64},
    {"[G]\nK=\"mixed'\n", "G", "K", "d", 64},
    {"[G]\nK=\"\n", "G", "K", "d", 64},
    {"[G]\nK= \" a \" \n", "G", "K", "d", 64},
    {"[G]\nK=\"abc\n", "G", "K", "d", 64},
    {"[G]\nK=abc\"\n", "G", "K", "d", 64},
    {"[G]\nK=\"\"\n", "G", "K", "d", 64},
    {"[G]\nK=\"a\"b\"\n", "G", "K", "d", 64},
    {"[G]\n;K=1\nK=2\n", "G", "K", "d", 64},
    {"[G]\n;K=1\n", "G", ";K", "d", 64},
    {"[G]\n  ;K=1\n", "G", "K", "d", 64},
    {"[G]\nK=v ; note\n", "G", "K", "d", 64},
    {"[G]\n#K=1\n", "G", "#K", "d", 64},
    {"[G]\nK=1\nK=2\n", "G", "K", "d", 64},
    {"[A]\nX=1\n[B]\nX=3\n[A]\nY=2\n", "A", "Y", "d", 64},
    {"[A]\nX=1\n[B]\nX=3\n[A]\nX=2\n", "A", "X", "d", 64},
    {"[A]\n[A]\nX=2\n", "A", "X", "d", 64},
    {"[G]\nK=abcdefgh\n", "G", "K", "d", 5},
    {"[G]\nK=abcdefgh\n", "G", "K", "d", 1},
    {"[G]\nK=\"abcdefgh\"\n", "G", "K", "d", 5},
    {"[G]\nK=v\n", "G", "Missing", "default", 64},
    {"[G]\nK=v\n", "G", "Missing", "def  ", 64},
    {"[G]\nK=v\n", "G", "Missing", "  def", 64},
    {"[G]\nK=v\n", "G", "Missing", "\"def\"", 64},
    {"[G]\nK=v\n", "G", "Missing", "defaultlong", 5},
    {"[G]\nK=v\n", "G", "Missing", "", 64},
    {nullptr, "G", "K", "nofile", 64},
    {"[G]\nK=v\n", "H", "K", "nosection", 64},
    {"[G]\nK\n", "G", "K", "d", 64},
    {"[G]\nK=\n", "G", "K", "d", 64},
    {"[G]\nK=  \n", "G", "K", "d", 64},
    {"[G]\rK=cr\r", "G", "K", "d", 64},
    {"[G]\n\nK=lf\n", "G", "K", "d", 64},
    {"[G]\r\nK=crlf", "G", "K", "d", 64},
    {"[G]\nK=\x89\x5e\x8d\x73\n", "G", "K", "d", 64},
    {"[G]\nK=\x89\x5e\x8d\x73\n", "G", "K", "d", 4},
    {"[G]\nK=\x89\x5e\x8d\x73\n", "G", "K", "d", 3},
    {"[G]\nK=a\x89\x5e\n", "G", "K", "d", 3},
    {"[\x89\x5e]\n\x8d\x73=\x89\x5e\n", "\x89\x5e", "\x8d\x73", "d", 64},
    {"[G]\nK=v\n", "G", "K", "\x89\x5e\x8d\x73", 64},
    {"[G]\nQ=v\n", "G", "K", "\x89\x5e\x8d\x73", 4},
    {"[A\nK=v\n", "A", "K", "d", 64},
    {"[A\nK=v\n", "A\nK=v", "K", "d", 64},
    {"[A] junk\nK=v\n", "A", "K", "d", 64},
    {"[A]]\nK=v\n", "A]", "K", "d", 64},
    {"[G]\nK=a=b\n", "G", "K", "d", 64},
    {"[G]\nKey Name=v\n", "G", "Key Name", "d", 64},
    {"[G]\nKey Name=v\n", "G", "KeyName", "d", 64},
    {"[G]\nK=v\n", "G", " K ", "d", 64},
    {"[G]\nK=v\n", " G ", "K", "d", 64},
    {"K=top\n[G]\nK=v\n", "", "K", "d", 64},
    {"[G]\nK=v\x1a", "G", "K", "d", 64},
    {"\xEF\xBB\xBF[G]\nK=bom\n", "G", "K", "d", 64},
    {"[]\nK=empty\n", "", "K", "d", 64},
    {"[G]\n=noname\n", "G", "", "d", 64},
    {"[G]\nK=v\tx\t\n", "G", "K", "d", 64},
    {"[G]\nK=%appdata%\\VelmoraData\n", "G", "K", "d", 64},
    {"[G]\nK=line\\\nnext\n", "G", "K", "d", 64},
    {"[G]\n K = 1 \n k = 2 \n", "G", "k", "d", 64},
    {"[G]\nK=v\n", "g", "k", "d", 2},
    {"[G]\nK\nK=2\n", "G", "K", "d", 64},
    {"[G]\nK=\"abc\"  \n", "G", "K", "d", 64},
    {"[G]\n\x83\x41=v\n", "G", "\x83\x61", "d", 64},
    {"[G]\n\x83\x41=v\n", "G", "\x83\x41", "d", 64},
    {"[G]\nK=\xb1\xb2\xb3\n", "G", "K", "d", 3},
    {"[G]\nK=v\n", "G", "Q", "  \"def\"  ", 64},
    {"[G]\nK=v\n", "G", "Q", "'d\"", 64},
    {"[G]\nK=v\n", "G", "Q", "abc", 0},
    {"[G]\nK=\x81\x40v\x81\x40\n", "G", "K", "d", 64},
    {"[G]\n\x81\x40K=v\n", "G", "K", "d", 64},
};

// Where the fallback is 7, no text spells that number, so an answer of 7 points to the fallback
// and not to a parsed value. The rows around 2147483647 and 4294967295 test the limits of signed
// and unsigned 32-bit numbers.
const IntCase kIntCases[] = {
    {"[S]\nK=12\n", "S", "K", 7},
    {"[S]\nK=-5\n", "S", "K", 7},
    {"[S]\nK=  -5\n", "S", "K", 7},
    {"[S]\nK=+5\n", "S", "K", 7},
    {"[S]\nK=12abc\n", "S", "K", 7},
    {"[S]\nK=abc\n", "S", "K", 7},
    {"[S]\nK=\n", "S", "K", 7},
    {"[S]\nK\n", "S", "K", 7},
    {"[S]\nK=0x1A\n", "S", "K", 7},
    {"[S]\nK=0X1A\n", "S", "K", 7},
    {"[S]\nK=010\n", "S", "K", 7},
    {"[S]\nK=0b101\n", "S", "K", 7},
    {"[S]\nK=0o17\n", "S", "K", 7},
    {"[S]\nK=2147483647\n", "S", "K", 7},
    {"[S]\nK=2147483648\n", "S", "K", 7},
    {"[S]\nK=4294967295\n", "S", "K", 7},
    {"[S]\nK=4294967296\n", "S", "K", 7},
    {"[S]\nK=99999999999\n", "S", "K", 7},
    {"[S]\nK=-2147483648\n", "S", "K", 7},
    {"[S]\nK=-2147483649\n", "S", "K", 7},
    {"[S]\nK=\"42\"\n", "S", "K", 7},
    {"[S]\nK=- 5\n", "S", "K", 7},
    {"[S]\nK=1 2\n", "S", "K", 7},
    {"[S]\nK=1.5\n", "S", "K", 7},
    {"[S]\nK=-0\n", "S", "K", 7},
    {"[S]\nK=--5\n", "S", "K", 7},
    {"[S]\nK=+-5\n", "S", "K", 7},
    {"[S]\nK=0x\n", "S", "K", 7},
    {"[S]\nK=0xFFFFFFFF\n", "S", "K", 7},
    {"[S]\nK=0xg\n", "S", "K", 7},
    {"[S]\nK=000000000000000000000000000000000012\n", "S", "K", 7},
    {"[S]\nK=1234567890123456789012345678901234567890\n", "S", "K", 7},
    {"[S]\nK=\xef\xbc\x91\n", "S", "K", 7},
    {"[S]\nK=10240\n", "S", "Missing", 10240},
    {nullptr, "S", "K", -3},
    {"[S]\nK=''\n", "S", "K", 7},
    {"[S]\nK=\" 5\"\n", "S", "K", 7},
};

// Prints bytes as the body of a C++ string literal.
void PrintEscaped(const char* p, size_t n) {
  std::putchar('"');
  for (size_t i = 0; i < n; ++i) {
    // Where char is signed, a byte such as 0x89 would be negative and print as ffffff89; as
    // unsigned it prints as 89.
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '"' || c == '\\') {
      std::printf("\\%c", c);
    } else if (c == '\r') {
      std::printf("\\r");
    } else if (c == '\n') {
      std::printf("\\n");
    } else if (c == '\t') {
      std::printf("\\t");
    } else if (c >= 0x20 && c < 0x7f) {
      // Printable ASCII stands as it is. The bytes 89 5e therefore come out as "\x89" "^", two
      // neighbouring literals that the compiler joins again.
      std::putchar(c);
    } else {
      // A hex escape would swallow the hex digits after it: end the
      // literal there and start a new one.
      std::printf("\\x%02x\" \"", c);
    }
  }
  std::putchar('"');
}

// Keeps a null pointer, which means no file, apart from an empty string in the printed row.
void PrintText(const char* p) {
  if (p == nullptr) {
    std::printf("nullptr");
  } else {
    PrintEscaped(p, std::strlen(p));
  }
}

// Gives each case a file of its own, such as "probe_s_0.ini" in the current folder, so that no
// answer can come from an earlier case's file.
std::string FilePath(const char* kind, int index) {
  char name[64];
  std::snprintf(name, sizeof name, "probe_%s_%d.ini", kind, index);
  char full[MAX_PATH];
  // The profile functions look for a bare file name in the Windows folder, so they need the full
  // path to find the file written here.
  GetFullPathNameA(name, MAX_PATH, full, nullptr);
  return full;
}

void WriteCase(const std::string& path, const char* text) {
  // A file left by an interrupted run would otherwise answer the case that wants no file.
  DeleteFileA(path.c_str());
  if (text == nullptr) return;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  // The bytes go out untranslated, so the cases for LF, CR and CR LF line ends stay different in
  // the file.
  WriteFile(h, text, static_cast<DWORD>(std::strlen(text)), &put, nullptr);
  // The handle shares nothing, so it must be closed before the profile function can open the file.
  CloseHandle(h);
}

}  // namespace

// Asks every case in table order and prints what came back. Nothing is compared with an expected
// answer, so the exit code is 0 whatever Windows replies.
int main() {
  // The answers for bytes above 0x7f depend on the ANSI code page, so the output records it, as a
  // C++ comment that can stay above the rows.
  std::printf("// code page %u\n", GetACP());
  int index = 0;
  for (const StringCase& c : kStringCases) {
    std::string path = FilePath("s", index++);
    WriteCase(path, c.text);
    char out[128];
    // Filling with a non-zero byte makes the terminator recognizable: a zero found later was
    // written by the call.
    std::memset(out, '#', sizeof out);
    DWORD n = GetPrivateProfileStringA(c.section, c.key, c.fallback, out,
                                       static_cast<DWORD>(c.size), path.c_str());
    // A printed row repeats the case's fields and adds the answer and the returned count. The
    // "abcdefgh" case of size 5 ends in 5, "abcd", 4.
    std::printf("    {");
    PrintText(c.text);
    std::printf(", ");
    PrintText(c.section);
    std::printf(", ");
    PrintText(c.key);
    std::printf(", ");
    PrintText(c.fallback);
    std::printf(", %d, ", c.size);
    // The answer as copied, and the terminator's place.
    size_t len = 0;
    while (len < sizeof out && out[len] != 0) ++len;
    // With size 0 there is no room for a terminator, so the scan can reach the end of the buffer;
    // the answer is then printed as empty instead of 128 fill bytes.
    PrintEscaped(out, len < sizeof out ? len : 0);
    // The returned count is printed beside the text because the two need not agree, for example
    // when an answer is cut.
    std::printf(", %lu},\n", static_cast<unsigned long>(n));
    DeleteFileA(path.c_str());
  }
  // Numbering starts again; the "i" in the file name keeps these files apart from the string
  // cases.
  index = 0;
  for (const IntCase& c : kIntCases) {
    std::string path = FilePath("i", index++);
    WriteCase(path, c.text);
    UINT v = GetPrivateProfileIntA(c.section, c.key, c.fallback, path.c_str());
    std::printf("    {");
    PrintText(c.text);
    std::printf(", ");
    PrintText(c.section);
    std::printf(", ");
    PrintText(c.key);
    // The function returns an unsigned number, so the fallback -3 arrives as 4294967293; the cast
    // prints it as -3 again.
    std::printf(", %d, %d},\n", c.fallback, static_cast<int>(v));
    DeleteFileA(path.c_str());
  }
  return 0;
}
