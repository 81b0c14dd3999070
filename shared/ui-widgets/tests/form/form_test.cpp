// Form rows and groups: the settings they give the container engine, a group whose rows of
// different label lengths start their controls at one x, and a row's footer: message over help,
// nothing without either; the row's accessibility value.

#include <gtest/gtest.h>

#include <gui/access.hpp>
#include <gui/access_tree.hpp>
#include <gui/containers.hpp>
#include <gui/context.hpp>
#include <gui/headless.hpp>
#include <gui/ui.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/fonts/defaults.hpp>
#include <tovrin_ui_contract/fonts/fonts.hpp>
#include <tovrin_ui_contract/runtime/access/scope.hpp>
#include <tovrin_ui_contract/runtime/focus.hpp>
#include <tovrin_ui_testing/harness.hpp>
#include <tovrin_ui_widgets/choice/check.hpp>
#include <tovrin_ui_widgets/form/field.hpp>
#include <tovrin_ui_widgets/form/group.hpp>
#include <tovrin_ui_widgets/form/slider_field.hpp>
#include <tovrin_ui_widgets/display/text.hpp>
#include <tovrin_ui_widgets/layout_components/layout_components.hpp>
#include <tovrin_ui_widgets/text/text_field.hpp>
#include <tovrin_ui_widgets/value_drag/slider.hpp>
#include <tovrin_ui_contract/layout/facts.hpp>
#include <tovrin_ui_contract/runtime/env/env.hpp>

#include "golden.hpp"
#include "../sheet_harness.hpp"

namespace form_test {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace container = contract::container;
using contract::BodyCx;
using contract::props::Label;
using tovrin_theme::variant::Tone;
using tovrin_ui_widgets::form::field::Field;
using tovrin_ui_widgets::form::field::Help;
using tovrin_ui_widgets::form::group::FieldGroup;

// Runs form rows, groups and slider fields through real harness frames and reads back what they
// produced: control rects, drawn texts, pass counts, focus, accessibility nodes and rendered
// images. Block, with its empty style and key, is a control of known size that draws nothing of
// its own, so what is seen around it comes from the row or group. in_page() runs one frame in a
// fixed area of 400 by 400. Most tests run several frames under unchanged ids, because a group
// keeps its measure from one frame to the next and is judged once that has settled. The last two
// compare whole panels with golden images.
struct BlockStyle final : tovrin_ui_contract::style::look::StyleOf<BlockStyle> {};
// Has no fields, so all keys are equal and a Block has just one style.
struct BlockKey {
  friend bool operator==(BlockKey, BlockKey) = default;
};
// A control of a fixed size.
struct Block : contract::Component<Block> {
  static constexpr contract::TypeFacts FACTS{.type_name = "form_test::Block"};
  using Style = BlockStyle;
  using StyleKey = BlockKey;
  // Ignores both the key and the context, so neither theme nor control size can change a Block.
  static tovrin_ui_contract::style::cache::Styled<BlockStyle> style(const BlockKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {};
  }
  gui::Vec2 size{80.0F, 20.0F};
  // Answers with the fixed size whatever room is offered, so a row cannot squeeze or stretch what
  // the control asks for.
  gui::Vec2 measure(contract::MeasureCx<Block>&) const { return size; }
};

using Rects = std::map<std::string, gui::Rect>;

// Runs exactly one harness frame per call, so a test that needs kept state calls it again with the
// same harness and ids.
void in_page(tovrin_ui_testing::Harness& h, const std::function<void(gui::Ui&)>& f) {
  h.advance(0.05);
  h.frame([&](const gui::Context& c) {
    gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& page) {
      gui::UiBuilder in;
      // The panel has no frame and the area starts at the origin, so x is counted from 0 and the
      // width on offer is 400; the checks on control positions and group width rely on both.
      in.max_rect = gui::Rect{{0.0F, 0.0F}, {400.0F, 400.0F}};
      gui::Ui ui = page.new_child(std::move(in));
      f(ui);
    });
  });
}

