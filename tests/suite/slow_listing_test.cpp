// Lists its tests only after a pause longer than CMake's default discovery
// timeout (5 s), so a suite that does not wait for slow listings fails here
// first, and not only on a busy machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/run.h"

namespace {

constexpr int kListingPauseSeconds = 8;
constexpr int kDefaultDiscoveryTimeoutSeconds = 5;

bool Listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
  return false;
}

// The pause is what the suite's discovery has to outlast; a shorter one
// would no longer show that it does.
TEST(SlowListing, TakesLongerThanTheDefaultDiscoveryTimeout) {
  char self[4096] = "";
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const auto start = std::chrono::steady_clock::now();
  std::string listing;
  ASSERT_EQ(runCommand(std::string("'") + self + "' --gtest_list_tests", &listing), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GT(took, std::chrono::seconds(kDefaultDiscoveryTimeoutSeconds));
  EXPECT_NE(listing.find("TakesLongerThanTheDefaultDiscoveryTimeout"), std::string::npos) << listing;
}

}  // namespace

int main(int argc, char** argv) {
  if (Listing(argc, argv)) ::sleep(kListingPauseSeconds);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
