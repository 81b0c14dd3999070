#pragma once
// The footer bar: a dialog's commit buttons in the platform's order, with the default button, access
// letters, shortcuts and a time lock (arming) that keeps buttons with a delay disabled until the
// footer has been on screen in a focused window for that long; or a row of icon actions.

#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <tovrin_keymap/chord.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/contract/container.hpp>

#include <tovrin_ui_widgets/buttons/icon_button.hpp>

namespace tovrin_ui_panels::sections::footer {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace container = tovrin_ui_contract::contract::container;
namespace look = tovrin_ui_contract::style::look;
using contract::BodyCx;
using tovrin_keymap::chord::Chord;
using tovrin_theme::variant::Emphasis;
using tovrin_theme::variant::Tone;
using tovrin_keymap::chord::Mods;

enum class FooterRole : std::uint8_t { Primary = 0, Destructive = 1, Cancel = 2, Alternate = 3, Help = 4, Secondary = 5 };

// One dialog button.
struct FooterButton {
  std::optional<double> arm_delay{};  // seconds of armed time before it can be used
  Label label{};
  std::optional<Label> disabled_tip{};
  std::optional<Label> tooltip{};
  std::optional<char32_t> mnemonic{};
  bool enabled = true;
  std::optional<Chord> shortcut{};
  FooterRole role = FooterRole::Primary;
  bool keeps_open = false;  // read by the dialog: pressing it never closes the dialog

  FooterButton() = default;
  FooterButton(Label l, FooterRole r) : label(std::move(l)), role(r) {}
};

// What a custom action view hands back.
struct DropShown {
  gui::Response response;
  std::shared_ptr<std::function<void()>> drop{};  // handed to the bar's caller with the action's index
  bool hint = false;                              // report the action's drop hint
};

struct FooterAction;
using ActionView = std::shared_ptr<std::function<DropShown(gui::Ui&, const FooterAction&)>>;

// One icon action of the action mode.
struct FooterAction {
  Label label{};
  std::optional<Label> drop_hint{};
  IconSpec icon{};
  ActionView custom{};
  bool enabled = true;
  std::optional<Tone> tone{};
  std::optional<bool> focusable{};      // the icon button's own options, when given
  std::optional<bool> keeps_focus{};