// No frame is run here: the settings are read straight from newly built values.
TEST(FormRecords, RowAndGroupSettings) {
  const Field f(Label::text("Style"));
  EXPECT_TRUE(std::holds_alternative<tovrin_ui_contract::layout::body::BodyLayout::Column>(f.props.layout.value));
  ASSERT_TRUE(f.props.side_label);
  EXPECT_EQ(*f.props.side_label, contract::label::props::SideLabel{});
  EXPECT_EQ(f.props.footer, (container::FooterRegion{false, true, container::FooterPlace::Below, 0, 2}));
  EXPECT_EQ(f.props.width_fill, contract::props::Fill::Width);
  EXPECT_TRUE(f.props.in_bar_check);
  // A row leaves settling to its group: settles is false here and true for FieldGroup, while
  // in_bar_check is the other way round.
  EXPECT_FALSE(f.props.settles);
  EXPECT_FALSE(f.props.scroll);
  EXPECT_EQ(f.props.spacing, container::GAP_ROW);

  const FieldGroup g;
  EXPECT_TRUE(std::holds_alternative<tovrin_ui_contract::layout::body::BodyLayout::Column>(g.props.layout.value));
  // Side label and footer belong to the rows; the group itself has neither.
  EXPECT_FALSE(g.props.side_label);
  EXPECT_FALSE(g.props.footer);
  EXPECT_EQ(g.props.width_fill, contract::props::Fill::Width);
  EXPECT_TRUE(g.props.settles);
  EXPECT_FALSE(g.props.in_bar_check);
  EXPECT_TRUE(Field::FACTS.always_has_node());
  EXPECT_TRUE(FieldGroup::FACTS.always_has_node());
}

// The three labels differ widely in length, so the controls can only line up if the group gives
// its rows a common label column.
TEST(FormGroup, RowsStartTheirControlsAtOneX) {
  tovrin_ui_testing::Harness h;
  Rects r;
  const char* labels[] = {"A", "Optical size", "Weight and width"};
  std::optional<gui::Rect> group_rect;
  for (int pass = 0; pass < 3; ++pass) {
    // Counted anew in each frame, so the limit below holds for one frame and not for the three
    // together.
    int sweeps = 0;
    in_page(h, [&](gui::Ui& ui) {
      group_rect = FieldGroup{}.id(gui::Id::make("group")).show(ui, [&](gui::Ui& g, BodyCx&) {
        // The body runs for sizing as well as for painting, and only the sizing runs are counted.
        if (g.is_sizing_pass()) ++sweeps;
        for (const char* l : labels) {
          (void)Field(Label::text(l)).id(gui::Id::make(std::string("row ") + l)).show(g, [&](gui::Ui& b, BodyCx&) {
            // Each run of the body overwrites the entry, so the map ends up with the rects of the
            // last run in the last frame.
            r[l] = Block{}.id(gui::Id::make(std::string("control ") + l)).show(b).rect();
          });
        }
      }).response.rect();
    });
    // A draft sweep and the settling one at most; none when the kept measure serves.
    EXPECT_LE(sweeps, 2) << "frame " << pass;
  }
  // The page starts at x 0, so a control further right leaves room for its label.
  EXPECT_GT(r.at("A").min.x, 0.0F) << "the label stands before the control";
  // "A" needs hardly any width, yet its control starts where the control of "Weight and width"
  // does.
  EXPECT_FLOAT_EQ(r.at("A").min.x, r.at("Optical size").min.x);
  EXPECT_FLOAT_EQ(r.at("A").min.x, r.at("Weight and width").min.x);
  // The rows are stacked: the first control ends above the start of the second.
  EXPECT_LT(r.at("A").max.y, r.at("Optical size").min.y);
  // The settling sweep claims the rows' ids again without counting them as shown twice.
  EXPECT_TRUE(h.logs("tovrin_ui_contract::contract::steps::id").empty());
  ASSERT_TRUE(group_rect);
  // This is the full width of the area set up by in_page.
  EXPECT_FLOAT_EQ(group_rect->width(), 400.0F) << "fills the width offered";

  // A group with no rows shows an empty body.
  std::optional<gui::Rect> empty;
  in_page(h, [&](gui::Ui& ui) { empty = FieldGroup{}.id(gui::Id::make("empty")).show(ui, [](gui::Ui&, BodyCx&) {}).response.rect(); });
  ASSERT_TRUE(empty);
  EXPECT_FLOAT_EQ(empty->height(), 0.0F);
}

