#pragma once
// The toolkit context: a cheaply copied shared handle to one context's state, usable from several
// threads. All state sits behind one reader-writer lock, reached only through read and write
// closures; the lock is not re-entrant, so a closure must not call back into the context (doing so
// stops the program instead of deadlocking).

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "gui/context_state.hpp"
#include "gui/event.hpp"
#include "gui/output.hpp"
#include "gui/plugin.hpp"

namespace gui {

class Storage;
class Response;

// A native window's pass that runs inside its parent's pass, handed to the platform layer's renderer.
struct ImmediateViewport {
  ViewportId id{};
  ViewportId parent{};
  ViewportBuilder builder{};
  // The viewport's ui: the platform runs the viewport's pass with it (`Context::run`).
  std::function<void(const Context&)> ui{};
};

// What the wake callback learns: which viewport wants a pass, and after how long.
struct RepaintRequest {
  ViewportId viewport;
  Duration delay;
  std::uint64_t current_pass_nr;  // the viewport's cumulative pass number when asked
};

// Seconds (a double, possibly negative, NaN or huge) as a repaint delay: NaN and negatives are 0,
// what does not fit is NEVER.
Duration delay_from_secs(double seconds);

// A text that lives as long as the program (a literal), handed on without a copy.
struct StaticText {
  std::string_view text;
  constexpr explicit StaticText(std::string_view t) : text(t) {}
};

// The key of the context's memory in the storage file.
inline constexpr std::string_view MEMORY_STORAGE_KEY = "toolkit_memory";

class Context {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `clock` times repaint requests; the steady clock unless a test gives its own.
  explicit Context(Clock clock = {});

  // Copies share the state; two contexts are the same when they share it.
  friend bool operator==(const Context& a, const Context& b) { return a.impl_ == b.impl_; }
  const void* identity() const { return impl_.get(); }

  template <class F>
  std::invoke_result_t<F, const ContextState&> read(F&& f) const {
    ReadGuard guard(*this);
    return std::forward<F>(f)(guard.state());
  }
  template <class F>
  std::invoke_result_t<F, ContextState&> write(F&& f) const {
    WriteGuard guard(*this);
    return std::forward<F>(f)(guard.state());
  }

  // Shortcuts onto the state.
  template <class F>
  decltype(auto) input(F&& f) const { return read([&](const ContextState& s) -> decltype(auto) { return f(s.input()); }); }
  template <class F>
  decltype(auto) memory_mut(F&& f) const { return write([&](ContextState& s) -> decltype(auto) { return f(s.memory); }); }
  template <class F>
  decltype(auto) data_mut(F&& f) const { return write([&](ContextState& s) -> decltype(auto) { return f(s.memory.data); }); }
  template <class F>
  decltype(auto) options_mut(F&& f) const { return write([&](ContextState& s) -> decltype(auto) { return f(s.options); }); }
  template <class F>
  decltype(auto) output_mut(F&& f) const {
    return write([&](ContextState& s) -> decltype(auto) { return f(s.viewport().output); });
  }
  Options options() const { return read([](const ContextState& s) { return s.options; }); }

  // ---- Frames and passes ----

  // One frame of a viewport: passes of `ui` until none asks to be discarded or `max_passes` is
  // reached; a rerun starts from the same input facts without events. Returns the frame's output.
  FullOutput run(RawInput input, const std::function<void(const Context&)>& ui) const;
  // The same in two halves, for a platform layer that drives passes itself. `end_pass` tells in
  // `rerun` whether the frame wants another pass; that pass must follow at once, from
  // `input.for_rerun()`, since the frame stays open until a pass ends it.
  void begin_pass(RawInput input) const;
  FullOutput end_pass(bool* rerun = nullptr) const;

  ViewportId viewport_id() const;
  std::uint64_t cumulative_pass_nr_for(ViewportId viewport) const;
  std::uint64_t cumulative_frame_nr_for(ViewportId viewport) const;
  // Passes already completed in the current viewport's frame (0 in the first pass).
  std::uint32_t current_pass_index() const;

