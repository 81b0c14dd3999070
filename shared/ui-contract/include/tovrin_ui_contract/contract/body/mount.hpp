#pragma once
// Where a container's body runs: in place, in a pane, in an overlay layer, as a layer over the whole
// window, as the whole window content, or in a native window of its own. Once per pass the
// container engine asks `host` for the host of its `Mount`, runs the body through it and asks it
// whether the body was dismissed. A host lives for one pass.

#include <gui/geometry.hpp>
#include <gui/id.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <absl/functional/function_ref.h>

#include "tovrin_ui_contract/contract/overlay/props.hpp"
#include "tovrin_ui_contract/contract/props.hpp"
#include "tovrin_ui_contract/runtime/windows/window_spec.hpp"

namespace gui {
class Context;
class Ui;
}  // namespace gui

namespace tovrin_ui_contract::runtime::env {
class Env;
}  // namespace tovrin_ui_contract::runtime::env

namespace tovrin_ui_contract::contract::body::mount {

using runtime::focus::policy::FocusPolicy;
using runtime::windows::spec::WindowSpec;
using runtime::overlay::CloseReason;

// Where a host shows the body: free inside its layer, or filling a rectangle. Absent: in the flow
// of the ui it is given.
struct ShowAt {
  enum class Kind : std::uint8_t { Free = 0, At = 1 };
  Kind kind = Kind::Free;
  gui::Rect rect{};
  static constexpr ShowAt free() { return {}; }
  static constexpr ShowAt at(gui::Rect r) { return {Kind::At, r}; }
  std::optional<gui::Rect> rect_if_at() const { return kind == Kind::At ? std::optional<gui::Rect>(rect) : std::nullopt; }
  friend constexpr bool operator==(const ShowAt&, const ShowAt&) = default;
};

// The body: called at most once with the ui, where it shows and an environment of its own.
using BodyFn = absl::FunctionRef<void(gui::Ui&, const std::optional<ShowAt>&, const runtime::env::Env*)>;

// A pane of the surrounding ui.
struct Pane {
  enum class Side : std::uint8_t { Central = 0, Start = 1, End = 2, Top = 3, Bottom = 4 };
  std::optional<float> size{};  // width of start and end panes, height of top and bottom ones
  std::shared_ptr<const std::string> name{};
  std::optional<gui::Rect> fixed_rect{};
  bool own_ui = false;  // with a fixed rectangle: the body runs in a child ui of its own
  Side side = Side::Central;

  std::string_view name_text() const { return name ? std::string_view(*name) : std::string_view(); }
  // Floats compare as numbers: a NaN size never equals.
  friend bool operator==(const Pane& a, const Pane& b) {
    return a.own_ui == b.own_ui && a.side == b.side && a.name_text() == b.name_text() && a.size == b.size &&
           a.fixed_rect == b.fixed_rect;
  }
};

// A container's mount. The same six variants in the same order were once named with `Layer` third
// and `Overlay` sixth.
struct Mount {
  struct Inline {
    friend bool operator==(Inline, Inline) = default;
  };
  struct InPane {
    Pane pane{};
    friend bool operator==(const InPane&, const InPane&) = default;
  };
  struct Overlay {
    overlay::props::Overlay overlay{};
    friend bool operator==(const Overlay&, const Overlay&) = default;
  };
  struct FullWindow {
    friend bool operator==(FullWindow, FullWindow) = default;
  };
  struct WindowContent {
    overlay::props::Edges edges{};  // the edges it resizes by
    friend bool operator==(WindowContent, WindowContent) = default;
  };
  struct Window {
    overlay::props::Overlay overlay{};
    std::optional<WindowSpec> spec{};
    friend bool operator==(const Window&, const Window&) = default;
  };

  std::variant<Inline, InPane, Overlay, FullWindow, WindowContent, Window> kind{Inline{}};

  static Mount inline_() { return {}; }
  static Mount pane(Pane p) { return {InPane{std::move(p)}}; }
  static Mount layer(overlay::props::Overlay o) { return {Overlay{std::move(o)}}; }
  static Mount full_window() { return {FullWindow{}}; }
  static Mount window_content(overlay::props::Edges edges) { return {WindowContent{edges}}; }
  static Mount window(overlay::props::Overlay o, std::optional<WindowSpec> spec = std::nullopt) {
    return {Window{std::move(o), std::move(spec)}};
  }
  friend bool operator==(const Mount&, const Mount&) = default;
};

// A save key: a program text or an owned one.
using SaveKeyText = std::variant<std::string_view, std::string>;
inline std::string_view text_of(const SaveKeyText& k) {
  return std::visit([](const auto& t) { return std::string_view(t); }, k);
}

// What a container hands `host` besides its mount.
struct HostRequest {
  gui::Ui* ui = nullptr;
  const runtime::env::Env* env = nullptr;
  gui::Id id{};
  const Mount* mount = nullptr;
  std::optional<SaveKeyText> save_key{};
  std::optional<gui::Id> layer_id{};
  FocusPolicy focus{};  // the container's own, for the full-window mount
  props::Label label{};
  gui::Vec2 body_size{};
  std::optional<gui::Rect> dragged{};
  bool shown = true;
};

// ---- Hosts ----

struct Inline {
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return std::nullopt; }
};

struct WindowContentHost {
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return std::nullopt; }
};

struct ClosedHost {
  gui::Id owner{};
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return std::nullopt; }
};

struct PaneHost {
  Pane pane{};
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return std::nullopt; }
};

struct LayerHost {
  overlay::props::Overlay overlay{};
  std::optional<SaveKeyText> save_key{};
  std::optional<gui::Id> layer_id{};
  gui::Vec2 body_size{};
  std::optional<gui::Rect> dragged{};
  float presence = 0.0F;
  bool fading = false;
  std::optional<CloseReason> dismissal{};
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return dismissal; }
};

struct FullWindowHost {
  FocusPolicy focus{};
  float presence = 0.0F;
  bool fading = false;
  std::optional<CloseReason> dismissal{};
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return dismissal; }
};

struct ViewportHost {
  props::Label label{};
  overlay::props::Overlay overlay{};
  std::optional<std::string> save_key{};
  std::optional<WindowSpec> spec{};
  std::optional<CloseReason> dismissal{};
  void run(gui::Id id, gui::Ui& ui, const runtime::env::Env& env, BodyFn body);
  std::optional<CloseReason> dismissed() const { return dismissal; }
};

using Host = std::variant<Inline, WindowContentHost, ClosedHost, PaneHost, LayerHost, FullWindowHost, ViewportHost>;

struct Hosted {
  Host host{};
  bool fading = false;  // the body keeps running while its layer animates out
  bool opened = false;  // the body appears this pass: its layer or window was not there before
};

// The host of this pass for the request's mount.
Hosted host(const HostRequest& request);

// The size of a side, top or bottom pane: its grip while dragged, its given size, else what it
// recorded; none for a central pane or when nothing is known.
std::optional<float> pane_size(const gui::Context& ctx, gui::Id id, const Pane& pane, bool right_to_left);
// The keys of a pane's grip value and of the size it records.
gui::Id pane_grip_key(gui::Id id);
gui::Id pane_size_key(gui::Id id);

// The grip a container's pane drag writes while the divider moves (kind-0 widget memory).
struct PaneGrip {
  bool active = false;      // dragging
  float size = 0.0F;        // the current extent
  float start = 0.0F;       // the extent when the drag started
  bool reported = false;    // a drag was reported in the last pass
  friend bool operator==(const PaneGrip&, const PaneGrip&) = default;
};

}  // namespace tovrin_ui_contract::contract::body::mount