// Steady frames of stacked slider fields, and of a row holding an inline one, run one pass each and
// serve the group's kept measure: what the fields' children contribute while painted is no part of
// the measure, so it never makes the kept measure look changed.
TEST(FormGroup, SteadyFramesOfSliderFieldsRunOnePass) {
  namespace sf = tovrin_ui_widgets::form::slider_field;
  tovrin_ui_testing::Harness h;
  // Loaded once before the loop, so a change of fonts cannot be what asks a later frame for
  // another pass.
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  // The first three values belong to the stacked fields and the fourth to the inline one, which is
  // why there are only three labels.
  double values[] = {400.0, 87.5, 14.0, 36.0};
  const char* labels[] = {"Weight", "Width", "Optical size"};
  for (int frame = 0; frame < 8; ++frame) {
    int sweeps = 0;
    h.advance(0.05);
    const gui::FullOutput out = h.frame([&](const gui::Context& c) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& page) {
        (void)FieldGroup{}.id(gui::Id::make("group")).show(page, [&](gui::Ui& g, BodyCx&) {
          if (g.is_sizing_pass()) ++sweeps;
          for (int i = 0; i < 3; ++i) {
            sf::SliderField f(Label::text(labels[i]), contract::values::Bind<double>::value(values[i]), 8.0, 900.0);
            // None of the three values is 40, so these fields stand away from their reset value in
            // the checked frames.
            f.reset = 40.0;
            (void)std::move(f).id(gui::Id::make("stacked").with(i)).show(g);
          }
          (void)Field(Label::text("Size")).id(gui::Id::make("size row")).show(g, [&](gui::Ui& b, BodyCx&) {
            sf::SliderField f(Label::text("Size"), contract::values::Bind<double>::value(values[3]), 12.0, 120.0);
            // The inline field sits in the body of an ordinary row, so the group measures both
            // kinds of row together.
            f.inline_ = true;
            (void)std::move(f).id(gui::Id::make("size")).show(b);
          });
        });
      });
    });
    // The first two frames may still measure and run again; the promise is tested on frames 2 to
    // 7.
    if (frame < 2) continue;
    // A discarded pass is run again within the same frame, so a count of 1 together with an empty
    // list of reasons means that nothing asked for a repeat.
    EXPECT_EQ(out.platform_output.num_completed_passes, 1U) << "frame " << frame;
    EXPECT_TRUE(out.platform_output.request_discard_reasons.empty()) << "frame " << frame;
    // Stricter than the limit of two in the test above: a steady frame serves the kept measure
    // without a single sizing run of the body.
    EXPECT_EQ(sweeps, 0) << "frame " << frame;
  }
}

// A toolbar row: a word, a filling text field and an inline slider field, which the row's
// shrinking pass sizes while its measure runs as a sizing pass. The slider field fills the width,
// and the measure must record that, or the shown pass finds a fill the kept measure lacks and asks
// for a second pass every frame.
TEST(FormGroup, SteadyFramesOfARowWithAnInlineSliderFieldRunOnePass) {
  namespace sf = tovrin_ui_widgets::form::slider_field;
  namespace lc = tovrin_ui_widgets::layout_components;
  tovrin_ui_testing::Harness h;
  // As in the stacked case, the fonts are in place before the first frame.
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  double size = 24.0;
  std::string sample = "Sphinx";
  for (int frame = 0; frame < 6; ++frame) {
    h.advance(0.05);
    const gui::FullOutput out = h.frame([&](const gui::Context& c) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(c, [&](gui::Ui& page) {
        (void)lc::Row().show(page, [&](gui::Ui& row, BodyCx&) {
          (void)tovrin_ui_widgets::display::text::Text(Label::text("Sample")).show(row);
          (void)tovrin_ui_widgets::text::text_field::TextField(Label::text("Sample"),
                                                               contract::values::Bind<std::string>::value(sample))
              .show(row);
          sf::SliderField f(Label::text("Size"), contract::values::Bind<double>::value(size), 12.0, 120.0);
          // The inline form is what puts the field beside the word and the text field in one row.
          f.inline_ = true;
          (void)std::move(f).id(gui::Id::make("size")).show(row);
        });
      });
    });
    // Frames 2 to 5 are checked, after two frames in which the row may settle.
    if (frame < 2) continue;
    EXPECT_EQ(out.platform_output.num_completed_passes, 1U) << "frame " << frame;
    EXPECT_TRUE(out.platform_output.request_discard_reasons.empty()) << "frame " << frame;
  }
}

