/*
 * Parses SVG text into a pugixml document and refuses it when its size, node count, path segments,
 * style sheets or nesting pass the given limits. A preflight parses first, then counts segments,
 * reads the style rules and last measures the height. The height treats children, href targets and
 * url() targets as one graph, so depth reached through references counts as well as depth in the
 * markup. A document that passes is handed on together with its limits and rules. The walks here
 * keep a position or their own stack instead of recursing, so deep markup doesn't use up the call
 * stack.
 */
#include "tovrin_svg/preflight.hpp"

#include "guard.hpp"
#include "tovrin_svg/paths.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>
#include <vector>

namespace tovrin_svg::preflight {

namespace {

// Every node the reader made, the document node excluded; stops counting past the limit.
std::uint64_t count_nodes(const pugi::xml_node root, std::uint64_t stop) {
  // The result is at most stop + 1: with a stop of 3, a document of 10 nodes gives 4, which is
  // enough for the caller to see that the limit is passed.
  std::uint64_t n = 0;
  pugi::xml_node node = root.first_child();
  while (node && n <= stop) {
    ++n;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != root) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return n;
}

}  // namespace

// The byte limit and the guard run on the raw text, before pugixml builds any nodes from it.
// load_buffer parses a private copy, so the returned document doesn't depend on text staying
// alive.
std::expected<Document, tree::Error> parse_text_with_depth(std::string_view text, const tree::ParseLimits& limits) {
  if (text.size() > limits.max_bytes) return std::unexpected(tree::Error{svgz::Error{svgz::TooLarge{limits.max_bytes}}});
  if (auto checked = guard::check(text, limits); !checked) return std::unexpected(checked.error());

  auto doc = std::make_unique<pugi::xml_document>();
  // The text is UTF-8 already; a declaration naming another encoding must not make the reader
  // decode it a second time.
  const pugi::xml_parse_result r =
      doc->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata,
                       pugi::encoding_utf8);
  if (!r) return std::unexpected(tree::Error{tree::Xml{fmt::format("{} at offset {}", r.description(), r.offset)}});
  // Because of parse_ws_pcdata, text nodes made only of white space exist in the tree and count
  // here too.
  if (count_nodes(*doc, limits.xml_nodes) > limits.xml_nodes)
    return std::unexpected(
        tree::Error{tree::Xml{fmt::format("the document has more than {} XML nodes", limits.xml_nodes)}});
  // parse_doctype keeps the declaration as a child of the document; without that flag this loop
  // would find nothing to refuse.
  for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_doctype && !limits.allow_dtd)
      return std::unexpected(tree::Error{tree::Xml{"document type declarations are not accepted"}});
  if (!doc->document_element()) return std::unexpected(tree::Error{tree::Xml{"the document has no root element"}});
  return doc;
}

}  // namespace tovrin_svg::preflight

