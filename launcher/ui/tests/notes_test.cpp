// Release notes in the code host's generated shape: line classes, change links and which of them
// are safe, the fold after the sixth change, the changelog link, the drawing at a scale, and notes
// too large or malformed to be anything but plain text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gui/access_tree.hpp>
#include <gui/output.hpp>
#include <gui/shape.hpp>
#include <gui/text.hpp>

#include "layouts/notes.hpp"
#include "support/page_kit.hpp"
#include "support/window_kit.hpp"

namespace notes_test {

namespace {

namespace notes = palevo_launcher_ui::notes;
using Kind = notes::NoteLine::Kind;
using notes::NoteLine;

NoteLine heading(std::string t) { return {Kind::Heading, std::move(t), std::nullopt}; }
NoteLine para(std::string t) { return {Kind::Paragraph, std::move(t), std::nullopt}; }
// The link is held apart from the text. Without one, the whole change is in the text.
NoteLine bullet(std::string t, std::optional<std::string> link = std::nullopt) {
  return {Kind::Bullet, std::move(t), std::move(link)};
}
NoteLine blank() { return {Kind::Blank, {}, std::nullopt}; }

// Gives n + 2 parsed lines, the heading, n changes and the thanks, because the changelog line goes
// into a list of its own. For n = 8 that is 10 lines.
std::string bullets(int n) {
  std::string s = "## What's Changed\n";
  for (int i = 1; i <= n; ++i) s += "* Change " + std::to_string(i) + " by @u in https://github.com/o/r/pull/" + std::to_string(i) + "\n";
  return s + "Thanks to everyone.\n**Full Changelog**: https://github.com/o/r/compare/v1...v2\n";
}

TEST(ReleaseNotes, LinesAreClassedAsTheCodeHostWritesThem) {
  struct Case {
    std::string name;
    std::string notes;
    std::vector<NoteLine> lines;
    std::vector<std::string> changelog;
  };
  const std::vector<Case> cases{
      {"blank", " \n\t\u3000\n", {}, {}},
      {"headings", "## What's Changed\n#Fixes\n###  \n", {heading("What's Changed"), heading("Fixes"), heading("")}, {}},
      {"safe change",
       "* Fix crash by @u in https://github.com/o/r/pull/57",
       {bullet("Fix crash by @u", "https://github.com/o/r/pull/57")},
       {}},
      {"dash change without link", "- Faster start", {bullet("Faster start")}, {}},
      {"space after the scheme",
       "* Fix crash by @u in https://github.com/o/r/pull/57 (again)",
       {bullet("Fix crash by @u in https://github.com/o/r/pull/57 (again)")},
       {}},
      // The link is kept as written; only drawing decides that it is not safe.
      {"percent in the link",
       "* Docs by @u in https://github.com/o/r/pull/5%20",
       {bullet("Docs by @u", "https://github.com/o/r/pull/5%20")},
       {}},
      {"last link wins",
       "* Port in https://a.example/1 fix in https://github.com/o/r/pull/9",
       {bullet("Port in https://a.example/1 fix", "https://github.com/o/r/pull/9")},
       {}},
      {"not changes", "+ plus\n1. first\n*\n*word\n**bold", {para("+ plus"), para("1. first"), para("*"), para("*word"), para("**bold")}, {}},
      {"changelog", "Intro\r\n\r\n**Full Changelog**: https://github.com/o/r/compare/a...b  ",
       {para("Intro"), blank()},
       {"https://github.com/o/r/compare/a...b"}},
      {"unsafe changelog",
       "**Full Changelog**: http://github.com/o/r/compare/a...b\n**Full Changelog**: https://x.example/{a}",
       {para("**Full Changelog**: http://github.com/o/r/compare/a...b"), para("**Full Changelog**: https://x.example/{a}")},
       {}},
      {"changelog spelled otherwise", "**Full changelog**: https://github.com/o/r/compare/a...b",
       {para("**Full changelog**: https://github.com/o/r/compare/a...b")},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const notes::Parsed p = notes::parse(c.notes);
    EXPECT_EQ(p.lines, c.lines);
    EXPECT_EQ(p.changelog, c.changelog);
    // hidden_from is the index of the first folded line, so a value equal to the line count means
    // that nothing folds.
    EXPECT_EQ(p.hidden_from, p.lines.size());
  }
  // Notes made up only of white space count as empty, which is what leads to the placeholder text
  // when they are drawn.
  EXPECT_TRUE(notes::parse(" \n\t").empty());
}

// Seven changes are shown in full, since folding would hide just one. From eight on, six stay. The
// fold is a line index and not a count of changes: with the heading at 0 and changes at 1 to 6, it
// falls at 7, and everything after it is hidden, paragraphs included.
TEST(ReleaseNotes, ChangesPastTheSixthFoldAwayFromTheEighth) {
  const notes::Parsed seven = notes::parse(bullets(7));
  EXPECT_EQ(seven.bullets, 7U);
  EXPECT_EQ(seven.hidden_from, seven.lines.size());
  const notes::Parsed eight = notes::parse(bullets(8));
  EXPECT_EQ(eight.bullets, 8U);
  // The heading and six changes stay; the seventh, the eighth and the thanks fold away.
  ASSERT_EQ(eight.hidden_from, 7U);
  EXPECT_EQ(eight.lines[7].text, "Change 7 by @u");
  EXPECT_EQ(eight.lines.size() - eight.hidden_from, 3U);
  // The changelog isn't among the folded lines, so it stays visible under a closed fold.
  EXPECT_EQ(eight.changelog.size(), 1U);
}

struct Shown {
  std::string text;
  gui::Pos2 pos;
  float size = 0;
};

// Collects text from the layers in paint order. The size is that of the first section of the
// layout job, and 0 means that it had none.
std::vector<Shown> shown_texts(const gui::FullOutput& out) {
  std::vector<Shown> all;
  for (const auto& layer : out.layers) {
    for (const auto& s : layer.shapes) {
      if (const auto* t = std::get_if<gui::shape::Text>(&s.shape.v)) {
        float size = 0;
        if (t->galley->job && !t->galley->job->sections.empty()) size = t->galley->job->sections.front().format.font_id.size;
        all.push_back({t->galley->text, t->pos, size});
      }
    }
  }
  return all;
}

// The result points into the given vector, so the vector must outlive it. Only an exact match of
// the whole label counts, which lets the tests tell "Change 1" from "Change 1 by @u".
const Shown* find_text(const std::vector<Shown>& all, std::string_view text) {
  for (const Shown& s : all)
    if (s.text == text) return &s;
  return nullptr;
}

// Where assistive technology sees the link of this label.
std::optional<gui::Rect> link_rect(const gui::FullOutput& out, std::string_view label) {
  // The tree exists only while accessibility is switched on. Without it this finds no link at all,
  // and a test that expects no link would pass for the wrong reason.
  if (const auto& tree = out.platform_output.accessibility_update) {
    for (const auto& [id, node] : tree->nodes) {
      if (node.role == gui::access::Role::Link && node.label == label && node.bounds) return *node.bounds;
    }
  }
  return std::nullopt;
}

TEST(ReleaseNotes, DrawnNotesCutCreditsLinkOnlySafeChangesAndFoldTheRest) {
  launcher_ui_support::Frames frames({640, 2000});
  // Has to come before the first draw, as link_rect reads the tree made by the frame.
  gui::access::set_enabled(frames.ctx, true);
  // The added line comes after the changelog and is the ninth change. With six shown, the fold
  // holds three more changes, and the button counts those and not the thanks line hidden with
  // them.
  const std::string text = bullets(8) + "* Spaces by @u in https://github.com/o/r/pull/5%20\n";
  const auto draw = [&] {
    return frames.page([&](gui::Ui& ui) { notes::show_scaled(ui, text, 1.0F); });
  };
  launcher_ui_support::Seen seen(draw());
  const auto texts = shown_texts(seen.out);
  EXPECT_NE(find_text(texts, "Change 1"), nullptr);
  EXPECT_EQ(find_text(texts, "Change 1 by @u"), nullptr);
  EXPECT_NE(find_text(texts, "#6"), nullptr);
  EXPECT_EQ(find_text(texts, "Change 7"), nullptr);
  EXPECT_EQ(find_text(texts, "Thanks to everyone."), nullptr);
  // These pointers lead into texts, which is why it is a named variable and not a temporary.
  const Shown* more = find_text(texts, "Show 3 more changes");
  const Shown* changelog = find_text(texts, "Full changelog");
  ASSERT_NE(more, nullptr);
  ASSERT_NE(changelog, nullptr);
  EXPECT_GT(changelog->pos.y, more->pos.y);

  // Open the section: the folded lines show, and the unsafe link is plain text.
  frames.click(more->pos + gui::Vec2{4, 4});
  // Two frames pass before the one that is examined, so the checks see the section after the click
  // has taken effect.
  draw();
  draw();
  const gui::FullOutput last = draw();
  const auto opened = shown_texts(last);
  // The lookup of "#6" below uses the same frame and must succeed, which shows that the tree was
  // there and this link is really absent.
  EXPECT_FALSE(link_rect(last, "#5%20").has_value());
  EXPECT_NE(find_text(opened, "Change 8"), nullptr);
  EXPECT_NE(find_text(opened, "Thanks to everyone."), nullptr);
  EXPECT_NE(find_text(opened, "Spaces"), nullptr);
  EXPECT_EQ(find_text(opened, "#5%20"), nullptr);

  // A change's link opens its address through the gate.
  const auto link = link_rect(last, "#6");
  ASSERT_TRUE(link.has_value());
  // The place comes from the last frame drawn, so nothing that shifts the layout may come between
  // the two.
  frames.click(link->center());
  launcher_ui_support::Seen clicked(draw());
  // The label shows only the number, but the address handed over is the full one from the notes.
  EXPECT_EQ(clicked.opened, (std::vector<std::string>{"https://github.com/o/r/pull/6"}));
}

// Each size is a base multiplied by the scale: the heading goes from 16 to 24 and the link from 12
// to 18 at a scale of 1.5. The body text is only required to have a size.
TEST(ReleaseNotes, TheScaleReachesEveryTextSize) {
  launcher_ui_support::Frames frames({640, 600});
  const std::string text = "# Heading\n* Fix crash by @u in https://github.com/o/r/pull/57\nplain";
  for (const float scale : {1.0F, 1.5F}) {
    const auto out = frames.page([&](gui::Ui& ui) { notes::show_scaled(ui, text, scale); });
    const auto texts = shown_texts(out);
    const Shown* h = find_text(texts, "Heading");
    const Shown* link = find_text(texts, "#57");
    const Shown* body = find_text(texts, "plain");
    ASSERT_TRUE(h != nullptr && link != nullptr && body != nullptr);
    EXPECT_FLOAT_EQ(h->size, 16.0F * scale);
    EXPECT_FLOAT_EQ(link->size, 12.0F * scale);
    EXPECT_GT(body->size, 0.0F);
  }
  const auto empty = frames.page([&](gui::Ui& ui) { notes::show_scaled(ui, "  \n ", 1.0F); });
  // Notes without content draw a sentence in their place, so the page doesn't look as if it failed
  // to load.
  EXPECT_NE(find_text(shown_texts(empty), "No notes were published with this release."), nullptr);
}

// A megabyte of changes and stray markers: parsed once per release, plain text, few lines drawn.
TEST(ReleaseNotes, HostileNotesStayPlainAndAreParsedOncePerRelease) {
  std::string huge;
  while (huge.size() < (1U << 20)) huge += "* **unbalanced `mark [link](https://x) by @u in https://github.com/o/r/pull/1\n";
  const notes::Parsed p = notes::parse(huge);
  // Each added line is 78 bytes long, so a megabyte holds about 13,400 changes.
  EXPECT_GT(p.bullets, 10'000U);
  // There is no heading here, so the fold falls at index 6, one lower than in the notes that start
  // with one.
  EXPECT_EQ(p.hidden_from, 6U);
  // Stray markers stay in the text as characters. Only the trailing link is cut off, and the
  // address inside the brackets isn't taken for it.
  EXPECT_EQ(p.lines.front().text, "**unbalanced `mark [link](https://x) by @u");

  // One Frames object serves all the calls below, because the parsed notes are remembered in its
  // context from frame to frame.
  launcher_ui_support::Frames frames;
  std::shared_ptr<const notes::Parsed> first;
  std::shared_ptr<const notes::Parsed> second;
  frames.page([&](gui::Ui& ui) { first = notes::parsed_release(ui, "lumetto", "v1", huge); });
  frames.page([&](gui::Ui& ui) { second = notes::parsed_release(ui, "lumetto", "v1", huge); });
  // Comparing addresses shows that the same object came back; equal contents would also result
  // from parsing twice.
  EXPECT_EQ(first.get(), second.get());
  frames.page([&](gui::Ui& ui) { second = notes::parsed_release(ui, "lumetto", "v2", huge); });
  // The text is the same but the tag differs, so the tag is part of the key. first still holds the
  // old object, which rules out a new one at the same address.
  EXPECT_NE(first.get(), second.get());
  const auto out = frames.page([&](gui::Ui& ui) { notes::show_parsed(ui, *first, 1.0F); });
  // The fold is closed here, so a few rows are drawn however long the notes are.
  EXPECT_LT(shown_texts(out).size(), 40U);

  // Opened, only the lines in view are laid out; the rest keep a row's room each.
  float bottom = 0;
  const auto opened = frames.page([&](gui::Ui& ui) {
    // Called directly with the full list, which skips the fold and stands for an opened section.
    notes::show_lines(ui, first->lines, palevo_launcher_ui::theme::Palette::LIGHT, 1.0F);
    bottom = ui.cursor().min.y;
  });
  EXPECT_LT(shown_texts(opened).size(), 200U);
  // At more than 10 points a line, the cursor ends beyond about 134,000. If skipped lines took no
  // room, the scroll bar would be wrong and the content would jump while scrolling.
  EXPECT_GT(bottom, static_cast<float>(first->lines.size()) * 10.0F);
}

}  // namespace

}  // namespace notes_test
