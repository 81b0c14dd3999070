// Framework text fields named by their label leaves, used by an independent assistive client: an
// entry carries its label as its name and its text through the text interface, takes a selection
// and a new text from the client, and a read-only entry keeps its text.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <sstream>
#include <string>

#include <tovrin_test_support/test_support.hpp>

namespace labelled_field_bus_test {
namespace {

std::string read_seen(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Session {
  std::string seen;
  bool ended = false;
  bool ok = false;
};

// One app with its client under a private bus; the client's and the app's lines in one text.
const Session& session() {
  static const Session once = [] {
    tovrin_test_support::TempDir dir;
    const auto seen = dir / "seen.txt";
    const auto end = tovrin_test_support::run_session(
        {.argv = {tovrin_test_support::test_path("labelled_field_access_app").string(),
                  tovrin_test_support::test_path("labelled_field_access_client").string(), seen.string()},
         .runtime_dir = dir / "runtime"});
    return Session{read_seen(seen), end.ended, end.ok()};
  }();
  return once;
}

void expect_lines(std::initializer_list<const char*> lines) {
  const Session& s = session();
  ASSERT_TRUE(s.ended) << s.seen;
  EXPECT_TRUE(s.ok) << s.seen;
  for (const char* line : lines) EXPECT_NE(s.seen.find(line), std::string::npos) << "missing: " << line << "in:\n" << s.seen;
}

TEST(LabelledFieldBus, AFieldIsNamedByItsLabelAndGivesItsText) {
  expect_lines({"entry\tentry\tCaption\n", "entry\tentry\tRemark\n", "text\tGr\xC3\xBC\xC3\x9F" "e, 12 pt\n",
                "characters\t12\n"});
}

// Offsets are characters on the bus and bytes in the field: a range over two-byte characters
// comes back whole, a reversed one comes back ordered, and one past the end is refused.
TEST(LabelledFieldBus, ASelectionSetByAReaderIsReadBack) {
  expect_lines({"select 2 5\t1\n", "selection\t2 5 \xC3\xBC\xC3\x9F" "e\n", "select 0 99\t0\n", "select 7 5\t1\n",
                "selection\t5 7 , \n"});
}

TEST(LabelledFieldBus, AReadOnlyFieldRefusesANewValue) {
  expect_lines({"fixed state\tread-only\n", "entry text\tNeu: \xC3\xA4\n", "fixed text\tFixed by the template\n",
                "app\tcommitted\tCaption\tNeu: \xC3\xA4\n", "app\tvalue\tCaption\tNeu: \xC3\xA4\n",
                "app\tvalue\tRemark\tFixed by the template\n"});
  EXPECT_EQ(session().seen.find("app\tcommitted\tRemark"), std::string::npos) << session().seen;
}

}  // namespace
}  // namespace labelled_field_bus_test