  // Asks to throw the current pass away and run it again within the frame; every call records
  // its reason. The frame reruns while passes remain under `max_passes`.
  void request_discard(std::string reason) const;
  // The same for a reason that lives as long as the program (a literal): kept without a copy, so
  // a pass that asks again and again allocates nothing.
  void request_discard(StaticText reason) const;
  bool discard_requested() const;
  // Whether a discard was asked and another pass fits in the frame.
  bool will_discard() const;
  // Whether the frame has room for a pass after the one under way, discard asked or not.
  bool another_pass_fits() const;

  // ---- Repaint ----

  // Safe from any thread. The earliest request for a viewport wins; the wake callback hears of
  // every request that brings the viewport's next pass forward. A request stays until a frame of
  // the viewport begins at or after its time, and each frame's output tells how long is left.
  void request_repaint() const;
  void request_repaint_of(ViewportId viewport) const;
  void request_repaint_after(Duration delay) const;
  void request_repaint_after_for(Duration delay, ViewportId viewport) const;
  // How long until the earliest repaint asked for the viewport, NEVER when none.
  Duration repaint_delay(ViewportId viewport) const;
  void set_request_repaint_callback(std::function<void(const RepaintRequest&)> callback) const;

  // ---- Zoom ----

  float zoom_factor() const;
  // Takes effect when the next pass begins; every known viewport is asked to repaint.
  void set_zoom_factor(float factor) const;
  float pixels_per_point() const;

  // ---- Output ----

  void send_viewport_cmd(ViewportCommand command) const;
  void send_viewport_cmd_to(ViewportId viewport, ViewportCommand command) const;
  void copy_text(std::string text) const;
  void copy_image(std::shared_ptr<const ColorImage> image) const;
  void open_url(std::string url, bool new_tab) const;
  void set_cursor_icon(CursorIcon icon) const;
  // Adds a shape to a layer of the current viewport's pass and counts the layer as shown; the
  // result is the shape's index within the layer's shapes of this pass.
  std::size_t paint(LayerId layer, ClippedShape shape) const;
  // Replaces a shape painted in this pass; false when the layer has no shape at that index.
  bool repaint_shape(LayerId layer, std::size_t index, ClippedShape shape) const;
  // The drawing order of layers within their orders (lowest first); layers not listed keep their
  // own order above the listed ones, and new layers go on top of their order.
  void set_layer_order(std::vector<LayerId> order) const;
  // The same from a caller's list: a caller that sets the order every pass allocates nothing.
  void set_layer_order(std::span<const LayerId> order) const;
  void move_to_top(LayerId layer) const;
  void set_sublayer(LayerId parent, LayerId child) const;
  void set_transform_layer(LayerId layer, TSTransform transform) const;
  // Layers drawn under the modal layer take no pointer inside `reach` (everywhere without one) and
  // no Tab stop anywhere: what the modal leaves unshaded outside its reach stays live.
  void set_modal_layer(std::optional<LayerId> layer, std::optional<Rect> reach = std::nullopt) const;
  // While the modal layer set this pass stays, until the input time `until`, a pointer press or
  // release within `radius` points of `at` acts nowhere: a modal a click opened lets the rest of
  // that click (a double click's second press) pass.
  void quiet_modal_near(Pos2 at, float radius, double until) const;
  bool is_above_modal_layer(LayerId layer) const;
  std::optional<LayerId> layer_id_at(Pos2 pos) const;
  // The current viewport's layers in drawing order, lowest first.
  std::vector<LayerId> layer_order() const;
  // Stops the program when the current viewport has never run a pass (it has no area store).
  std::optional<AreaState> area_state(Id area) const;
  // Stores an area's state; the layer counts as shown this pass.
  void set_area_state(LayerId layer, AreaState state) const;

  // A new texture from an image; it is freed when the last copy of the handle goes.
  TextureHandle load_texture(std::string name, std::shared_ptr<const ColorImage> image, TextureOptions options) const;
  // The next output sets every live texture whole: for a renderer that starts from nothing, as
  // when the window is opened again.
  void resend_textures() const;
  std::shared_ptr<SharedTextures> tex_manager() const;

  // ---- Widgets and pointer interaction ----