namespace tovrin_svg::tree {

namespace {

constexpr std::span<const std::string_view> MARKERS{paths::MARKER_PROPERTIES};
constexpr std::span<const std::string_view> GUARD_PROPERTIES{paths::GUARD_PROPERTIES};
// Ceiling for the one counter that height_with passes to every computed_style call, so it bounds a
// whole document and not a single element.
constexpr std::uint64_t STYLE_WORK_LIMIT = 5'000'001;

// Separates the properties whose url() targets add to an element's height from the rest, whose
// targets only compete with its children for the maximum.
bool is_paint(std::string_view property) {
  return property == "fill" || property == "stroke" || property == "marker" || property == "marker-start" ||
         property == "marker-mid" || property == "marker-end";
}

std::string_view trim(std::string_view s) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

struct Link {
  pugi::xml_node target;
  bool paint = false;
};

// A stack entry of the walk in height_with. An element is entered with exit false and leaves
// behind an entry with exit true, which carries the links already found until the heights of their
// targets are known.
struct Step {
  pugi::xml_node element;
  bool exit = false;
  std::vector<Link> links;
};

// Calls f on each element under root in document order, parents before children, and on root
// itself if it is an element. The walk goes on from the node f was given, so f must not remove or
// move it.
template <typename F>
void each_element(pugi::xml_node root, F&& f) {
  pugi::xml_node node = root;
  while (node) {
    if (node.type() == pugi::node_element) f(node);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != root) node = node.parent();
    if (!node || node == root) break;
    node = node.next_sibling();
  }
}

// Returns the reason to refuse the style sheets, or nothing. Apart from the selector limit, a
// problem matters only when some sheet mentions a url, since that is how a style rule can link one
// element to another.
std::optional<std::string> gate(const pugi::xml_document& document,
                                const std::expected<std::vector<paths::CssRule>, std::string>& rules,
                                const std::vector<std::string>& warnings) {
  // Reads rules.error(), so it may be called only after rules was found to hold no value.
  const auto error_text = [&] {
    std::string_view text = rules.error();
    if (text.starts_with(": ")) text.remove_prefix(2);
    return std::string(text);
  };
  // The renderer would test such a selector against every element it styles, whatever we skip.
  if (!rules && rules.error().ends_with(paths::TOO_MANY_SIMPLE_SELECTORS)) return error_text();
  bool url = false;
  std::optional<std::string> medium;
  each_element(document, [&](pugi::xml_node e) {
    if (paths::local_name(e.name()) != "style") return;
    const pugi::xml_node first = e.first_child();
    if (!url && first && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
      if (const auto sheet = paths::sheet_text(e); sheet && paths::mentions_url(*sheet)) url = true;
    }
    if (!medium) {
      if (const pugi::xml_attribute m = paths::first_attribute(e, "media")) {
        const std::string_view v = trim(m.value());
        // The comparison is exact, so "print" and also "screen, print" set medium. It isn't tied
        // to the sheet with the url: a print sheet without one still counts when another sheet has
        // one.
        if (!v.empty() && v != "screen" && v != "all") medium = std::string(v);
      }
    }
  });
  if (!url) return std::nullopt;
  if (!rules) return error_text();
  if (!warnings.empty()) return warnings.front();
  if (medium) return "a style sheet for another medium names elements";
  return std::nullopt;
}

// The document's style sheets, read once; a sheet that does not read leaves no rules unless the gate
// refuses the document for it.
std::expected<std::vector<paths::CssRule>, Error> checked_rules(const pugi::xml_document& document) {
  const pugi::xml_node root = document.document_element();
  if (!root) return std::vector<paths::CssRule>{};
  std::vector<std::string> warnings;
  auto rules = paths::parse_stylesheets(root, GUARD_PROPERTIES, "", warnings);
  if (auto refusal = gate(document, rules, warnings)) return std::unexpected(Error{StyleSheet{std::move(*refusal)}});
  // The gate let a failed read pass because it found no url in the sheets, so going on without
  // rules drops no link.
  if (!rules) return std::vector<paths::CssRule>{};
  return std::move(*rules);
}

std::expected<Height, Error> height_with(const pugi::xml_document& document, std::uint64_t limit,
                                         const std::vector<paths::CssRule>& sheet) {
  // The keys are views into the document's own attribute values, so the document must stay
  // unchanged during the walk. With a duplicate id, try_emplace keeps the first element in
  // document order.
  std::unordered_map<std::string_view, pugi::xml_node> ids;
  each_element(document, [&](pugi::xml_node e) {
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      if (paths::local_name(a.name()) == "id") ids.try_emplace(a.value(), e);
  });
  const pugi::xml_node root = document.document_element();
  if (!root) return Height{};

  const auto find = [&](std::string_view id) -> pugi::xml_node {
    const auto it = ids.find(id);
    return it == ids.end() ? pugi::xml_node() : it->second;
  };

  std::uint64_t counter = 0;
  // Holds 0 from the moment an element is entered until its height is known. A reference back to
  // an element still in progress therefore reads 0, and a cycle ends instead of looping.
  std::unordered_map<pugi::xml_node_struct*, std::uint32_t> memo;
  const auto memo_of = [&](pugi::xml_node n) -> std::uint32_t {
    const auto it = memo.find(n.internal_object());
    return it == memo.end() ? 0 : it->second;
  };
  std::vector<Step> stack;
  stack.push_back({root});
  while (!stack.empty()) {
    Step step = std::move(stack.back());
    stack.pop_back();
    if (!step.exit) {
      // An element can be pushed as a child and again by each reference to it; only the first
      // entry is expanded.
      if (!memo.try_emplace(step.element.internal_object(), 0).second) continue;
      std::vector<Link> links;
      for (pugi::xml_attribute a = step.element.first_attribute(); a; a = a.next_attribute()) {
        if (paths::local_name(a.name()) != "href") continue;
        const std::string_view v = trim(a.value());
        if (v.starts_with('#'))
          if (const pugi::xml_node t = find(v.substr(1))) links.push_back({t, false});
      }
      const paths::ComputedStyle style = paths::computed_style(step.element, {}, sheet, MARKERS, counter);
      for (const auto& [property, value] : style) {
        if (!paths::mentions_url(value)) continue;
        for (const std::string& id : paths::url_ids(value))
          if (const pugi::xml_node t = find(id)) links.push_back({t, is_paint(property)});
      }
      if (counter >= STYLE_WORK_LIMIT)
        return std::unexpected(Error{StyleSheet{"the style sheet is too large for this many elements"}});
      // The targets are copied out because links is moved into the exit entry, which has to be
      // pushed first.
      std::vector<pugi::xml_node> targets;
      targets.reserve(links.size());
      for (const Link& l : links) targets.push_back(l.target);
      const pugi::xml_node element = step.element;
      // Pushed below the children and targets, so it is popped only after they have been dealt
      // with.
      stack.push_back({element, true, std::move(links)});
      for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) stack.push_back({c});
      for (const pugi::xml_node t : targets) stack.push_back({t});
      continue;
    }
    std::uint32_t c = 0, s = 0, p = 0;
    for (pugi::xml_node ch = step.element.first_child(); ch; ch = ch.next_sibling())
      if (ch.type() == pugi::node_element) c = std::max(c, memo_of(ch));
    for (const Link& l : step.links) (l.paint ? p : s) = std::max(l.paint ? p : s, memo_of(l.target));
    // With a tallest child of 2, an href target of 4 and a fill target of 3, this gives max(2, 4)
    // + 3 + 1 = 8. The sum is made in 64 bits so that it can't wrap before the limit is tested.
    const std::uint64_t h = std::uint64_t{std::max(c, s)} + p + 1;
    // Passing the limit is a result and not an Error; the caller turns it into one.
    if (h > limit) return Height{false, 0};
    memo[step.element.internal_object()] = static_cast<std::uint32_t>(h);
  }
  return Height{true, memo_of(root)};
}

}  // namespace

