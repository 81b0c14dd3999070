/*
 * Drives the link widgets through headless frames and reads the results from the frame output:
 * commands to open an address, accessibility nodes and painted shapes. Clicks and direct calls
 * meet the same gate, which either emits an open command or writes one warning. The tests
 * therefore pair the list of opened addresses with the captured log. Expected values lean on the
 * invite passed in by the caller, since that exact string is the one address outside https that
 * opens.
 */
#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gui/access_tree.hpp>
#include <palevo_launcher_ui/build_settings.hpp>
#include <tovrin_log/log.hpp>

#include "artwork/icons.hpp"
#include "look_harness.hpp"
#include "widgets/links.hpp"

namespace links_test {

namespace {

namespace widgets = palevo_launcher_ui::widgets;
using palevo_launcher_ui::theme::Palette;

constexpr std::string_view INVITE = "discord://-/invite/palevo";

// Picks the OpenUrl commands out of one frame's output and skips other commands. An empty result
// means that nothing was opened in that frame.
std::vector<std::string> opened(const gui::FullOutput& out) {
  std::vector<std::string> urls;
  for (const auto& c : out.platform_output.commands) {
    if (const auto* o = std::get_if<gui::command::OpenUrl>(&c)) urls.push_back(o->url);
  }
  return urls;
}

// Needs accessibility switched on for the context before the frame runs, because the update and
// the node bounds are dereferenced unchecked. The result is sorted by left edge, so an index means
// a place on screen and not the order in which widgets were added.
std::vector<std::pair<std::string, gui::Rect>> links_of(const gui::FullOutput& out) {
  std::vector<std::pair<std::string, gui::Rect>> found;
  for (const auto& [id, node] : out.platform_output.accessibility_update->nodes) {
    if (node.role == gui::access::Role::Link) found.emplace_back(node.label.value_or(""), *node.bounds);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second.min.x < b.second.min.x; });
  return found;
}

TEST(ExternalLinks, TheGateOpensSafeAddressesAndTheExactInviteAndLogsTheRest) {
  const std::string long_path(2001 - std::string_view("https://example.org/").size(), 'a');
  struct Case {
    std::string address;
    bool opens;
  };
  // The pairs mark where the gate draws its lines: "@" is refused before the host but allowed in
  // the path, and the invite opens only as an exact match, so a trailing slash is enough to refuse
  // it.
  const Case cases[] = {
      {"https://example.org/notes", true},
      {"http://example.org/notes", false},
      {"https://example.org/" + long_path, false},
      {"https://example.org/" + long_path.substr(1), true},
      {"https://user@example.org/", false},
      {"https://example.org/@palevo", true},
      {"https://example.org/a b", false},
      {"https://example.org/a%20b", false},
      {"https://example.org/?a=1&b=2", false},
      {std::string(INVITE), true},
      {"discord://-/invite/other", false},
      {std::string(INVITE) + "/", false},
      {"https://example.org/\"\n[warn] forged", false},
  };
  for (const Case& c : cases) {
    // A fresh context and log capture per case keep the counts below from including an earlier
    // case's commands or warnings.
    look_harness::Frames f;
    tovrin_test_support::LogCapture log;
    const auto out = f.frame([&](gui::Ui& ui) { widgets::open_external_link(ui.ctx(), c.address, INVITE); });
    if (c.opens) {
      EXPECT_EQ(opened(out), std::vector<std::string>{c.address}) << c.address;
      EXPECT_TRUE(log.texts(" ", tovrin_log::Level::Warn).empty()) << c.address;
    } else {
      EXPECT_TRUE(opened(out).empty()) << c.address;
      ASSERT_EQ(log.texts(" ", tovrin_log::Level::Warn).size(), 1U) << c.address;
      EXPECT_TRUE(log.texts(" ", tovrin_log::Level::Warn)[0].starts_with("palevo_launcher_ui::widgets refusing to open unsafe URL: \"")) << log.texts(" ", tovrin_log::Level::Warn)[0];
      EXPECT_EQ(log.texts(" ", tovrin_log::Level::Warn)[0].find('\n'), std::string::npos) << "a line break in an address cannot forge a log line";
    }
  }
  // Without an invite kept by the window, the app's scheme never opens.
  look_harness::Frames f;
  tovrin_test_support::LogCapture log;
  EXPECT_TRUE(opened(f.frame([&](gui::Ui& ui) { widgets::open_external_link(ui.ctx(), INVITE); })).empty());
  EXPECT_EQ(log.texts(" ", tovrin_log::Level::Warn), std::vector<std::string>{"palevo_launcher_ui::widgets refusing to open unsafe URL: "
                                                      "\"discord://-/invite/palevo\""});
}

TEST(ExternalLinks, AHudLinkShowsCapitalsWithAnArrowIsNamedByItsCaptionAndOpensOnce) {
  look_harness::Frames f;
  // Must come before the first frame, or links_of has no accessibility update to read.
  gui::access::set_enabled(f.ctx, true);
  gui::Rect rect{};
  std::shared_ptr<const gui::Galley> shown;
  auto page = [&](gui::Ui& ui) {
    ui.add_space(20);
    rect = widgets::hud_link(ui, "What's new", "http://example.org/notes").rect();
  };
  f.frame(page);
  const auto out = f.frame(page);
  // The loop keeps the last text shape it meets, which is enough as the page draws a single link.
  // The shared pointer keeps the galley alive for the checks that follow.
  for (const auto& s : look_harness::Frames::page_shapes(out)) {
    if (const auto* t = std::get_if<gui::shape::Text>(&s.v)) shown = t->galley;
  }
  ASSERT_TRUE(shown);
  // Capitals and arrow belong to the painted text only; the accessible name checked below stays
  // the caption as written.
  EXPECT_EQ(shown->text, "WHAT'S NEW \u2197");
  const auto links = links_of(out);
  ASSERT_EQ(links.size(), 1U);
  EXPECT_EQ(links[0].first, "What's new");

  // The address is plain http, so the gate refuses it and the warnings count the attempts. The
  // second frame after the click would add another warning if the click were handled twice.
  tovrin_test_support::LogCapture log;
  f.click(rect.center());
  EXPECT_TRUE(opened(f.frame(page)).empty());
  EXPECT_TRUE(opened(f.frame(page)).empty());
  EXPECT_EQ(log.texts(" ", tovrin_log::Level::Warn).size(), 1U) << "one refusal per click";
}

TEST(ExternalLinks, IconLinksSkipUnknownGlyphsKeepTheirOrderInRightToLeftRowsAndOpenThroughTheGate) {
  // The fields are name, hover text, icon key and address. "Mastodon" has no glyph and "x" fails
  // the exact key match, so three of the five entries remain; "Discord" is later found by its
  // name, not by its hover text "Join".
  const std::vector<widgets::IconLink> links{
      {"GitHub", "GitHub", "GitHub", "https://example.org/code"},
      {"Mastodon", "Mastodon", "Mastodon", "https://example.org/m"},
      {"Discord", "Join", "Discord", std::string(INVITE)},
      {"X", "Palevo on X", "x", "https://example.org/x"},
      {"Website", "Website", "Website", "http://example.org/"},
  };
  // The same left-to-right expectations hold for both layouts. A right-to-left row places its
  // first widget at the right edge, so the order on screen survives only if the widget allows for
  // that.
  for (const bool rtl : {false, true}) {
    look_harness::Frames f;
    gui::access::set_enabled(f.ctx, true);
    auto page = [&](gui::Ui& ui) {
      const gui::Layout layout = rtl ? gui::Layout::right_to_left(gui::Align::Center) : gui::Layout::left_to_right(gui::Align::Center);
      ui.allocate_ui_with_layout({400, 40}, layout, [&](gui::Ui& r) { widgets::icon_links(r, links, 16, INVITE); });
    };
    f.frame(page);
    const auto out = f.frame(page);
    const auto shown = links_of(out);
    ASSERT_EQ(shown.size(), 3U) << "the lower-case key and the unknown glyph are left out";
    EXPECT_EQ(shown[0].first, "GitHub");
    EXPECT_EQ(shown[1].first, "Discord");
    EXPECT_EQ(shown[2].first, "Website");
    // n × (size + 12) + 2 × (n − 1)
    EXPECT_EQ(shown[2].second.max.x - shown[0].second.min.x, 3 * 28 + 2 * 2);
    EXPECT_EQ(shown[0].second.size(), (gui::Vec2{28, 28}));

    // The glyph 16 × 16 inside, in ink_faint until hovered.
    std::vector<gui::shape::Rect> images;
    for (const auto& s : look_harness::Frames::page_shapes(out)) {
      // Only rectangles with a brush are textured images; plain filled rectangles are left out of
      // the count.
      if (const auto* r = std::get_if<gui::shape::Rect>(&s.v); r && r->brush) images.push_back(*r);
    }
    ASSERT_EQ(images.size(), 3U);
    for (const auto& image : images) {
      EXPECT_EQ(image.rect.size(), (gui::Vec2{16, 16}));
      EXPECT_EQ(image.fill, Palette::LIGHT.ink_faint);
    }

    tovrin_test_support::LogCapture log;
    f.click(shown[1].second.center());
    // A click takes effect in the next frame, so that frame's output is the one to read. The
    // invite opens here because icon_links passes it on to the gate.
    EXPECT_EQ(opened(f.frame(page)), std::vector<std::string>{std::string(INVITE)});
    f.click(shown[2].second.center());
    EXPECT_TRUE(opened(f.frame(page)).empty());
    // The one warning comes from the http address of "Website"; opening the invite added none.
    EXPECT_EQ(log.texts(" ", tovrin_log::Level::Warn).size(), 1U);
  }
}

TEST(ExternalLinks, CommunityRowsUseTheBuildsAddressesAndTheKeptInvite) {
  const auto footer = widgets::community_links(widgets::CommunityRow::Footer, INVITE);
  std::vector<std::string> keys;
  for (const auto& l : footer) {
    keys.push_back(l.icon);
    // icon_links drops entries whose key has no glyph, so a key unknown to social() would silently
    // shorten the footer.
    EXPECT_TRUE(palevo_launcher_ui::icons::social(l.icon).has_value()) << l.icon;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Website", "GitHub", "Discord", "X", "Instagram", "LinkedIn", "YouTube", "TikTok"}));
  // The row carries the very string it was given, which lets the gate's exact comparison succeed
  // when the same invite reaches it.
  EXPECT_EQ(footer[2].url, INVITE);
  EXPECT_EQ(footer[2].hover, "Join the Palevo community on Discord");
  EXPECT_EQ(footer[3].name, "X");
  EXPECT_EQ(footer[3].hover, "Palevo on X");
  EXPECT_EQ(footer[0].url, palevo_launcher_ui::build_settings::WEBSITE);
  const auto page = widgets::community_links(widgets::CommunityRow::SettingsPage, INVITE);
  // The settings page has a shorter row than the footer's eight; its length and its two ends are
  // checked here.
  ASSERT_EQ(page.size(), 5U);
  EXPECT_EQ(page[0].icon, "X");
  EXPECT_EQ(page[4].icon, "TikTok");
  EXPECT_FALSE(palevo_launcher_ui::icons::social("github").has_value()) << "keys compare exactly";
}

}  // namespace

}  // namespace links_test
