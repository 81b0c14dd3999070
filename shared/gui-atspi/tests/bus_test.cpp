#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <filesystem>

#include <tovrin_test_support/test_support.hpp>

namespace bus_test {

namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The application and the client share a private session bus, on which the accessibility bus
// is started on demand; the whole session goes with the dbus-run-session process.
TEST(AtspiBus, AnAssistiveClientReadsTheTreeAndClicks) {
  tovrin_test_support::TempDir dir;
  const auto seen = dir / "seen.txt";
  const auto end = tovrin_test_support::run_session(
      {.argv = {tovrin_test_support::test_path("gui_atspi_probe").string(),
                tovrin_test_support::test_path("gui_atspi_client").string(), seen.string()},
       .runtime_dir = dir / "runtime"});
  const std::string text = read_all(seen);
  ASSERT_TRUE(end.ended) << text;
  EXPECT_TRUE(end.ok()) << text;

  for (const char* line :
       {"toolkit\tgui\n", "0\tapplication\tPalevo Probe\n", "1\tframe\tRéglages — 設定\n", "2\tpanel\tПриложения\n",
        "3\tpush button\tInstall\n", "3\tlabel\tПривет, мир\n", "3\tlabel\t設定を保存しました\n",
        "3\tpassword text\tToken\n", "3\tcheck box\tNightly\n", "action\tclick\n",
        "event\tobject:text-changed:insert\tInstalled\n", "announced\tstatus bar\tInstalled\n", "app\tclicks\t1\n",
        "3\tslider\tVolume\n", "volume\t3\n", "3\tentry\tSearch\n", "search\tbc\n", "caret past the end\t0\n",
        "app\tother requests\t0\n",
        // The bridge hands on no press of a disabled node.
        "app\tdisabled presses\t0\n",
        // The first of three in its set, as a screen reader counts.
        "posinset\t1\n", "setsize\t3\n",
        // ATK has no radio-group role: the group is a grouping of radio buttons.
        "3\tgrouping\tChannel\n", "4\tradio button\tStable\n", "3\tlink\tProject page\n",
        "link\t1\thttps://example.org/fonts?family=Inter&sort=new\n", "keys\t<Alt>p;;Ctrl+Shift+P\n",
        // The links in a paragraph's runs are its children and its hypertext.
        "3\tparagraph\tAbout\n", "4\tlink\tguide\n", "4\tlink\tFAQ\n", "4\tlink\tteam\n", "hypertext\t3\n",
        "hyperlink\t0\t9\t14\thttps://example.org/guide\n", "hyperlink\t1\t25\t28\thttps://example.org/faq\n",
        "hyperlink\t2\t46\t50\tmailto:team@example.org\n", "hyperlink object\t1\tFAQ\n", "link at\t0\t-1\n",
        "link at\t10\t0\n", "link at\t26\t1\n", "link at\t44\t-1\n",
        // Showing and visible, for a node in view and for one scrolled out and its child.
        "shown\tInstall\t11\n", "shown\tBelow the view\t00\n", "shown\tUnder it\t00\n",
        // Behind a dialog: not shown, not sensitive, no action, no press nor focus
        // taken; the dialog's own button live. Once it closed, the same press acts, once.
        "page button\t11111 2\n", "behind the dialog\t00000 0\t00000 0\t11111 2\n", "pressed after the dialog\t1\n",
        // The page's field takes a text while it shows; behind the dialog a text set and an
        // insertion are answered false, and its object there offers no text editing.
        "note set\t1\n", "note behind the dialog\t0000 0\n", "app\tnote requests\t1\t0\n",
        // The page button's press that came in one batch after the opener's (both answered true:
        // the bus answers before the application is asked) never acted: it was judged against the
        // tree that showed the dialog the opener's press opened.
        "batch answered\t11\n", "batch opened the dialog\t1\n", "app\tbehind clicks\t1\t0\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
  // The password's characters never reach the bus, nor does the hidden node.
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_NE(text.find("password\t•••••••\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Behind the modal"), std::string::npos) << text;
}

}  // namespace

}  // namespace bus_test