  tovrin_ui_widgets::buttons::icon_button::IconButton icon_button(bool enabled_override) const;
};

struct Empty {
  friend bool operator==(Empty, Empty) = default;
};
using Content = std::variant<Empty, std::vector<FooterAction>, std::vector<FooterButton>>;

// The body's output of one pass.
struct Shown {
  std::optional<std::size_t> activated{};
  std::optional<Label> drop_hint{};
  std::vector<std::pair<std::size_t, gui::Response>> responses{};
  std::optional<std::pair<std::shared_ptr<std::function<void()>>, std::size_t>> dropped{};
};

struct FooterOutput {
  std::optional<std::size_t> activated{};
  std::optional<Label> drop_hint{};
  std::vector<gui::Response> responses{};  // action mode: in declared order
  gui::Response response;
  std::optional<std::pair<std::shared_ptr<std::function<void()>>, std::size_t>> dropped{};
  Mods mods{};
};

// How long the footer has been armed, for the footer's content; keys memos by its eight bytes.
struct ArmedFor {
  double seconds = 0.0;
  static void write_key(const ArmedFor& v, KeySink sink);
  friend bool operator==(ArmedFor, ArmedFor) = default;
};

// An application's choice of the look of cancel and alternate buttons: 0 outline, 1 ghost, 2 filled.
struct SecondaryEmphasis {
  std::uint8_t value = 0;
  friend bool operator==(SecondaryEmphasis, SecondaryEmphasis) = default;
};

// The widget-memory record of arming (kept while shown, under the bar's id).
struct Arming {
  bool tracking = false;
  std::uint64_t frame = 0;
  double armed_for = 0.0;
  std::optional<gui::Id> dialog{};
  friend bool operator==(const Arming&, const Arming&) = default;
};

struct FooterBarStyleKey {
  bool divider = false;
  friend bool operator==(FooterBarStyleKey, FooterBarStyleKey) = default;
};

struct FooterBarStyle final : StyleOf<FooterBarStyle> {
  StyleMetrics block{};
  bool divider = false;
  StyleMetrics metrics() const override { return block; }
};

// ---- Pure pieces ----

// Button indexes in display order for their roles (declared order breaks ties).
using Order = absl::InlinedVector<std::size_t, 8>;
Order display_order(std::span<const FooterRole> roles, bool windows, bool stacked);
// The look of a role under the secondary emphasis byte.
tovrin_theme::variant::Variant role_variant(FooterRole role, std::uint8_t secondary);
// Whether a button can be used at the armed time: a delay that is not a number never elapses.
bool clickable(const FooterButton& b, double armed_for);
// The first enabled, armed primary button.
std::optional<std::size_t> default_button(std::span<const FooterButton> buttons, double armed_for);
// The tooltip a button shows: its own while enabled, else its disabled tip, else its own.
const std::optional<Label>& tooltip_of(const FooterButton& b);
// The letter as shown: a to z upper-cased, anything else as it is.
char32_t shown_letter(char32_t c);
// The rule's thickness in pixels and its centre's distance below the top edge in points.
std::pair<float, float> divider_geometry(std::optional<float> width, float pixels_per_point);

// The container settings of a bar: `own_bar` for the buttons' bar of a dialog whose extras have a bar
// of their own, and for that extras bar.
container::ContainerProps footer_props(bool stacked, bool own_bar, bool buttons, bool extras);

class FooterBar : public Component<FooterBar> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_panels::sections::footer::FooterBar",
                                   .role = gui::access::Role::Group};
  using Style = FooterBarStyle;
  using StyleKey = FooterBarStyleKey;

  FooterBar() = default;
  explicit FooterBar(std::vector<FooterButton> buttons);
  explicit FooterBar(std::vector<FooterAction> actions, std::size_t leading_count);

  container::ContainerProps props = footer_props(false, false, false, false);
  Content content{};
  std::vector<double> arm_delays{};
  std::size_t leading = 0;
  double armed_for = 0.0;
  bool divider = false;
  bool routes_enter = false;
  bool stacked = false;
  bool own_bar = false;

  // ---- Builders ----
  [[nodiscard]] FooterBar with_stacked(bool on) && { return set([&] { stacked = on; }); }
  [[nodiscard]] FooterBar with_routes_enter(bool on) && { return set([&] { routes_enter = on; }); }
  [[nodiscard]] FooterBar with_divider(bool on) && { return set([&] { divider = on; }); }
  [[nodiscard]] FooterBar with_own_bar(bool on) && { return set([&] { own_bar = on; }); }
  [[nodiscard]] FooterBar with_arm_delays(std::vector<double> d) && { return set([&] { arm_delays = std::move(d); }); }

  // Shows the bar and answers what was activated this pass.
  FooterOutput show_footer(gui::Ui& ui) &&;
  // The same, with `extras` run first inside the bar; answers whether they ran.
  std::pair<FooterOutput, bool> show_footer_with(gui::Ui& ui, absl::FunctionRef<void(gui::Ui&, BodyCx&)> extras) &&;

  // ---- Steps ----
  FooterBarStyleKey style_key() const { return {divider}; }
  static Styled<FooterBarStyle> style(const FooterBarStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const { return {}; }
  // No header region of its own.
  void header(gui::Ui&, BodyCx&) {}
  void update(gui::Ui& ui, Cx<FooterBar>& cx);
  void content_env(BodyCx& b, AppValues& values) const;
  void paint(PaintUi& p, Cx<FooterBar>& cx) const;
  void access(Access& a, Cx<FooterBar>& cx) const;

 private:
  template <class F>
  FooterBar&& set(F&& f) {
    f();
    return std::move(*this);
  }
  std::pair<FooterOutput, bool> run(gui::Ui& ui, const absl::FunctionRef<void(gui::Ui&, BodyCx&)>* extras);
};

// Arming over one pass, apart from the bar: what `update` does to the slot. Answers the next
// threshold's wait, when there is one.
struct ArmingPass {
  std::uint64_t frame = 0;
  double dt = 0.0;
  bool active = false;  // the window is focused
  bool held = false;    // a pointer button, Enter or Space is down
  std::optional<gui::Id> dialog{};
};
std::optional<double> arm(Arming& slot, const ArmingPass& pass, std::span<const double> delays);

}  // namespace tovrin_ui_panels::sections::footer

TOVRIN_UI_COMPONENT(tovrin_ui_panels::sections::footer::FooterBar);