// A row whose settings name no label still runs, with an empty side label.
TEST(FormField, ARowWithoutALabelInItsSettingsRuns) {
  tovrin_ui_testing::Harness h;
  Rects r;
  for (int pass = 0; pass < 2; ++pass) {
    in_page(h, [&](gui::Ui& ui) {
      Field f(Label::text("Named"));
      // The constructor takes a label, so the case without one is reached by clearing it in the
      // settings afterwards.
      f.props.label.reset();
      (void)std::move(f).id(gui::Id::make("unnamed row")).show(ui, [&](gui::Ui& b, BodyCx&) {
        r["control"] = Block{}.id(gui::Id::make("unnamed control")).show(b).rect();
      });
    });
  }
  // Stops the test if the body never ran, before at() would throw on the missing key.
  ASSERT_EQ(r.count("control"), 1U);
  EXPECT_GT(r.at("control").width(), 0.0F);
}

// Focus asked for a control in the first frame that shows it reaches the control inside a row and
// inside a row of a group, as it does for the control alone.
TEST(FormField, FocusAskedInTheFirstFrameReachesTheControl) {
  namespace focus = tovrin_ui_contract::runtime::focus;
  using tovrin_ui_widgets::choice::check::Checkbox;
  // The request and the checkbox share this id, which lets focus be asked for before the control
  // has been shown at all.
  const gui::Id box = gui::Id::make("form_test.focus_box");
  // The same control serves all three cases: row wraps it and the group case wraps row, so only
  // the nesting differs.
  const auto control = [&](gui::Ui& ui) {
    (void)Checkbox(contract::values::Bind<bool>::held(false)).label(Label::text("Kerning")).id(box).show(ui);
  };
  const auto row = [&](gui::Ui& ui) {
    (void)Field(Label::text("Features")).id(gui::Id::make("form_test.focus_row")).show(ui, [&](gui::Ui& b, BodyCx&) {
      control(b);
    });
  };
  // The lambdas have different types, so the table holds them as std::function. They refer to
  // control and row, which live until the test ends.
  const struct {
    const char* name;
    std::function<void(gui::Ui&)> show;
  } cases[] = {
      {"alone", control},
      {"in a row", row},
      {"in a group", [&](gui::Ui& ui) {
         (void)FieldGroup{}.id(gui::Id::make("form_test.focus_group")).show(ui, [&](gui::Ui& g, BodyCx&) { row(g); });
       }},
  };
  for (const auto& c : cases) {
    // Covers both ways of asking: request puts the wish in a queue and request_now applies it
    // straight away.
    for (const bool now : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (now ? ", applied at once" : ", queued"));
      // A new harness for each combination, so the control is always new to it and no focus is
      // carried over.
      tovrin_ui_testing::Harness h;
      bool asked = false;
      const auto page = [&](gui::Ui& ui) {
        // The exchange lets the request through only on the first run of the page, however often
        // the body is repeated. It comes before the control is shown, which is the order under
        // test.
        if (!std::exchange(asked, true)) {
          if (now) {
            focus::request_now(ui.ctx(), focus::policy::bare(box));
          } else {
            (void)focus::request(ui.ctx(), focus::policy::bare(box));
          }
        }
        c.show(ui);
      };
      in_page(h, page);
      // The second frame makes no request, so focus must have reached the control and stayed
      // there.
      in_page(h, page);
      EXPECT_EQ(h.ctx().focused(), std::optional<gui::Id>(box));
    }
  }
}

