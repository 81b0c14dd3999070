/*
 * Writes a tree update as JSON text, with keys in the order they are set so that equal updates
 * give equal text. Nodes form one flat array, and links between them, children included, are
 * written as ids. What a node leaves unset or empty is mostly left out rather than written as
 * null. One id helper serves every reference, so a node reads the same wherever it is mentioned.
 */
#include "gui/access_json.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace gui::access {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view TOGGLED[] = {"false", "true", "mixed"};
constexpr std::string_view LIVE[] = {"off", "polite", "assertive"};
constexpr std::string_view SORT[] = {"ascending", "descending", "other"};
constexpr std::string_view POPUP[] = {"menu", "listbox", "tree", "grid", "dialog"};
constexpr std::string_view DIRECTION[] = {"ltr", "rtl", "ttb", "btt"};
constexpr std::string_view CURRENT[] = {"false", "true", "page", "step", "location", "date", "time"};

// The enumerator's number is the index, unchecked, so each table must keep its enum's order and
// have a word for every enumerator.
template <class E, std::size_t N>
std::string_view word(const std::string_view (&names)[N], E e) {
  return names[static_cast<std::size_t>(e)];
}

}  // namespace

std::string to_json(const TreeUpdate& update, const NodeNamer& name, int indent) {
  auto id = [&](NodeId n) -> Json {
    // Both the namer and its answer may be absent; either way the id falls back to its number.
    if (name) {
      if (auto s = name(n)) return *s;
    }
    // The width of 18 counts the 0x, leaving 16 digits: 42 becomes 0x000000000000002a.
    return fmt::format("{:#018x}", n.value);
  };
  auto ids = [&](const std::vector<NodeId>& list) {
    Json a = Json::array();
    for (NodeId n : list) a.push_back(id(n));
    return a;
  };

  Json nodes = Json::array();
  for (const auto& [nid, n] : update.nodes) {
    Json j;
    j["id"] = id(nid);
    j["role"] = role_name(n.role);
    auto opt = [&](const char* key, const auto& v) {
      // Tests whether a value is present, not whether it is true: `selected` set to false is
      // written as false, while an unset one gets no key.
      if (v) j[key] = *v;
    };
    opt("label", n.label);
    opt("value", n.value);
    opt("description", n.description);
    opt("placeholder", n.placeholder);
    opt("url", n.url);
    opt("keyboard_shortcut", n.keyboard_shortcut);
    opt("access_key", n.access_key);
    // Two corners, not a corner and a size: left, top, right, bottom.
    if (n.bounds) j["bounds"] = {n.bounds->min.x, n.bounds->min.y, n.bounds->max.x, n.bounds->max.y};
    opt("numeric_value", n.numeric_value);
    opt("min_numeric_value", n.min_numeric_value);
    opt("max_numeric_value", n.max_numeric_value);
    opt("numeric_value_step", n.numeric_value_step);
    // Padded to eight digits so that leading zeros stay: 0xff becomes #000000ff.
    if (n.color_value) j["color_value"] = fmt::format("#{:08x}", *n.color_value);
    opt("position_in_set", n.position_in_set);
    opt("size_of_set", n.size_of_set);
    opt("level", n.level);
    opt("row_index", n.row_index);
    opt("row_count", n.row_count);
    opt("column_index", n.column_index);
    opt("column_count", n.column_count);
    if (!n.labelled_by.empty()) j["labelled_by"] = ids(n.labelled_by);
    if (!n.described_by.empty()) j["described_by"] = ids(n.described_by);
    if (!n.controls.empty()) j["controls"] = ids(n.controls);
    if (!n.flow_to.empty()) j["flow_to"] = ids(n.flow_to);
    if (n.sort_direction) j["sort"] = word(SORT, *n.sort_direction);
    if (n.has_popup) j["has_popup"] = word(POPUP, *n.has_popup);
    opt("expanded", n.expanded);
    if (n.current) j["current"] = word(CURRENT, *n.current);
    if (n.live) j["live"] = word(LIVE, *n.live);
    if (n.toggled) j["toggled"] = word(TOGGLED, *n.toggled);
    opt("selected", n.selected);
    if (n.text_direction) j["text_direction"] = word(DIRECTION, *n.text_direction);
    Json flags = Json::array();
    // The first entry spells out the pair type, which lets the others be bare braces. Only flags
    // that are on are listed, in this order.
    for (auto [on, flag] : {std::pair{n.hidden, "hidden"},
                            {n.offscreen, "offscreen"},
                            {n.inert, "inert"},
                            {n.busy, "busy"},
                            {n.disabled, "disabled"},
                            {n.read_only, "read_only"},
                            {n.required, "required"},
                            {n.invalid, "invalid"},
                            {n.modal, "modal"},
                            {n.live_atomic, "live_atomic"}}) {
      if (on) flags.push_back(flag);
    }
    if (!flags.empty()) j["flags"] = flags;
    if (!n.actions.empty()) {
      Json a = Json::array();
      for (Action act : n.actions) a.push_back(action_name(act));
      j["actions"] = a;
    }
    if (!n.custom_actions.empty()) {
      Json a = Json::array();
      // Each custom action becomes a two-element array, such as [3, "Rename"], not an object.
      for (const auto& c : n.custom_actions) a.push_back({c.id, c.description});
      j["custom_actions"] = a;
    }
    if (!n.character_lengths.empty()) j["character_lengths"] = n.character_lengths;
    if (!n.character_positions.empty()) j["character_positions"] = n.character_positions;
    if (!n.character_widths.empty()) j["character_widths"] = n.character_widths;
    if (!n.word_starts.empty()) j["word_starts"] = n.word_starts;
    if (n.text_selection) {
      const auto& s = *n.text_selection;
      // The outer braces make an object, since each entry starts with a string key; the inner ones
      // make arrays of node id and character index. The two ends may name different nodes.
      j["text_selection"] = {{"anchor", {id(s.anchor.node), s.anchor.character_index}},
                             {"focus", {id(s.focus.node), s.focus.character_index}}};
    }
    if (!n.children.empty()) j["children"] = ids(n.children);
    nodes.push_back(std::move(j));
  }

  Json out;
  // An update without tree data has no root key, while focus and nodes are always written.
  if (update.tree) out["root"] = id(update.tree->root);
  out["focus"] = id(update.focus);
  out["nodes"] = std::move(nodes);
  // A negative indent gives a single line. Strings must be valid UTF-8, or dump throws.
  return out.dump(indent);
}

}  // namespace gui::access