  // Registers a widget in this pass of the current viewport and answers how the pointer treats it.
  // Registering the same id again in a pass widens it (see `WidgetRects::insert`). With
  // `allow_focus`, an enabled, visible, focusable widget joins the Tab order unless its layer lies
  // under the modal layer, and a widget that cannot take focus (disabled, hidden, or sensing no
  // focus) loses focus it held.
  Response create_widget(WidgetRect widget, bool allow_focus = true) const;
  // The response of a widget registered in this pass, else in the previous pass.
  std::optional<Response> read_response(Id id) const;
  // The widget's record from this pass, or from the previous pass, of the current viewport.
  std::optional<WidgetRect> widget_rect(Id id) const;
  std::optional<WidgetRect> prev_pass_widget_rect(Id id) const;
  WidgetRects widget_rects() const;
  WidgetRects prev_pass_widget_rects() const;
  // Registers `child` as the accessibility child of `parent` in this pass.
  void register_access_parent(Id child, Id parent) const;
  // What lies under the pointer, from the previous pass's widgets.
  WidgetHits hits() const;
  // Whether `layer`, or a sublayer of it, is what the previous pass drew on top under the pointer
  // (the layer its hover comes from); true when nothing was found there.
  bool pointer_layer_is(LayerId layer) const;
  std::optional<Id> dragged_id() const;
  bool is_being_dragged(Id id) const;
  // Ends a drag under way: its widget is no longer dragged, nor clicked when the button comes up.
  void stop_dragging() const;

  // ---- Keyboard focus (of the current viewport) ----

  std::optional<Id> focused() const;
  std::optional<FocusedWidget> focused_widget() const;
  bool has_focus(Id id) const;
  bool gained_focus(Id id) const;
  bool lost_focus(Id id) const;
  // Focus is to be shown: the keyboard was used after the last pointer press.
  bool focus_visible() const;
  // Focus with the default filter and policy.
  void request_focus(Id id) const;
  void request_focus_with(FocusedWidget widget) const;
  void surrender_focus(Id id) const;
  // Enters the widget in this pass's Tab order, unless its layer lies under the modal layer or takes
  // no input.
  void interested_in_focus(Id id, LayerId layer) const;
  // Marks a widget of this pass as a text edit, for those who read the Tab order.
  void mark_text_input(Id id) const;
  // Copies the entries of this pass's Tab order from position `from` on, each with whether it is a
  // text edit, into `out` (cleared first); answers the order's length.
  std::size_t focus_interest_since(std::size_t from, std::vector<std::pair<Id, bool>>& out) const;
  // The length of this pass's Tab order so far.
  std::size_t focus_interest_count() const;
  // Puts the named entries, in that order, first among the Tab order's entries from `from` on
  // (see `Focus::reorder_interest`).
  void reorder_focus_interest(std::size_t from, std::span<const Id> ids) const;
  // The focused widget is one of the toolkit's text edits.
  bool text_edit_focused() const;
  // Drops the focus move the keys of this pass asked of the toolkit.
  void cancel_focus_move() const;
  // Focus is to be shown: a plain key press that was taken from the toolkit's events moved it.
  void show_focus() const;
  // Only for the focused widget: the navigation keys it keeps while it holds focus.
  void set_focus_lock_filter(Id id, EventFilter filter) const;
  void set_focus_policy(Id id, FocusPolicy policy) const;
  // The modal layer of the current viewport, if any.
  std::optional<LayerId> top_modal_layer() const;
  // The same, for a given viewport (none when it has no focus state).
  std::optional<Id> focused_in(ViewportId viewport) const;
  // Reads or changes a viewport's focus state under the lock.
  template <class F>
  decltype(auto) focus_mut(ViewportId viewport, F&& f) const {
    return write([&](ContextState& s) -> decltype(auto) { return f(s.memory.focus[viewport]); });
  }

  // ---- Viewports ----

