// Framework text fields named by their labels, exported to the accessibility bus through the
// toolkit's bridge: the label step places a label leaf over each field, and a field's text goes
// through the run's text slot and the text adapter. The second field is shown where edits are
// refused, so it is read-only. Frames run until the
// assistive client given on the command line ends; every value a field commits, and the values at
// the end, go to the shared output as "app" lines.


#include <gui/containers.hpp>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include <gui_atspi/bridge.hpp>
#include <tovrin_behavior/codec.hpp>
#include <tovrin_ui_contract/contract/component_source.hpp>
#include <tovrin_ui_contract/contract/cx/parts.hpp>
#include <tovrin_ui_contract/contract/steps/text.hpp>
#include <tovrin_ui_testing/harness.hpp>

#include "serve_client.hpp"

#include "contract/label/step.hpp"
#include "tovrin_ui_contract/fonts/defaults.hpp"
#include "tovrin_ui_contract/fonts/fonts.hpp"
#include "tovrin_ui_contract/runtime/access/emit.hpp"
#include "tovrin_ui_contract/runtime/toolkit/access.hpp"


namespace labelled_field_access_app {
namespace {

namespace contract = tovrin_ui_contract::contract;
namespace ra = tovrin_ui_contract::runtime::access;
namespace lp = tovrin_ui_contract::contract::label::props;
namespace step = tovrin_ui_contract::contract::label::step;
namespace ts = tovrin_ui_contract::contract::steps::text;
namespace ct = tovrin_ui_contract::contract::text;
namespace values = tovrin_ui_contract::contract::values;
using tovrin_behavior::sense::Sense;

const gui::Id PAGE = gui::Id::make("labelled field.page");
const gui::Id INPUT = gui::Id::make("labelled field.input");
const gui::Id FIXED = gui::Id::make("labelled field.fixed");
const gui::LayerId PAGE_LAYER{gui::Order::Middle, gui::Id::make("labelled field.layer")};

struct PlainStyle final : tovrin_ui_contract::style::look::StyleOf<PlainStyle> {};
struct PlainKey {
  friend bool operator==(PlainKey, PlainKey) = default;
};

std::FILE* seen = nullptr;

// A text field over a value the app owns: it declares its text in its parts hook, the run's text
// slot edits it, and a committed text is written through the binding.
struct Field : contract::Component<Field> {
  static constexpr contract::TypeFacts FACTS{.type_name = "labelled_field_access_app::Field",
                                             .role = gui::access::Role::TextInput};
  using Style = PlainStyle;
  using StyleKey = PlainKey;
  using Value = std::string;
  static tovrin_ui_contract::style::cache::Styled<PlainStyle> style(const PlainKey&,
                                                                    const tovrin_ui_contract::style::cx::StyleCx&) {
    return {PlainStyle{}, false};
  }
  const char* caption = "";
  values::Bind<std::string> bound{};
  values::BindMut<std::string> binding() const { return bound.binding(); }
  Sense sense() const { return Sense::CLICK | Sense::FOCUS; }
  void parts(contract::cx::PartsCx& p, contract::Cx<Field>& cx) const {
    ct::TextDecl decl;
    decl.name = "main";
    decl.text = cx.value() != nullptr ? *cx.value() : std::string();
    decl.resolver = ct::resolver(tovrin_behavior::codec::PlainText{}, ct::ResolverSettings<std::string>{});
    decl.value_ops = ct::ValueOps::of<std::string>();
    p.text(ts::TextJob::of<std::string>(std::move(decl)), p.rect());
  }
};

// A field over `value` that writes only what is committed.
Field field_over(const char* caption, std::string& value) {
  Field f;
  f.caption = caption;
  f.bound = values::Bind<std::string>::value(value);
  f.bound.commit_only = true;
  return f;
}

ra::emit::ReportRequest node(gui::Id id, ra::Role role, gui::Rect bounds) {
  ra::emit::ReportRequest r;
  r.node = id;
  r.component = "LabelledField";
  r.role = role;
  r.bounds = bounds;
  return r;
}

struct Values {
  std::string caption = "Gr\u00fc\u00dfe, 12 pt";
  std::string remark = "Fixed by the template";
};

// A field under its label leaf at `rect`.
void labelled(gui::Ui& ui, gui::Rect rect, gui::Id field_id, const lp::SideLabel& side, const lp::Label& own,
              const lp::Label* notes, Field f) {
  const gui::Context& c = ui.ctx();
  step::LabelRequest r;
  r.rect = rect;
  r.field_id = field_id;
  r.node_id = PAGE;
  r.own_label = &own;
  r.side = &side;
  r.notes = notes;
  r.room = r.rect.width();
  r.least = 160.0F;
  // The label leaf's node, as its sense step makes it; the field makes its own.
  c.register_access_parent(step::leaf_id(field_id), PAGE);
  (void)tovrin_ui_contract::runtime::toolkit::access::create_node(c, step::leaf_id(field_id));
  const tovrin_ui_contract::runtime::env::Env env = tovrin_ui_contract::runtime::env::Env::of(ui);
  step::Decided d = step::decide_step(ui, env, r);
  const step::Shown shown = step::show(ui, env, r, std::move(d), std::nullopt);
  const char* caption = f.caption;
  (void)std::move(f).id(field_id).label(contract::props::Label::text(caption)).show_at(ui, shown.field);
}

// Values changed since the last look are commits of their fields.
void note_commits(const std::string& caption, std::string& before, const std::string& now) {
  if (before == now) return;
  before = now;
  if (seen != nullptr) std::fprintf(seen, "app\tcommitted\t%s\t%s\n", caption.c_str(), now.c_str());
}

void show(gui::Ui& ui, Values& values, const lp::SideLabel& side, const lp::Label& caption, const lp::Label& notes,
          const lp::Label& remark) {
  const gui::Context& c = ui.ctx();
  const gui::Rect page{{0, 0}, {480, 200}};
  (void)c.create_widget({.id = PAGE, .layer_id = PAGE_LAYER, .rect = page, .interact_rect = page, .sense = gui::Sense::hover()});
  ra::emit::report(c, node(PAGE, ra::Role::Pane, page));
  labelled(ui, {{10, 10}, {470, 40}}, INPUT, side, caption, &notes, field_over("Caption", values.caption));
  // The template fixes the remark: its field is shown where edits are refused, so it is read-only.
  tovrin_ui_contract::runtime::env::Env locked = tovrin_ui_contract::runtime::env::Env::of(ui);
  locked.local_mut().cascade_bytes[1] = 1;
  tovrin_ui_contract::runtime::env::Env::run_in(ui, locked, [&](gui::Ui& in) {
    labelled(in, {{10, 110}, {470, 140}}, FIXED, side, remark, nullptr, field_over("Remark", values.remark));
  });
}

}  // namespace
}  // namespace labelled_field_access_app