std::expected<Height, Error> height(const pugi::xml_document& document, std::uint64_t limit) {
  auto rules = checked_rules(document);
  if (!rules) return std::unexpected(rules.error());
  return height_with(document, limit, *rules);
}

std::expected<Preflight, Error> preflight(std::string_view text, const ParseLimits& limits) {
  auto doc = preflight::parse_text_with_depth(text, limits);
  if (!doc) return std::unexpected(doc.error());
  // Cheap to count, and the renderer's cost grows faster than the count: refused before any work.
  std::uint64_t total = 0;
  bool over = false;
  each_element(**doc, [&](pugi::xml_node e) {
    const std::uint64_t n = segments(e);
    // The sum saturates, so huge counts can't wrap back under the limit. With 100 segments allowed
    // for a path and 250 for the document, three paths of 90 are refused for their total of 270.
    total = total > UINT64_MAX - n ? UINT64_MAX : total + n;
    over = over || n > limits.path_segments || total > limits.document_segments;
  });
  if (over) return std::unexpected(Error{TooManySegments{limits.path_segments}});
  auto rules = checked_rules(**doc);
  if (!rules) return std::unexpected(rules.error());
  const auto h = height_with(**doc, limits.tree_depth, *rules);
  if (!h) return std::unexpected(h.error());
  if (!h->within) return std::unexpected(Error{TooDeep{limits.tree_depth}});
  return Preflight(std::move(*doc), limits, std::move(*rules));
}

}  // namespace tovrin_svg::tree
