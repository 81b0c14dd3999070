// Choice widgets on the accessibility bus, used by an independent assistive client: check boxes
// named by their labels (one mixed), a radio group holding its radios (and their label leaves)
// with their set positions,
// and clicks through the bus that check the box and choose the radio.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace choice_access_bus_test {
namespace {

TEST(ChoiceAccessBus, BoxesAndRadiosAreReadAndClickedByAnAssistiveClient) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("choice_access_app").string(),
                tovrin_test_support::test_path("choice_access_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = tovrin_test_support::read_file(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"check\tcheck box\tShow hidden\t0\t0\t/\n", "check\tcheck box\tGroup by kind\t0\t1\t/\n",
                           "group\tgrouping\t6\n", "radio\tradio button\tAll\t1\t0\t1/3\n",
                           "radio\tradio button\tSerif\t0\t0\t2/3\n", "app\thidden\t1\n", "app\tface\t1\n",
                           "after\t1\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  EXPECT_EQ(text.find("app\tgrouped"), std::string::npos) << "the mixed box is untouched:\n" << text;
}

}  // namespace
}  // namespace choice_access_bus_test