  // The viewports whose passes are under way, outermost first.
  std::vector<ViewportId> viewport_stack() const;
  // The viewport that showed the current one (itself for the root).
  ViewportId parent_viewport_id() const;
  // Reads a viewport's input state (an empty one before its first pass).
  template <class F>
  decltype(auto) input_for(ViewportId viewport, F&& f) const {
    return read([&](const ContextState& s) -> decltype(auto) {
      static const InputState EMPTY;
      const auto* vs = s.find_viewport(viewport);
      return f(vs != nullptr ? vs->input : EMPTY);
    });
  }
  // What the platform reported of a viewport in the current viewport's raw input.
  std::optional<ViewportInfo> viewport_info(ViewportId viewport) const;
  // Whether viewports are drawn inside their parent window instead of native windows of their own.
  // On until a platform layer that makes native windows turns it off.
  bool embed_viewports() const;
  void set_embed_viewports(bool embed) const;
  // The platform layer's runner of immediate viewports; without one, viewports are embedded.
  void set_immediate_viewport_renderer(std::function<void(const Context&, ImmediateViewport&)> renderer) const;
  // Shows a native window and runs `ui` in its own pass, inside the current pass; when viewports are
  // embedded, runs `ui` at once in the current pass instead. Returns what `ui` returned.
  template <class F>
  auto show_viewport_immediate(ViewportId id, ViewportBuilder builder, F&& ui) const
      -> std::invoke_result_t<F, const Context&, ViewportClass> {
    using R = std::invoke_result_t<F, const Context&, ViewportClass>;
    if constexpr (std::is_void_v<R>) {
      show_viewport_immediate_impl(id, std::move(builder), [&](const Context& c, ViewportClass k) { ui(c, k); });
    } else {
      std::optional<R> result;
      show_viewport_immediate_impl(id, std::move(builder),
                                   [&](const Context& c, ViewportClass k) { result.emplace(ui(c, k)); });
      if (!result) fatal_missing_viewport_result();
      return std::move(*result);
    }
  }

  // ---- Cursor ----

  // Shows the image as the cursor for this pass, in place of the named icon.
  void set_cursor_image(CustomCursor cursor) const;

  // ---- Plug-ins ----

  // Adds the plug-in unless one of the same type is there; calls its setup when added.
  bool add_plugin(std::shared_ptr<Plugin> plugin) const;
  template <class T>
  std::shared_ptr<T> plugin() const {
    return std::static_pointer_cast<T>(find_plugin(typeid(T)));
  }
  std::vector<std::string> plugin_names() const;

  // ---- Storage ----

  // Writes the persisted memory to the storage under MEMORY_STORAGE_KEY.
  void save_memory(Storage& storage) const;
  // Reads the persisted memory back; stored forms are decoded on their first typed read. Live
  // temporary values stay. A stored memory that cannot be read is logged and skipped.
  void load_memory(const Storage& storage) const;

 private:
  struct Impl;

  class ReadGuard {
   public:
    explicit ReadGuard(const Context& ctx);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;
    const ContextState& state() const;

   private:
    Impl& impl_;
  };
  class WriteGuard {
   public:
    explicit WriteGuard(const Context& ctx);
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
    ContextState& state() const;

   private:
    Impl& impl_;
  };

  void show_viewport_immediate_impl(ViewportId id, ViewportBuilder builder,
                                    const std::function<void(const Context&, ViewportClass)>& ui) const;
  [[noreturn]] static void fatal_missing_viewport_result();
  std::shared_ptr<Plugin> find_plugin(const std::type_info& type) const;
  std::shared_ptr<const std::vector<std::shared_ptr<Plugin>>> plugins_snapshot() const;
  void notify_repaint(const RepaintRequest& request) const;

  friend class WeakContext;
  explicit Context(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

  std::shared_ptr<Impl> impl_;
};

// A handle that does not keep the context alive, for callbacks that the context's own memory holds.
class WeakContext {
 public:
  WeakContext() = default;
  explicit WeakContext(const Context& ctx) : impl_(ctx.impl_) {}
  // The context while anything else still holds it.
  std::optional<Context> lock() const {
    if (auto impl = impl_.lock()) return Context(std::move(impl));
    return std::nullopt;
  }

 private:
  std::weak_ptr<Context::Impl> impl_;
};

}  // namespace gui
