// A rich list row on the accessibility bus, used by an independent assistive client: its cells,
// visibility toggle, disclosure button and progress bar are read, and a click on the disclosure
// through the bus yields the row's disclosure change.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace list_access_bus_test {
namespace {

TEST(ListAccessBus, ARowsPartsAreReadAndItsDisclosureIsClicked) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("list_access_app").string(),
                tovrin_test_support::test_path("list_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"toggle\t1\n", "disclosure\t1\n", "progress\t1\n", "cells\t1\t1\n", "app\tdisclosure\t1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace list_access_bus_test
