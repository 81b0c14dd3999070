// The browse surface's filter columns, counted captions and tab source: every choice shows its
// radio and its count in the language's number format, zero included; the singular and plural
// captions; the tabs in display order.

#include "panel/browse.hpp"
#include "panel/browse_columns.hpp"
#include "tovrin_font_manager/panel/written_counts.hpp"

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/ui.hpp>

#include <tovrin_host/host.hpp>
#include <tovrin_i18n/region.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tovrin_font_manager::panel::browse {
namespace browse_columns_test {

using tovrin_i18n::format::Format;
using tovrin_i18n::region::Region;
namespace values = tovrin_ui_contract::contract::values;
namespace radio = tovrin_ui_widgets::choice::radio;

TEST(RadioColumn, EveryChoiceShowsItsRadioAndItsCountInTheNumberFormat) {
  auto spec = tovrin_ui_testing::Harness::test_spec();
  // The host's shell details with the system fixed to Linux, so the test doesn't vary with the
  // system it runs on.
  spec.shell = tovrin_host::target::ShellInfo::of_host();
  spec.shell->os = tovrin_host::target::Os::Linux;
  tovrin_ui_testing::Harness h(spec);
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.frame_input().root.comfortable = true;
  h.set_accessibility(true);
  // Egyptian Arabic writes its own digits, so a count that skipped the number format would show up
  // as plain ASCII digits.
  const Format arabic(Region::from_tag("ar-EG"));
  const auto words = FontsBrowseWords::english();
  const std::vector<Choice<app::Show>> choices{
      {words.all_fonts, app::Show::All, 1234},
      {words.installed, app::Show::Installed, 0},
      {words.not_installed, app::Show::NotInstalled, 7},
  };
  app::Show shown = app::Show::All;
  gui::FullOutput out;
  // `out` is overwritten on each pass, so only the shapes of the third frame are searched below.
  for (int i = 0; i < 3; ++i) {
    out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel{}.show(ctx, [&](gui::Ui& ui) {
        (void)radio::RadioGroup<app::Show>(values::Bind<app::Show>::value(shown))
            .show(ui, [&](gui::Ui& in, tovrin_ui_contract::contract::BodyCx& body) {
              radio_column<app::Show>(in, body, choices, arabic);
            });
      });
    });
  }
  std::vector<std::string> texts;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t && t->galley) texts.push_back(t->galley->text);
  }
  // The first check shows that the format changes the digits at all; only then does finding the
  // written text among the painted ones prove that the column used the format.
  for (const auto& c : choices) {
    const std::string written = written_count(arabic, c.count);
    EXPECT_NE(written, std::to_string(c.count)) << "native digits";
    EXPECT_NE(std::find(texts.begin(), texts.end(), written), texts.end()) << written;
  }
  // U+0660 is the Arabic-Indic zero: a count of zero is written out and not left blank.
  EXPECT_EQ(written_count(arabic, 0), "\u0660");
  const auto tree = nlohmann::json::parse(h.tree());
  std::size_t radios = 0;
  // Nodes without a role read as an empty one and are not counted.
  for (const auto& n : tree["nodes"]) radios += n.value("role", "") == "RadioButton" ? 1 : 0;
  EXPECT_EQ(radios, 3U) << "the zero count's radio still shows";
}

TEST(WrittenCounts, AChangedCountOrNumberFormatIsWrittenAgainAndTheRestKept) {
  const auto english = std::make_shared<const Format>(Region::from_tag("en-US"));
  const auto arabic = std::make_shared<const Format>(Region::from_tag("ar-EG"));
  written::Counts kept;
  // Copies the shared pointers out of what `of` returns. The copies keep the earlier strings alive
  // across later calls, so a rewritten text can't land at an old address and look like a kept one.
  const auto texts = [&](const std::shared_ptr<const Format>& format, const std::vector<std::uint64_t>& counts) {
    const auto got = kept.of(format, counts);
    return std::vector<std::shared_ptr<const std::string>>(got.begin(), got.end());
  };
  const std::vector<std::uint64_t> first{2000, 0, 7};
  const auto a = texts(english, first);
  ASSERT_EQ(a.size(), 3U);
  EXPECT_EQ(*a[0], "2,000");
  EXPECT_EQ(*a[1], "0");
  const std::vector<std::uint64_t> second{2000, 3, 7};
  const auto b = texts(english, second);
  // Compares pointers and not text: the same string object must come back. A new string with equal
  // digits would fail here.
  EXPECT_EQ(b[0], a[0]) << "an unchanged count keeps its text";
  EXPECT_EQ(*b[1], "3");
  EXPECT_EQ(b[2], a[2]);
  // The counts are the same as in the call before and only the format differs, so keeping texts by
  // count alone would leave "2,000" in place.
  const auto c = texts(arabic, second);
  EXPECT_EQ(*c[0], written_count(*arabic, 2000)) << "a new number format writes every count again";
  EXPECT_EQ(*c[1], "\u0663");
  // Also goes from three counts to one: the result follows the new list's length and keeps no
  // leftover entries.
  const auto d = texts(nullptr, std::vector<std::uint64_t>{2000});
  ASSERT_EQ(d.size(), 1U);
  EXPECT_EQ(*d[0], "2000") << "plain digits without a format";
}

// Only 1 takes the singular; 0 takes the plural like 12. The number inside the caption goes
// through the format as well, so 2000 reads "2,000".
TEST(BrowseTexts, CaptionsTakeTheFormForTheCount) {
  const auto words = app::FontsPanelWords::english();
  const Format english(Region::from_tag("en-US"));
  struct Case {
    std::uint64_t n;
    std::string styles;
    std::string families;
  };
  const Case cases[] = {
      {1, "1 style", "1 family"},
      {12, "12 styles", "12 families"},
      {0, "0 styles", "0 families"},
      {2000, "2,000 styles", "2,000 families"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Texts::styles(words, english, c.n), c.styles);
    EXPECT_EQ(Texts::families(words, english, c.n), c.families);
  }
}

// key and index_of must be inverses: position 0 is Browse and Browse is at 0, and the same for
// Installed at 1.
TEST(BrowseTabs, BrowseComesBeforeInstalled) {
  const Tabs tabs;
  EXPECT_EQ(tabs.len(), 2U);
  EXPECT_EQ(tabs.key(0), app::Tab::Browse);
  EXPECT_EQ(tabs.key(1), app::Tab::Installed);
  EXPECT_EQ(tabs.index_of(app::Tab::Browse), 0U);
  EXPECT_EQ(tabs.index_of(app::Tab::Installed), 1U);
  // Both tabs can be used, and neither has a text here, is a section heading or has a toggle
  // switched on.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FALSE(tabs.text(i));
    EXPECT_TRUE(tabs.enabled(i));
    EXPECT_TRUE(tabs.toggle_enabled(i, 0));
    EXPECT_FALSE(tabs.is_section(i));
    EXPECT_FALSE(tabs.toggled(i, 0));
  }
  EXPECT_EQ(tabs.revision(), 0U);
  // Earlier tests of the program leave worker threads; a bare fork beside them can hang.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A position equal to the length is already out of range and ends the process instead of
  // returning a tab. The call runs in a child process, whose error output must match the message.
  EXPECT_DEATH((void)tabs.key(2), "index out of bounds: the len is 2 but the index is 2");
}

}  // namespace browse_columns_test
}  // namespace tovrin_font_manager::panel::browse
