// A select on the accessibility bus, used by an independent assistive client: it reads the combo's
// role, name, value, range and step, a set through the value interface picks a stop, the combo's
// click action opens the list, and an entry's click action picks from it.

#include <gtest/gtest.h>

#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace select_access_bus_test {
namespace {

std::string run_pair(bool pick, tovrin_test_support::SessionEnd& end) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  tovrin_test_support::Session session{
      .argv = {tovrin_test_support::test_path("select_access_app").string(),
               tovrin_test_support::test_path("select_access_client").string(), seen.string()},
      .runtime_dir = dir / "runtime"};
  if (pick) session.env.emplace_back("TOVRIN_SELECT_ACCESS_PICK", "1");
  end = tovrin_test_support::run_session(session);
  return tovrin_test_support::read_file(seen);
}

TEST(SelectAccessBus, AnAssistiveClientReadsTheValueSetsAStopAndOpensTheList) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(false, end);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"combo\tWeight\tBlack\t1\t0\t2\t1\n", "app\tweight\tBold\n", "app\topen\t1\n",
                           "entry\tlist item\tBook\n", "entry action\tclick\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

// The open list's entry is on the bus as a list item with a "click" action; the client's click
// picks it and closes the list.
TEST(SelectAccessBus, AnEntrysClickActionPicksItAndClosesTheList) {
  tovrin_test_support::SessionEnd end;
  const std::string text = run_pair(true, end);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;
  for (const char* line : {"app\tweight\tBook\n", "app\topen\t0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace select_access_bus_test
