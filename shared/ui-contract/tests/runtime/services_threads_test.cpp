// A service used from two threads at once: every change is made under its mutex. Built alone for a
// ThreadSanitizer run as well.

#include <gtest/gtest.h>

#include <gui/context.hpp>

#include <thread>

#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"

namespace tovrin_ui_contract::runtime::toolkit::memory {
namespace services_threads_test {
namespace {

struct Tally {
  long n = 0;
};

TEST(RuntimeServicesThreads, RunFromTwoThreadsLosesNoChange) {
  gui::Context ctx;
  auto work = [ctx] {
    for (int i = 0; i < 5000; ++i) Service<Tally>::run(ctx, [](Tally& t) noexcept { ++t.n; });
  };
  std::thread a(work);
  std::thread b(work);
  a.join();
  b.join();
  EXPECT_EQ(Service<Tally>::run(ctx, [](Tally& t) noexcept { return t.n; }), 10000);
}

}  // namespace
}  // namespace services_threads_test
}  // namespace tovrin_ui_contract::runtime::toolkit::memory
