#pragma once
// The modal dialog: a container over a backdrop with a title row, the caller's body, an error notice
// and a footer bar of buttons in the platform's order. It reports the pressed button and why it
// closed; Enter presses its primary button, and the window stays movable by its caption through
// drag strips laid over the covered parts of the caption.

#include <gui/response.hpp>
#include <gui/ui.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <tovrin_window/layout.hpp>

#include <tovrin_ui_contract/widget.hpp>
#include <tovrin_ui_contract/contract/container.hpp>
#include <tovrin_ui_contract/widget_window.hpp>

#include "tovrin_ui_panels/dialog/frame.hpp"
#include "tovrin_ui_panels/sections/footer.hpp"

namespace tovrin_ui_contract::runtime::memory {
class MemoryStage;
}  // namespace tovrin_ui_contract::runtime::memory

namespace tovrin_ui_panels::dialog::modal {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace container = tovrin_ui_contract::contract::container;
namespace look = tovrin_ui_contract::style::look;
using contract::BodyCx;
using sections::footer::FooterButton;
using sections::footer::FooterRole;
using tovrin_ui_contract::runtime::overlay::CloseReason;

struct DialogOutput {
  std::optional<std::size_t> pressed{};
  gui::Response toolkit;
  std::optional<CloseReason> closed{};  // the first close reason of the pass
};

// Whether the dialog's outcome has been reported (temporary memory under the dialog's id).
struct Reported {
  bool value = false;
  friend bool operator==(Reported, Reported) = default;
};

struct DialogStyle final : StyleOf<DialogStyle> {};
struct DialogStyleKey {
  friend constexpr bool operator==(DialogStyleKey, DialogStyleKey) { return true; }
};

// The default modal overlay: a backdrop, no opener, a press outside closes it, content room
// of 0.8 by 0.9 of the window, centred, with the initial focus given.
tovrin_ui_contract::contract::overlay::props::Overlay modal_overlay(Initial initial);
container::ContainerProps dialog_props();

using Decider = std::function<bool(const FooterButton&, BodyCx&)>;
using Adjuster = std::function<void(BodyCx&, std::vector<FooterButton>&)>;
using OnPress = std::function<void(const FooterButton&, BodyCx&)>;
using ErrorNotice = std::function<std::optional<Label>(BodyCx&)>;

class Dialog : public Component<Dialog> {
 public:
  static constexpr TypeFacts FACTS{
      .type_name = "tovrin_ui_panels::dialog::modal::Dialog",
      .role = gui::access::Role::Dialog,
      .extra_roles = {gui::access::Role::AlertDialog, gui::access::Role::Unknown, gui::access::Role::Unknown},
      .extra_role_count = 1};
  using Style = DialogStyle;
  using StyleKey = DialogStyleKey;

  Dialog() = default;
  explicit Dialog(Label title) { common_mut().label = std::move(title); }

  container::ContainerProps props = dialog_props();
  std::optional<Label> subtitle{};
  std::optional<std::string> header_icon{};
  std::vector<FooterButton> buttons{};
  std::optional<Bind<bool>> open_binding{};
  std::optional<frame::FooterExtras> footer_extras{};
  std::optional<Decider> close_decider{};
  std::optional<Adjuster> button_adjuster{};
  std::optional<OnPress> on_press{};
  std::optional<ErrorNotice> error_notice{};
  bool routes_enter = false;
  bool close_button = true;
  bool close_after_report = false;
  bool alert = false;
  bool extras_own_bar = false;
  bool outer_edit = false;  // group the edits made while it is open into one outer edit
  // Set during the pass.
  std::optional<std::size_t> pressed{};
  bool header_ran = false;
  std::optional<CloseReason> close_reason{};  // the engine offers each close here; the first stands

  // ---- Settings ----
  [[nodiscard]] Dialog opened(Bind<bool> b) && {
    return set([&] { open_binding = std::move(b); });
  }
  [[nodiscard]] Dialog initial_focus(Initial target) &&;
  // Applies the Enter rule to the overlay: an untaken Enter closes it when Enter is routed and no
  // enabled primary button takes it. Apply after `routes_enter` or `buttons` change.
  [[nodiscard]] Dialog route_enter() &&;
  [[nodiscard]] Dialog with_buttons(std::vector<FooterButton> b) && { return set([&] { buttons = std::move(b); }); }
  [[nodiscard]] Dialog with_routes_enter(bool on) && { return set([&] { routes_enter = on; }); }
  [[nodiscard]] Dialog with_subtitle(Label l) && { return set([&] { subtitle = std::move(l); }); }
  [[nodiscard]] Dialog with_header_icon(std::string name) && { return set([&] { header_icon = std::move(name); }); }
  [[nodiscard]] Dialog with_footer_extras(frame::FooterExtras f) && {
    return set([&] { footer_extras = std::move(f); });
  }
  [[nodiscard]] Dialog with_close_decider(Decider d) && { return set([&] { close_decider = std::move(d); }); }
  [[nodiscard]] Dialog with_button_adjuster(Adjuster a) && { return set([&] { button_adjuster = std::move(a); }); }
  [[nodiscard]] Dialog with_on_press(OnPress f) && { return set([&] { on_press = std::move(f); }); }
  [[nodiscard]] Dialog with_error_notice(ErrorNotice f) && { return set([&] { error_notice = std::move(f); }); }
  [[nodiscard]] Dialog with_close_button(bool on) && { return set([&] { close_button = on; }); }
  [[nodiscard]] Dialog with_close_after_report(bool on) && { return set([&] { close_after_report = on; }); }
  [[nodiscard]] Dialog with_alert(bool on) && { return set([&] { alert = on; }); }
  [[nodiscard]] Dialog with_extras_own_bar(bool on) && { return set([&] { extras_own_bar = on; }); }
  [[nodiscard]] Dialog with_outer_edit(bool on) && { return set([&] { outer_edit = on; }); }

