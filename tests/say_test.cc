// Messages on err name paths and texts from outside; Say lets them reach
// the terminal only through the escaping rule.
#include "app/output/say.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace mvra::app {
namespace {

// What Say wrote, read back from a temporary stream.
class SayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    err_ = std::tmpfile();
    ASSERT_NE(err_, nullptr);
  }
  void TearDown() override {
    if (err_ != nullptr) std::fclose(err_);
  }
  Output io() const { return Output{stdout, err_}; }
  std::string Written() {
    std::fflush(err_);
    std::rewind(err_);
    std::string text;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, err_)) > 0;) text.append(buf, n);
    return text;
  }
  std::FILE* err_ = nullptr;
};

TEST_F(SayTest, APathIsShownEscapedWhateverItHolds) {
  // A folder named to retitle the window and clear the screen, and a code
  // page 932 name (ソ is 83 5C).
  const std::string planted = "data/\x1B]0;owned\x07\x1B[2J/\x83\x5C.bin";
  Say(io(), "list", "%s is left out: %s", ShownPath(planted), ShownText("bad \x9B" "1m"));
  const std::string text = Written();
  EXPECT_EQ(text.find('\x1B'), std::string::npos) << text;
  EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
  EXPECT_EQ(text,
            "mvra list: data/\\x1B]0;owned\\x07\\x1B[2J/\xE3\x82\xBD.bin is left out: bad "
            "\\x9B1m\n");
}

TEST_F(SayTest, NumbersLiteralsAndTheLeadOfAMessage) {
  for (std::size_t n : {1u, 3u}) {
    Say(io(), "catalog", "%zu record file%s held open, %s for the next run", n,
        Plural(n, " was", "s were"), n == 1 ? Literal("it is") : Literal("they are"));
  }
  Say(io(), nullptr, "unknown command '%s' (status %d, %lld)", ShownPath("x"), -3, 1LL << 40);
  SayMore(io(), "  what to do: %s", ShownPath("try again"));
  EXPECT_EQ(Written(),
            "mvra catalog: 1 record file was held open, it is for the next run\n"
            "mvra catalog: 3 record files were held open, they are for the next run\n"
            "mvra: unknown command 'x' (status -3, 1099511627776)\n"
            "  what to do: try again\n");
}

}  // namespace
}  // namespace mvra::app