// The texts a frame drew.
std::vector<std::string> drawn_texts(const gui::FullOutput& out) {
  std::vector<std::string> texts;
  // Collects only text shapes that carry a galley. Repeated texts are kept, because one check
  // counts them.
  for (const gui::ClippedShape& c : out.flat_shapes()) {
    if (const auto* t = std::get_if<gui::shape::Text>(&c.shape.v); t != nullptr && t->galley) {
      texts.push_back(t->galley->text);
    }
  }
  return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  // Compares whole strings, so a text drawn together with anything else does not match.
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(FormField, FooterShowsTheMessageOverTheHelp) {
  struct Case {
    const char* name;
    std::optional<Help> help;
    bool message;
    bool shows_help;
    bool shows_message;
  };
  // The last two columns follow one rule: a message is shown whenever there is one, and help only
  // when there is no message. A tone on the help makes no difference to that.
  const Case cases[] = {
      {"neither", std::nullopt, false, false, false},
      {"plain help", Help::plain(Label::text("Help text")), false, true, false},
      {"toned help", Help::toned(Label::text("Help text"), Tone::Bad), false, true, false},
      {"message beats help", Help::toned(Label::text("Help text"), Tone::Bad), true, false, true},
      {"message without help", std::nullopt, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tovrin_ui_testing::Harness h;
    // The harness is new for each case, so its fonts have to be loaded again.
    tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(),
                                         {});
    std::vector<std::string> texts;
    for (int pass = 0; pass < 3; ++pass) {
      h.advance(0.05);
      const gui::FullOutput out = h.frame([&](const gui::Context& ctx) {
        gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& ui) {
          Field f(Label::text("Size"));
          // Without help the field is left as constructed, which is how "neither" and "message
          // without help" differ from an empty help text.
          if (c.help) f.help = *c.help;
          (void)std::move(f).id(gui::Id::make("row")).show(ui, [&](gui::Ui& b, BodyCx&) {
            (void)Block{}.id(gui::Id::make("control")).show(b);
            if (c.message) {
              // The control hands its message up while the body runs. The row is not told of it in
              // its settings, so the footer has to pick it up from the scope.
              tovrin_ui_contract::runtime::access::scope::register_message(
                  b.ctx(), {tovrin_ui_contract::runtime::env::label::Label::text("Too large")}, Tone::Warn,
                  "Too large");
            }
          });
        });
      });
      // Overwritten in each frame, so the checks judge the third one.
      texts = drawn_texts(out);
    }
    // The side label, with whatever mark the label step puts after it.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with("Size"); }))
        << ::testing::PrintToString(texts);
    EXPECT_EQ(has(texts, "Help text"), c.shows_help);
    EXPECT_EQ(has(texts, "Too large"), c.shows_message);
    if (!c.shows_help && !c.shows_message) {
      // Block draws no text, so the single text left is the side label.
      EXPECT_EQ(texts.size(), 1U) << "no text leaf under the control";
    }
  }
}

TEST(FormField, AccessValuePresentEmptyAndAbsent) {
  // An empty value and no value at all are different cases, and the node must keep them apart.
  for (const std::optional<std::string>& value : {std::optional<std::string>("Bold"), std::optional<std::string>(""),
                                                 std::optional<std::string>()}) {
    tovrin_ui_testing::Harness h;
    h.set_accessibility(true);
    for (int pass = 0; pass < 2; ++pass) {
      in_page(h, [&](gui::Ui& ui) {
        Field f(Label::text("Style"));
        f.access_value = value;
        (void)std::move(f).id(gui::Id::make("row")).show(ui, [&](gui::Ui& b, BodyCx&) {
          (void)Block{}.id(gui::Id::make("control")).show(b);
        });
      });
    }
    // Makes sure that there is a tree before its nodes are looked up.
    ASSERT_TRUE(h.tree_update());
    const gui::access::Node* row = h.tree_update()->find(gui::access::node_id(gui::Id::make("row")));
    ASSERT_NE(row, nullptr) << h.tree();
    // Both sides are compared as optionals: an empty string equals only an empty string, and an
    // absent value only an absent one.
    EXPECT_EQ(row->value, value) << h.tree();
    // The control sits under the row's node.
    const auto& kids = row->children;
    // Asks only that the control is among the children, so the row may have others.
    EXPECT_NE(std::find(kids.begin(), kids.end(), gui::access::node_id(gui::Id::make("control"))), kids.end()) << h.tree();
  }
}

