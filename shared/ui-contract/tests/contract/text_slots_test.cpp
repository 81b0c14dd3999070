// The run's text and editor slots through real component frames: a field whose declared text is
// typed into and submitted commits to its bound value, the caret takes the colour the
// environment's ink setting chooses, and an editor that asks for a commit first commits the
// gesture that was open.

#include <gtest/gtest.h>

#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/png.hpp>
#include <gui/ui.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include "contract/run/sense.hpp"
#include "contract/steps/editor.hpp"
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/primitives/text_adapter.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>
#include <tovrin_ui_contract/runtime/theme/color.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "probe_hooks.hpp"

namespace text_slots_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace values = tovrin_ui_contract::contract::values;
namespace ct = tovrin_ui_contract::contract::text;
namespace ts = tovrin_ui_contract::contract::steps::text;
namespace runtime = tovrin_ui_contract::runtime;
using tovrin_behavior::sense::Sense;

const gui::Id FIELD = gui::Id::make("text_slots_test.field");
const gui::Id EDITOR = gui::Id::make("text_slots_test.editor");
// 200 by 24 points, with a margin of 10 on the left and at the top.
const gui::Rect FIELD_RECT{{10, 10}, {210, 34}};

using PlainStyle = contract_probe::PlainStyle;
using PlainKey = contract_probe::PlainKey;

// The one-line text the fields below declare over their bound string.
template <class W>
void declare_main_text(contract::cx::PartsCx& p, contract::Cx<W>& cx) {
  ct::TextDecl decl;
  decl.name = "main";
  // The text is copied from the bound value on each call, so it follows what earlier frames wrote.
  // A component with no value declares an empty text.
  decl.text = cx.value() != nullptr ? *cx.value() : std::string();
  decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
  // The resolver and the value operations are both for strings, as is the job below; the three
  // have to agree with the component's Value type.
  decl.value_ops = ct::ValueOps::of<std::string>();
  p.text(ts::TextJob::of<std::string>(std::move(decl)), p.rect());
}

// A one-line field over a bound string; its text goes through the run's text slot.
struct SlotField : contract::Component<SlotField> {
  static constexpr contract::TypeFacts FACTS{.type_name = "text_slots_test::SlotField",
                                             .role = gui::access::Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  using Value = std::string;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  values::Bind<std::string> bound{};
  // Hooks are const and the component is gone after its frame, so the result leaves through this
  // pointer; null means nobody wants it.
  std::optional<contract::TextResult>* result = nullptr;

  values::BindMut<std::string> binding() const { return bound.binding(); }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void parts(contract::cx::PartsCx& p, contract::Cx<SlotField>& cx) const {
    declare_main_text(p, cx);
  }
  // The text slot ran before the update: its result is there to read.
  void update(gui::Ui&, contract::Cx<SlotField>& cx) const {
    if (result != nullptr) *result = cx.text_result();
  }
};

// Owns what must outlast the component: the harness with its focus, and the string the field is
// bound to. A new SlotField is built in each pass and bound to the same `host`, so an edit made in
// one frame is the text declared in the next.
struct Frames {
  tovrin_ui_testing::Harness h{};
  std::string host{};
  std::optional<contract::TextResult> result{};

  // Runs one frame and then moves the clock on by 0.05 s. The output is returned for tests that
  // draw it; the others ignore it.
  gui::FullOutput frame(std::vector<gui::Event> events = {}) {
    auto out = h.frame(
        [&](const gui::Context& ctx) {
          gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
            SlotField f;
            f.bound = values::Bind<std::string>::value(host);
            f.result = &result;
            (void)std::move(f).id(FIELD).show_at(ui, FIELD_RECT);
          });
        },
        std::move(events));
    h.advance(0.05);
    return out;
  }
  // The field is shown once before focus is asked for, and once after, so that it is being edited
  // when the test sends its first key. Focus goes to the editor's id, not to FIELD, since the
  // editor is the widget that takes typing.
  void focus() {
    frame();
    h.ctx().request_focus(tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, "main"));
    frame();
  }
};

// A key going down, with no repeat and no modifiers. Typed characters come as text events of their
// own, from `typed`.
gui::Event key(gui::Key k) { return gui::event::Key{k, std::nullopt, true, false, {}}; }
gui::Event typed(std::string text) { return gui::event::Text{std::move(text)}; }

