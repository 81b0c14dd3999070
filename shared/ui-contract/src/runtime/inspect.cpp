#include "tovrin_ui_contract/runtime/inspect.hpp"

#include <tovrin_log/log.hpp>

#include <algorithm>

namespace tovrin_ui_contract::runtime::inspect {

namespace {

template <class F>
decltype(auto) with_log(const gui::Context& ctx, F&& f) {
  return pass_state::with<Log>(ctx, std::forward<F>(f));
}

// The element at an index of `open`; an index outside `elements` is a broken invariant.
Element& open_element_at(Open& frame, std::size_t position) {
  const std::size_t index = frame.open[position];
  if (index >= frame.elements.size()) {
    tovrin_log::fatal("tovrin_ui_contract::runtime::inspect", "an open inspection element is missing");
  }
  return frame.elements[index].first;
}

// The position in `open` of the widget's innermost open element.
std::optional<std::size_t> find_open(Open& frame, gui::Id widget) {
  for (std::size_t i = frame.open.size(); i-- > 0;) {
    if (open_element_at(frame, i).widget == widget) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string_view short_name(std::string_view type_name) {
  // Generic arguments go first: their own paths must not be taken for the type's.
  type_name = type_name.substr(0, type_name.find('<'));
  const auto sep = type_name.rfind("::");
  return sep == std::string_view::npos ? type_name : type_name.substr(sep + 2);
}

bool records_nodes(const gui::Context& ctx) {
  return with_log(ctx, [](Log& log) noexcept { return !log.frames.empty(); });
}

std::optional<std::vector<std::string_view>> begin(const gui::Context& ctx, gui::Id widget) {
  return with_log(ctx, [&](Log& log) noexcept -> std::optional<std::vector<std::string_view>> {
    auto [it, added] = log.steps.try_emplace(widget);
    if (added) return std::nullopt;
    return std::exchange(it->second, {});
  });
}

void step(const gui::Context& ctx, gui::Id widget, std::string_view step_name) {
  with_log(ctx, [&](Log& log) noexcept { log.steps[widget].push_back(step_name); });
}

bool open_element(const gui::Context& ctx, std::string_view type_name, gui::Id widget, gui::LayerId layer) {
  return with_log(ctx, [&](Log& log) noexcept {
    if (log.frames.empty()) return false;
    Open& frame = log.frames.back();
    Element element{.widget = widget, .name = short_name(type_name), .level = frame.open.size()};
    frame.open.push_back(frame.elements.size());
    frame.elements.emplace_back(std::move(element), layer);
    return true;
  });
}

void close_element(const gui::Context& ctx, gui::Id widget, const std::array<gui::Rect, 2>& bounds) {
  with_log(ctx, [&](Log& log) noexcept {
    if (log.frames.empty()) return;
    Open& frame = log.frames.back();
    const auto at = find_open(frame, widget);
    if (!at) return;
    open_element_at(frame, *at).bounds = bounds;
    frame.open.resize(*at);
  });
}

void node_facts(const gui::Context& ctx, gui::Id widget, const std::optional<tovrin_behavior::part::PartRef>& part,
                Facts facts) {
  with_log(ctx, [&](Log& log) noexcept {
    if (log.frames.empty()) return;
    Open& frame = log.frames.back();
    auto last = std::find_if(frame.elements.rbegin(), frame.elements.rend(),
                             [&](const auto& e) { return e.first.widget == widget; });
    if (last == frame.elements.rend()) return;
    if (!part) {
      last->first.facts = std::move(facts);
      return;
    }
    std::erase_if(frame.nodes, [&](const NodeRecord& n) {
      return n.element.widget == widget && n.part.key == part->key && (!part->index || n.part.index == part->index);
    });
    Element element{.widget = widget, .name = last->first.name, .facts = std::move(facts)};
    frame.nodes.push_back({std::move(element), last->second, *part});
  });
}

void note_command(const gui::Context& ctx, gui::Id widget, std::shared_ptr<const tovrin_keymap::command::CommandRef> command) {
  with_log(ctx, [&](Log& log) noexcept {
    if (log.frames.empty()) return;
    Open& frame = log.frames.back();
    if (const auto at = find_open(frame, widget)) open_element_at(frame, *at).command = std::move(command);
  });
}

void labelled(const gui::Context& ctx, gui::Id widget, gui::Id label) {
  with_log(ctx, [&](Log& log) noexcept {
    if (!log.frames.empty()) log.frames.back().labelled.emplace_back(widget, label);
  });
}

void canvas_control(const gui::Context& ctx, std::string_view name) {
  with_log(ctx, [&](Log& log) noexcept {
    auto& names = log.canvas_controls;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  });
}

void finding(const gui::Context& ctx, Finding f) {
  with_log(ctx, [&](Log& log) noexcept {
    if (log.frames.empty()) return;
    if (std::find(log.findings.begin(), log.findings.end(), f) == log.findings.end()) log.findings.push_back(std::move(f));
  });
}

}  // namespace tovrin_ui_contract::runtime::inspect
