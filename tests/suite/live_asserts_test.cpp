// The sanitizer build is the one the whole suite runs under: its asserts
// must be compiled in, whatever the build type says.
#include <gtest/gtest.h>

#include <cassert>

namespace {

#if defined(__SANITIZE_ADDRESS__)
TEST(SanitizerBuild, KeepsAssertsLive) {
  EXPECT_DEATH(assert(false && "asserts are live"), "asserts are live");
}
#endif

}  // namespace