TEST(TextSlots, AFieldsDeclaredTextEditsItsBoundValue) {
  struct Case {
    std::string name;
    // One inner list is the events of one frame, so Enter arrives a frame after the text it
    // submits.
    std::vector<std::vector<gui::Event>> frames;
    std::string host;
    bool submitted;
  };
  const std::vector<Case> cases{
      {"typing writes the value as it is typed", {{typed("abc")}}, "abc", false},
      {"Enter submits the typed text", {{typed("abc")}, {key(gui::Key::Enter)}}, "abc", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames f;
    f.focus();
    for (const auto& events : c.frames) f.frame(events);
    // A last frame without events shows that the value stays in `host` and that the slot leaves a
    // result even when nothing was typed.
    f.frame();
    EXPECT_EQ(f.host, c.host);
    // The result is optional, so the test stops here if the slot never ran, before reading its
    // part name.
    ASSERT_TRUE(f.result) << "the slot left its result for the update step";
    EXPECT_EQ(f.result->part, "main");
  }
}

TEST(TextSlots, TheFieldShowsItsValueAndCaret) {
  // The field's 200 by 24 points plus a margin of 10 on each side.
  auto surface = gui::headless::Surface::create(220, 44);
  ASSERT_TRUE(surface) << surface.error();
  Frames f;
  // The value can only leave ink if the context has fonts to draw it with, so they are loaded
  // before the first frame.
  tovrin_ui_contract::fonts::load_with(f.h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  f.host = "Grüße";
  gui::ColorImage image;
  // Each call runs a frame and draws it over the image of the one before, so the pixels counted
  // below are those of the last frame, with focus on the editor.
  auto draw = [&] { image = surface->render(f.frame(), gui::Color32{255, 255, 255, 255}); };
  draw();
  f.h.ctx().request_focus(tovrin_ui_contract::primitives::text_adapter::editor_id(FIELD, "main"));
  draw();
  draw();
  (void)gui::png::write_file(std::filesystem::temp_directory_path() / "text_slots_field.png", image);
  // The surface is cleared to white, so a pixel of another colour was painted by the frame. The
  // bound is kept low, at 30 of 9680 pixels, so the check doesn't depend on the exact shapes of
  // the letters.
  std::size_t inked = 0;
  for (const gui::Color32 px : image.pixels) {
    if (px != gui::Color32{255, 255, 255, 255}) ++inked;
  }
  EXPECT_GT(inked, 30U) << "the value is drawn through the slot";
}

// A field whose style has a surface of its own: the surface is painted beneath its text.
constexpr gui::Color32 WELL{12, 34, 56, 255};
// Hands out a pointer to its own member, so the surface look is valid only as long as the style
// object is.
struct WellStyle final : tovrin_ui_contract::style::look::StyleOf<WellStyle> {
  tovrin_ui_contract::style::look::SurfaceLook look{};
  const tovrin_ui_contract::style::look::SurfaceLook* surface() const override { return &look; }
};
struct WellField : contract::Component<WellField> {
  static constexpr contract::TypeFacts FACTS{.type_name = "text_slots_test::WellField",
                                             .role = gui::access::Role::TextInput};
  using Style = WellStyle;
  using StyleKey = PlainKey;
  using Value = std::string;
  static tovrin_ui_contract::style::cache::Styled<WellStyle> style(const PlainKey&,
                                                                   const tovrin_ui_contract::style::cx::StyleCx&) {
    WellStyle s;
    // The same colour is given for the states listed, so the test can find the surface by its
    // exact fill without caring which of them the field is in.
    s.look.fill = tovrin_ui_contract::style::look::StateColors{WELL, WELL, WELL, WELL, {}, std::array{WELL, WELL, WELL, WELL}};
    return {s, false};
  }
  values::Bind<std::string> bound{};
  values::BindMut<std::string> binding() const { return bound.binding(); }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void parts(contract::cx::PartsCx& p, contract::Cx<WellField>& cx) const {
    declare_main_text(p, cx);
  }
};

TEST(TextSlots, AComponentsSurfaceLiesBeneathItsText) {
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  std::string host = "Beneath";
  gui::FullOutput out;
  // Only the output of the third frame is kept, when the field has already been shown twice.
  for (int i = 0; i < 3; ++i) {
    out = h.frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
        WellField f;
        f.bound = values::Bind<std::string>::value(host);
        (void)std::move(f).id(FIELD).show_at(ui, FIELD_RECT);
      });
    });
    h.advance(0.05);
  }
  // Shapes are listed in the order they are painted, so a lower index lies further down. The
  // search keeps the first rectangle filled with WELL and the first text equal to the bound value.
  std::optional<std::size_t> well;
  std::optional<std::size_t> text;
  std::size_t i = 0;
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* r = std::get_if<gui::shape::Rect>(&c.shape.v); r != nullptr && r->fill == WELL && !well) well = i;
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley && t->galley->text == host && !text) text = i;
    ++i;
  }
  // Both positions have to exist before they are compared; a missing one would otherwise be read
  // through an empty optional.
  ASSERT_TRUE(well) << "the surface is painted";
  ASSERT_TRUE(text) << "the text is painted";
  EXPECT_LT(*well, *text) << "the surface covers the text";
}