int labelled_field_access_app_main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrin_ui_contract_labelled_field_access_app CLIENT OUTPUT\n");
    return 2;
  }
  tovrin_ui_testing::Harness h;
  tovrin_ui_contract::fonts::load_with(h.ctx(), tovrin_ui_contract::fonts::defaults::deflated_default_definitions(), {});
  h.set_accessibility(true);
  auto bridge = gui_atspi::Bridge::start({.application_name = "Palevo Labelled Field"});
  if (!bridge) {
    std::fprintf(stderr, "%s\n", bridge.error().message.c_str());
    return 2;
  }
  namespace lp = tovrin_ui_contract::contract::label::props;
  namespace app = labelled_field_access_app;
  lp::SideLabel side;
  side.place = {lp::place::Column{}};
  const lp::Label caption = lp::Label::text("Caption");
  const lp::Label notes = lp::Label::text("Shown under the picture");
  const lp::Label remark = lp::Label::text("Remark");
  app::Values values;

  app::seen = std::fopen(argv[2], "a");
  if (app::seen == nullptr) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 2;
  }
  std::setvbuf(app::seen, nullptr, _IONBF, 0);
  app::Values committed = values;
  const int end = access_serve::serve_client(h, **bridge, argv[1], argv[2], [&](std::vector<gui::Event> events) {
    h.frame(
        [&](const gui::Context& c) {
          gui::CentralPanel{}.show(c, [&](gui::Ui& ui) { app::show(ui, values, side, caption, notes, remark); });
        },
        std::move(events));
    app::note_commits("Caption", committed.caption, values.caption);
    app::note_commits("Remark", committed.remark, values.remark);
  });
  std::fprintf(app::seen, "app\tvalue\tCaption\t%s\napp\tvalue\tRemark\t%s\n", values.caption.c_str(),
               values.remark.c_str());
  (void)std::fclose(app::seen);
  return end;
}
