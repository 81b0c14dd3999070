/*
 * Tracks child viewports and shows immediate ones, whose ui runs before the call returns.
 * `show_viewport_immediate_impl` first updates the shared state inside one `write`, then runs the
 * caller's ui outside it, either through the installed renderer or embedded in the parent. Window
 * changes travel as commands: `ViewportBuilder::patch` compares the last builder with the new one,
 * and the differences are queued on the child.
 */
#include <algorithm>

#include <tovrin_log/log.hpp>

#include "gui/context.hpp"

namespace gui {

namespace {

const tovrin_log::Logger VIEWPORTS_LOG{"gui::viewports"};

}  // namespace

// Only a value that `next` sets and that differs from the current one gives a command. An unset
// field means no change, so going from a title to none sends nothing.
std::vector<ViewportCommand> ViewportBuilder::patch(const ViewportBuilder& next) const {
  std::vector<ViewportCommand> out;
  auto changed = [](const auto& now, const auto& then) { return then && then != now; };
  if (changed(title, next.title)) out.emplace_back(viewport_command::Title{*next.title});
  if (changed(position, next.position)) out.emplace_back(viewport_command::OuterPosition{*next.position});
  if (changed(inner_size, next.inner_size)) out.emplace_back(viewport_command::InnerSize{*next.inner_size});
  if (changed(min_inner_size, next.min_inner_size))
    out.emplace_back(viewport_command::MinInnerSize{*next.min_inner_size});
  if (changed(max_inner_size, next.max_inner_size))
    out.emplace_back(viewport_command::MaxInnerSize{*next.max_inner_size});
  if (changed(resizable, next.resizable)) out.emplace_back(viewport_command::Resizable{*next.resizable});
  if (changed(visible, next.visible)) out.emplace_back(viewport_command::Visible{*next.visible});
  if (changed(decorations, next.decorations)) out.emplace_back(viewport_command::Decorations{*next.decorations});
  if (changed(mouse_passthrough, next.mouse_passthrough)) {
    out.emplace_back(viewport_command::MousePassthrough{*next.mouse_passthrough});
  }
  if (changed(window_level, next.window_level)) out.emplace_back(viewport_command::Level{*next.window_level});
  return out;
}

std::vector<ViewportId> Context::viewport_stack() const {
  return read([](const ContextState& s) { return s.viewport_stack; });
}

ViewportId Context::parent_viewport_id() const {
  return read([](const ContextState& s) {
    const auto id = s.viewport_id();
    if (id == ViewportId::ROOT) return id;
    if (const auto* vs = s.find_viewport(id); vs != nullptr && vs->parent) return *vs->parent;
    // Without a recorded parent, the viewport below the current one on the stack is used: with
    // ROOT, A, B on it that is A.
    if (s.viewport_stack.size() >= 2) return s.viewport_stack[s.viewport_stack.size() - 2];
    return ViewportId::ROOT;
  });
}

std::optional<ViewportInfo> Context::viewport_info(ViewportId viewport) const {
  return read([&](const ContextState& s) -> std::optional<ViewportInfo> {
    const auto& infos = s.input().raw.viewports;
    auto it = infos.find(viewport);
    if (it == infos.end()) return std::nullopt;
    return it->second;
  });
}

// Without a renderer there is nothing to hand a viewport to, so the answer is true whatever the
// flag says.
bool Context::embed_viewports() const {
  return read([](const ContextState& s) { return s.embed_viewports || !s.immediate_renderer; });
}

void Context::set_embed_viewports(bool embed) const {
  write([&](ContextState& s) { s.embed_viewports = embed; });
}

// An empty function is stored as null, which the embedding tests look for. The shared pointer lets
// a caller copy the renderer out of the state and run it after `write` has returned, even if it is
// replaced meanwhile.
void Context::set_immediate_viewport_renderer(std::function<void(const Context&, ImmediateViewport&)> renderer) const {
  auto shared =
      renderer ? std::make_shared<const std::function<void(const Context&, ImmediateViewport&)>>(std::move(renderer))
               : nullptr;
  write([&](ContextState& s) { s.immediate_renderer = std::move(shared); });
}

void Context::show_viewport_immediate_impl(ViewportId id, ViewportBuilder builder,
                                           const std::function<void(const Context&, ViewportClass)>& ui) const {
  struct Plan {
    ViewportId parent;
    std::shared_ptr<const std::function<void(const Context&, ImmediateViewport&)>> renderer;
  };
  const Plan plan = write([&](ContextState& s) {
    const auto parent = s.viewport_id();
    // The root and any viewport already on the stack cannot be shown again inside themselves, so
    // they are embedded as well.
    const bool embedded = s.embed_viewports || !s.immediate_renderer || id == ViewportId::ROOT ||
                          std::find(s.viewport_stack.begin(), s.viewport_stack.end(), id) != s.viewport_stack.end();
    if (embedded) {
      // Commands meant for a window that is drawn inside its parent have nowhere to go.
      if (auto it = s.viewports.find(id);
          it != s.viewports.end() && id != ViewportId::ROOT &&
          std::find(s.viewport_stack.begin(), s.viewport_stack.end(), id) == s.viewport_stack.end()) {
        it->second.commands.clear();
      }
      return Plan{parent, nullptr};
    }
    auto& child = s.viewport(id);
    child.parent = parent;
    child.viewport_class = ViewportClass::Immediate;
    // Compares with the builder of the last show before it is overwritten. The first show has none
    // and queues nothing here.
    if (child.builder) {
      for (auto& command : child.builder->patch(builder)) child.commands.push_back(std::move(command));
    }
    child.builder = builder;
    auto& shown = s.viewport(parent).children_shown;
    // Showing the same viewport twice under one parent lists it once.
    if (std::find(shown.begin(), shown.end(), id) == shown.end()) shown.push_back(id);
    return Plan{parent, s.immediate_renderer};
  });
  if (!plan.renderer) {
    ui(*this, ViewportClass::Embedded);
    return;
  }
  bool ran = false;
  // The callback refers to `ran` and `ui` on this stack frame, so the renderer must run it before
  // returning and not keep it.
  ImmediateViewport viewport{id, plan.parent, std::move(builder), [&](const Context& c) {
                               ran = true;
                               ui(c, ViewportClass::Immediate);
                             }};
  (*plan.renderer)(*this, viewport);
  if (!ran) {
    // The caller needs what its ui produces; a renderer that skipped the pass leaves it embedded.
    VIEWPORTS_LOG.warn("the platform did not run the pass of viewport {:#x}; it is drawn in its parent", id.value());
    ui(*this, ViewportClass::Embedded);
  }
}

void Context::fatal_missing_viewport_result() {
  tovrin_log::fatal("gui::viewports", "a viewport's ui ran without handing back its result");
}

void Context::set_cursor_image(CustomCursor cursor) const {
  output_mut([&](PlatformOutput& o) { o.custom_cursor = std::move(cursor); });
}

}  // namespace gui