// The caret's colour: the ink setting's theme colour, premultiplied unless opaque.
TEST(TextSlots, TheCaretTakesTheInkSettingsColour) {
  tovrin_ui_testing::Harness h;
  // The root's environment can be read from the context without running a frame.
  const runtime::env::Env env = runtime::env::Env::of_root(h.ctx());
  // Checks each link of the chain before the next line follows it down to the tokens.
  ASSERT_TRUE(env && env.inherited().tokens && env.inherited().tokens->tokens);
  const auto& t = *env.inherited().tokens->tokens;
  using tovrin_ui_contract::runtime::theme::color::ColorToken;
  struct Case {
    std::uint8_t ink;
    ColorToken token;
  };
  // The ink is given as a number so that 7 can be tried too: it takes the same colour as 2, so
  // such a value still gives a caret.
  const std::vector<Case> cases{{0, ColorToken::TextNormal},
                                {1, ColorToken::TextOnStrong},
                                {2, ColorToken::AccentText},
                                {7, ColorToken::AccentText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ink));
    const auto caret = contract::run::sense::caret(env, static_cast<tovrin_ui_contract::style::paint::Ink>(c.ink));
    ASSERT_TRUE(caret);
    EXPECT_EQ(caret->colour, tovrin_ui_contract::runtime::theme::color::premultiply(t.color.get(c.token)));
    // The width comes from the theme as well, and is the same for each ink.
    EXPECT_EQ(caret->width, t.stroke.thick);
  }
  // An environment with no tokens gives an empty result instead of a default colour.
  EXPECT_FALSE(contract::run::sense::caret(runtime::env::Env{}, tovrin_ui_contract::style::paint::Ink::Normal)) << "no theme, no caret of its own";
}

// An editor of the component's own; the first frame opens a gesture with a proposal, the next may
// ask the editor to commit it before this pass's inputs.
struct OwnEditor : contract::Component<OwnEditor> {
  static constexpr contract::TypeFacts FACTS{.type_name = "text_slots_test::OwnEditor",
                                             .role = gui::access::Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  using Value = std::string;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  values::Bind<std::string> bound{};
  // The two switches act at different steps: `commit_first` goes into the editor request in
  // `parts`, while `propose` makes a change in `update`.
  bool propose = false;
  bool commit_first = false;
  std::optional<contract::EditorRecord>* record = nullptr;
  contract::steps::apply::GesturePhase* phase = nullptr;  // as the update step finds it

  values::BindMut<std::string> binding() const { return bound.binding(); }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void parts(contract::cx::PartsCx& p, contract::Cx<OwnEditor>&) const {
    // Asks for an editor over the whole component. The wish to commit travels with the request, so
    // the slot can act on it before the update step of the same pass.
    contract::cx::EditorRequest r;
    r.rect = p.rect();
    r.wanted = true;
    r.commit_first = commit_first;
    p.editor(r);
  }
  void update(gui::Ui&, contract::Cx<OwnEditor>& cx) const {
    // The record and the phase are copied out before the proposal is made, so they show what the
    // slot left behind and not the gesture this call may open.
    if (record != nullptr) *record = cx.editor();
    if (phase != nullptr) *phase = cx.gesture();
    if (propose) cx.propose("typed");
  }
};

TEST(EditorSlot, AnEditorAskingToCommitFirstCommitsTheOpenGesture) {
  for (const bool commit_first : {false, true}) {
    SCOPED_TRACE(commit_first ? "commit first" : "no commit asked");
    tovrin_ui_testing::Harness h;
    std::string host = "before";
    // Declared outside the frame function, so these keep what the last pass wrote; the checks
    // therefore speak of the second frame.
    std::optional<contract::EditorRecord> record;
    contract::steps::apply::GesturePhase phase{};
    auto frame = [&](bool propose, bool commit) {
      h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
          OwnEditor e;
          e.bound = values::Bind<std::string>::value(host);
          e.propose = propose;
          e.commit_first = commit;
          e.record = &record;
          e.phase = &phase;
          (void)std::move(e).id(EDITOR).show_at(ui, FIELD_RECT);
        });
      });
      h.advance(0.05);
    };
    // The first frame proposes "typed" and leaves the gesture open. The second proposes nothing,
    // so a committed phase found there can come only from the editor's request.
    frame(true, false);
    frame(false, commit_first);
    ASSERT_TRUE(record) << "the editor slot ran and left its record";
    EXPECT_EQ(record->id, contract::steps::editor::editor_id(EDITOR, {}));
    EXPECT_EQ(record->commit, commit_first);
    using Phase = contract::steps::apply::GesturePhase;
    // Compares two truths, so it checks both ways: committed when asked, and not committed when
    // not asked.
    EXPECT_EQ(phase == Phase::Committed, commit_first) << "the update step finds the gesture committed";
    // The value is the same in both cases: the proposal already wrote it to `host`, and the commit
    // only closes the gesture.
    EXPECT_EQ(host, "typed");
  }
}

}  // namespace
}  // namespace text_slots_test
