// The toolbar's sample hint and the sample settings' signature, and the row in headless frames:
// a new preset empties the typed text and the size stays in its range.

#include "tovrin_font_manager/panel/app.hpp"
#include "tovrin_font_manager/panel/samples.hpp"
#include "panel/toolbar.hpp"

#include <tovrin_ui_widgets/form/slider_field.hpp>
#include <tovrin_font_catalog/catalog.hpp>
#include <tovrin_font_catalog/env.hpp>

#include "panel/browse.hpp"

#include <gtest/gtest.h>

#include "panel_frames.hpp"
#include "panel_probe.hpp"

#include <optional>
#include <string>

namespace tovrin_font_manager::panel::app {
namespace toolbar_test {

namespace index_ns = tovrin_font_store::index;

// Language 0 is "de" and language 1 is "qq", the two positions the cases filter by. Without a
// Latin text the samples map gets no "Latn" entry at all, which is what sends the hint on to the
// pangram.
std::unique_ptr<FontsPanel> panel_of(std::optional<std::string> latin) {
  index_ns::Index index;
  index.languages = {{"de", "German", {}, "Latn", 1, false}, {"qq", "Nowhere", {}, "Latn", 1, false}};
  if (latin) index.samples["Latn"] = index_ns::Sample{*latin, "", ""};
  return std::make_unique<FontsPanel>(Options{
      tovrin_font_catalog::catalog::Catalog::with_font_service(
          std::make_shared<tovrin_font_catalog::catalog::Catalog>(tovrin_font_catalog::env::FontEnv{}), false),
      std::make_shared<store::NoStore>(), std::move(index)});
}

// The cases go down one order of choice: typed text, a preset with its own sample, the language's
// sample, the index's "Latn" sample, then the pangram. Each case leaves out one more source, so
// the next one in line must answer.
TEST(SampleHint, TypedTextThenThePresetThenTheLanguage) {
  // The expected text comes from the same table the hint reads, so a reworded German sample
  // doesn't break the test. The dereference relies on "de" being in that table.
  const std::string german = std::string(*samples::for_language("de"));
  const struct {
    const char* name;
    std::string sample;
    Preset preset;
    std::optional<std::size_t> language;
    std::optional<std::string> latin;  // the index's Latin sample
    bool index = true;
    std::string hint;
  } cases[] = {
      {"typed text", "Hamburg", Preset::Numerals, 0, "Latin", true, "Hamburg"},
      {"spaces are no text", " \t ", Preset::Numerals, {}, {}, true, std::string(NUMERALS_SAMPLE)},
      {"alphabet", "", Preset::Alphabet, 0, {}, true, std::string(ALPHABET_SAMPLE)},
      {"the language's own sample", "", Preset::Sentence, 0, "Latin", true, german},
      {"a language without one: the index's Latin sample", "", Preset::Sentence, 1, "Latin", true, "Latin"},
      {"a language past the list", "", Preset::Sentence, 7, "Latin", true, "Latin"},
      {"no Latin sample", "", Preset::Sentence, {}, {}, true, std::string(samples::PANGRAM)},
      {"no index", "", Preset::Sentence, 0, "Latin", false, std::string(samples::PANGRAM)},
  };
  for (const auto& c : cases) {
    auto p = panel_of(c.latin);
    // An error in place of the index takes away both the languages and the Latin sample, so
    // language 0 ends at the pangram although the panel was built with both.
    if (!c.index) TestProbe::catalogue(*p) = std::unexpected(std::string("not read"));
    TestProbe::options(*p).sample = c.sample;
    TestProbe::options(*p).preset = c.preset;
    p->filter_by_language(c.language);
    EXPECT_EQ(sample_hint(*p), c.hint) << c.name;
  }
}

TEST(SampleSignature, ChangesOnlyWithThePresetTheLanguageOrTheText) {
  auto p = panel_of(std::nullopt);
  const std::string start = sample_signature(*p);
  // The signature is the preset's name, the language's position or "-" for none, and the typed
  // text, each parted by a line break.
  EXPECT_EQ(start, "Sentence\n-\n");
  TestProbe::query(*p).text = "serif";
  p->script_field() = "Latn";
  EXPECT_EQ(sample_signature(*p), start) << "other filters";
  p->filter_by_language(0);
  EXPECT_EQ(sample_signature(*p), "Sentence\n0\n");
  // Position 10 is past the two languages, yet the signature writes it as it stands and doesn't
  // fold it into "-".
  p->filter_by_language(10);
  EXPECT_EQ(sample_signature(*p), "Sentence\n10\n");
  TestProbe::options(*p).preset = Preset::Numerals;
  EXPECT_EQ(sample_signature(*p), "Numerals\n10\n");
  // A text of spaces changes the signature while the hint stays the preset's.
  TestProbe::options(*p).sample = "  ";
  EXPECT_EQ(sample_signature(*p), "Numerals\n10\n  ");
  EXPECT_EQ(sample_hint(*p), NUMERALS_SAMPLE);
}

// Draws the toolbar alone over a panel whose index has a Latin sample. The words are a member, so
// each frame gets the same ones.
struct Row : panel_frames::Frames {
  std::unique_ptr<FontsPanel> panel = panel_of("Latin");
  const browse::FontsBrowseWords words = browse::FontsBrowseWords::english();