// The font details' axis panel shape: rows of sliders whose labels differ in length, one with help
// and one with a message handed up by its control.
TEST(FormRender, GroupOfSliderRows) {
  using tovrin_ui_widgets::value_drag::slider::Slider;
  constexpr int W = 360;
  constexpr int H = 150;
  auto surface = gui::headless::Surface::create(W, H);
  // Creating the surface can fail, in which case the test stops here and prints the reason.
  ASSERT_TRUE(surface) << surface.error();
  auto h = sheet_harness::make(false);
  double weight = 400.0;
  double width = 100.0;
  double slant = -4.0;
  gui::ColorImage image;
  // The image is replaced in each round, so the golden picture is compared with the third frame,
  // after the group has had two to settle.
  for (int i = 0; i < 3; ++i) {
    h->advance(0.05);
    const auto out = h->frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& page) {
        gui::UiBuilder in;
        // Leaves a margin of 10 on all sides: the panel gets 340 by 130 of the 360 by 150 image.
        in.max_rect = gui::Rect{{10.0F, 10.0F}, {W - 10.0F, H - 10.0F}};
        gui::Ui ui = page.new_child(std::move(in));
        (void)FieldGroup{}.id(gui::Id::make("axes")).show(ui, [&](gui::Ui& g, BodyCx&) {
          (void)Field(Label::text("Weight"))
              .with_help(Help::plain(Label::text("100 to 900")))
              .id(gui::Id::make("weight"))
              .show(g, [&](gui::Ui& b, BodyCx&) {
                (void)Slider(contract::values::Bind<double>::value(weight), 100.0, 900.0).id(gui::Id::make("w")).show(b);
              });
          (void)Field(Label::text("Width")).id(gui::Id::make("width")).show(g, [&](gui::Ui& b, BodyCx&) {
            (void)Slider(contract::values::Bind<double>::value(width), 50.0, 200.0).id(gui::Id::make("wd")).show(b);
          });
          (void)Field(Label::text("Slant angle"))
              .with_help(Help::plain(Label::text("Not shown")))
              .id(gui::Id::make("slant"))
              .show(g, [&](gui::Ui& b, BodyCx&) {
                (void)Slider(contract::values::Bind<double>::value(slant), -12.0, 0.0).id(gui::Id::make("s")).show(b);
                // This row has help as well, and the message takes its place, so the golden image
                // tests the same precedence as the footer test.
                tovrin_ui_contract::runtime::access::scope::register_message(
                    b.ctx(), {tovrin_ui_contract::runtime::env::label::Label::text("Outside the design range")},
                    Tone::Bad, "Outside the design range");
              });
        });
      });
    });
    // An opaque white ground is given outright, so the picture does not depend on a default
    // background.
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  golden::expect_matches_golden(image, "form_group");
}