  // Shows the dialog with the caller's body; answers its output (nothing pressed or closed while
  // it is not shown).
  template <class F>
    requires std::is_invocable_v<F&, gui::Ui&, BodyCx&>
  DialogOutput show(gui::Ui& ui, F&& body_fn) && {
    const gui::Id id = own_id(ui);
    const bool was = open_before(ui, id);
    std::optional<Bind<bool>> binding = open_binding;
    title_ = common().label;
    note_description(ui);
    std::optional<Dialog> slot(std::move(*this));
    auto out = contract::show_container(slot, ui, std::forward<F>(body_fn));
    open_after(ui, id, was, binding, title_);
    if (!out.output) return DialogOutput{std::nullopt, out.response, std::nullopt};
    return std::move(*out.output);
  }

  // ---- Steps ----
  static Styled<DialogStyle> style(const DialogStyleKey&, const StyleCx&) { return {DialogStyle{}, false}; }
  tovrin_behavior::sense::Sense sense() const { return {}; }
  void update(gui::Ui& ui, Cx<Dialog>& cx);
  void header(gui::Ui& ui, BodyCx& b);
  void footer(gui::Ui& ui, BodyCx& b);
  void body_end(gui::Ui& ui, BodyCx& b);
  void access(Access& a, Cx<Dialog>& cx) const;
  DialogOutput finish(Cx<Dialog>&& cx) &&;

 private:
  template <class F>
  Dialog&& set(F&& f) {
    f();
    return std::move(*this);
  }
  gui::Id own_id(const gui::Ui& ui) const;
  bool open_before(gui::Ui& ui, gui::Id id) const;
  static void open_after(gui::Ui& ui, gui::Id id, bool was, std::optional<Bind<bool>>& binding, const Label& title);
  void keep_window_draggable(gui::Ui& ui, BodyCx& b);
  // The run keeps only a literal description for the node; the dialog reports any other itself.
  void note_description(const gui::Ui& ui);
  bool modal_mount() const;

  Label title_{};
  gui::Id id_{};
  MemoryStage* stage_ = nullptr;  // the run's, from its update step
  std::string label_text_{};
  std::optional<std::string> description_{};
};

// ---- Drag strips ----

// The parts of the covered caption rectangles that no cover (window button or dialog) covers.
std::vector<gui::Rect> covered_strips(std::span<const gui::Rect> covered, std::span<const gui::Rect> covers);
// The caption rectangles wholly inside one of their own holes.
std::vector<gui::Rect> covered_regions(const window::host::Caption& regions);

struct ModalDragStripStyle final : StyleOf<ModalDragStripStyle> {};

// A strip of the window's caption under a modal: a move band of the window over its whole area.
class ModalDragStrip : public Component<ModalDragStrip> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_panels::dialog::modal::ModalDragStrip",
                                   .flags = Flags{}.with(Flag::NotAccessParent)};
  using Style = ModalDragStripStyle;

  explicit ModalDragStrip(gui::Rect r);

  container::ContainerProps props{};
  gui::Rect rect{};

  tovrin_behavior::sense::Sense sense() const { return {}; }
  void header(gui::Ui& ui, BodyCx& b);
};

// The window action a double press on a strip asks for: none, minimise, or set maximised to `on`.
struct StripAction {
  enum class Kind : std::uint8_t { None, Minimize, SetMaximized };
  Kind kind = Kind::None;
  bool on = false;
  friend bool operator==(StripAction, StripAction) = default;
};
StripAction strip_action(const tovrin_window::policy::Frame& frame, tovrin_host::target::TitleBarAction caption_setting,
                         bool maximized);

}  // namespace tovrin_ui_panels::dialog::modal

TOVRIN_UI_COMPONENT(tovrin_ui_panels::dialog::modal::Dialog);
TOVRIN_UI_COMPONENT(tovrin_ui_panels::dialog::modal::ModalDragStrip);