  explicit Row(float width = 700.0F) : Frames(width) { h.screen_size() = {width, 600.0F}; }
  const gui::access::Node* field() const { return find(panel_frames::Role::TextInput, "Sample text"); }

 protected:
  void draw(gui::Ui& ui) override { toolbar(ui, *panel, words); }
};

TEST(Toolbar, ANewPresetEmptiesTheTypedTextAndTheSizeStaysInItsRange) {
  Row r;
  // The text must be there before the preset changes, or the empty sample checked below would
  // prove nothing.
  r.panel->sample_field() = "Hamburg";
  r.frames(2);
  ASSERT_TRUE(r.field());

  r.focus("fontsPanel.toolbar.preset");
  r.key(gui::Key::ArrowDown);
  EXPECT_EQ(r.panel->options().preset, Preset::Alphabet);
  EXPECT_EQ(r.panel->options().sample, "");
  EXPECT_EQ(sample_hint(*r.panel), ALPHABET_SAMPLE);

  // The slider has an id of its own, derived from the size field's, and the arrow keys are meant
  // for it.
  r.focus(tovrin_ui_widgets::form::slider_field::slider_id(gui::Id::make("fontsPanel.toolbar.size")));
  // The order matters: End brings the size to 120, where one more step right must stay, then Home
  // brings it to 12, where one more step left must stay.
  for (const auto& [k, size] : {std::pair{gui::Key::End, 120.0F}, std::pair{gui::Key::ArrowRight, 120.0F},
                               std::pair{gui::Key::Home, 12.0F}, std::pair{gui::Key::ArrowLeft, 12.0F}}) {
    r.key(k);
    EXPECT_EQ(r.panel->options().size, size) << static_cast<int>(k);
  }
  // A stored size past the range is shown at its end and kept until the slider moves.
  r.panel->set_sample_size(500.0F);
  r.frame();
  // Drawing the slider must not write its clamped value back, so 500 is still there after a frame.
  EXPECT_EQ(r.panel->options().size, 500.0F);
  // The slider still has the focus from the keys above. The check is a bound and not an exact
  // size, so it doesn't depend on the slider's step.
  r.key(gui::Key::ArrowLeft);
  EXPECT_LE(r.panel->options().size, 120.0F);
}

TEST(Toolbar, ThePresetSelectIsLabelledSample) {
  Row r;
  r.frames(2);
  bool labelled = false;
  // Label and value must sit on the same node: a separate "Sample" caption beside an unlabelled
  // select would not pass.
  for (const auto& [id, node] : r.h.tree_update()->nodes)
    labelled = labelled || (node.label == "Sample" && node.value == "Sentence");
  EXPECT_TRUE(labelled);
}

}  // namespace toolbar_test
}  // namespace tovrin_font_manager::panel::app