// The axis panel's shape: a row with a control and three stacked slider fields whose labels differ
// in length share one label column; an inline slider field below; the same mirrored beside it.
TEST(FormRender, AxisPanelGroupOfSliderFields) {
  namespace sf = tovrin_ui_widgets::form::slider_field;
  using Env = tovrin_ui_contract::runtime::env::Env;
  constexpr int W = 640;
  constexpr int H = 290;
  auto surface = gui::headless::Surface::create(W, H);
  ASSERT_TRUE(surface) << surface.error();
  auto h = sheet_harness::make(false);
  // Needed for the checks after the loop, which read the positions of the number fields from the
  // accessibility nodes.
  h->set_accessibility(true);
  double weight = 400.0;
  double width = 87.5;
  double optical = 14.0;
  double size = 36.0;
  gui::ColorImage image;
  // Called twice in a frame. All ids are derived from the key, so the two panels do not collide,
  // although they are bound to the same four values.
  const auto panel = [&](gui::Ui& ui, const char* key) {
    (void)FieldGroup{}.id(gui::Id::make(key)).show(ui, [&](gui::Ui& g, BodyCx&) {
      (void)Field(Label::text("Style")).id(gui::Id::make(key).with("style")).show(g, [&](gui::Ui& b, BodyCx&) {
        (void)Block{}.id(gui::Id::make(key).with("control")).show(b);
      });
      // The rows hold pointers to the test's own values, so the fields are bound to those and not
      // to copies.
      const struct {
        const char* label;
        double* value;
        double min, max;
      } rows[] = {{"Weight", &weight, 100, 900}, {"Width", &width, 75, 100}, {"Optical size", &optical, 8, 144}};
      for (const auto& r : rows) {
        sf::SliderField f(Label::text(r.label), contract::values::Bind<double>::value(*r.value), r.min, r.max);
        // The step follows the span of the range: Width covers 100 - 75 = 25, which is not below
        // 10, so it moves by 1.0.
        f.step = r.max - r.min < 10 ? 0.01 : 1.0;
        (void)std::move(f).id(gui::Id::make(key).with(r.label)).show(g);
      }
    });
    // Shown in the outer ui and not in the group's, so its label takes no part in the shared
    // column.
    sf::SliderField f(Label::text("Size"), contract::values::Bind<double>::value(size), 12.0, 120.0);
    f.inline_ = true;
    f.unit = tovrin_ui_contract::runtime::env::units::POINTS;
    (void)std::move(f).id(gui::Id::make(key).with("size")).show(ui);
  };
  std::map<std::string, gui::Rect> at;
  for (int i = 0; i < 3; ++i) {
    h->advance(0.05);
    const auto out = h->frame([&](const gui::Context& ctx) {
      gui::CentralPanel().with_frame(gui::Frame::none()).show(ctx, [&](gui::Ui& page) {
        gui::UiBuilder left;
        // The image is split in half with a margin of 10 on each side: this panel runs from x 10
        // to 310 and the mirrored one from 330 to 630.
        left.max_rect = gui::Rect{{10.0F, 10.0F}, {W / 2.0F - 10.0F, H - 10.0F}};
        gui::Ui l = page.new_child(std::move(left));
        panel(l, "ltr");
        // A scope of its own is built from the page's environment, so setting the direction on it
        // leaves the page itself as it was.
        auto scope = std::make_shared<tovrin_ui_contract::runtime::env::Scoped>(*Env::of(page));
        tovrin_ui_contract::layout::facts::set_right_to_left(*scope, true);
        // Comes after the direction is set and before the scope is wrapped in an Env, so that the
        // key takes the change in.
        scope->recompute_key();
        Env::run_in(page, Env(std::move(scope)), [&](gui::Ui& in) {
          gui::UiBuilder right;
          right.max_rect = gui::Rect{{W / 2.0F + 10.0F, 10.0F}, {W - 10.0F, H - 10.0F}};
          // Aligns the children to the right edge, which is where a right-to-left panel begins.
          right.layout = gui::Layout::top_down(gui::Align::Max);
          gui::Ui r = in.new_child(std::move(right));
          panel(r, "rtl");
        });
      });
    });
    image = surface->render(out, gui::Color32{255, 255, 255, 255});
  }
  // The number fields of the stacked rows start at one x: their labels share the column.
  namespace sfn = tovrin_ui_widgets::form::slider_field;
  std::vector<float> starts;
  for (const char* l : {"Weight", "Width", "Optical size"}) {
    // field_id turns a slider field's id into that of its number field, and the "ltr" key limits
    // the check to the left panel.
    const gui::access::Node* n = h->tree_update()->find(gui::access::node_id(sfn::field_id(gui::Id::make("ltr").with(l))));
    ASSERT_NE(n, nullptr) << l;
    // The bounds are optional, so they are checked before the left edge is read.
    ASSERT_TRUE(n->bounds);
    starts.push_back(n->bounds->min.x);
  }
  EXPECT_FLOAT_EQ(starts[0], starts[1]);
  EXPECT_FLOAT_EQ(starts[0], starts[2]);
  // The left panel itself begins at x 10, so a larger start proves that a label column lies in
  // front.
  EXPECT_GT(starts[0], 10.0F) << "after the labels";
  // The children's ids, claimed again by the settling sweep, are no duplicates.
  EXPECT_TRUE(h->logs("tovrin_ui_contract::contract::steps::id").empty());
  golden::expect_matches_golden(image, "form_axis_panel");
}

}  // namespace
}  // namespace form_test
