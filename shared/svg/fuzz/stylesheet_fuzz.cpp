// A style sheet read from a document and applied to its elements; the same bytes as a selector,
// a property value and an inline style.
#include "tovrin_svg/paths.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovrin_svg::paths;
  // Passed by c_str() below, the input ends at its first zero byte; the selector and url functions
  // get all of it.
  const std::string input(reinterpret_cast<const char*>(data), size);

  pugi::xml_document doc;
  pugi::xml_node svg = doc.append_child("svg");
  svg.append_child("style").append_child(pugi::node_pcdata).set_value(input.c_str());
  pugi::xml_node g = svg.append_child("g");
  // Fixed class, id and data-x values give class, id and attribute selectors something to match.
  g.append_attribute("class").set_value("a b");
  g.append_attribute("style").set_value(input.c_str());
  pugi::xml_node rect = g.append_child("rect");
  rect.append_attribute("id").set_value("r");
  rect.append_attribute("data-x").set_value("en-GB");
  g.append_child("circle").append_attribute("fill").set_value(input.c_str());

  std::vector<std::string> warnings;
  const auto rules = parse_stylesheets(svg, MARKER_PROPERTIES, "fuzz", warnings);
  // One entry beyond MAX_WARNINGS is still allowed; more means the cap does not hold.
  if (warnings.size() > MAX_WARNINGS + 1) std::abort();
  std::uint64_t counter = 0;
  if (rules) {
    if (rules->size() > MAX_RULES) std::abort();
    ComputedStyle parent;
    // One counter runs through all four elements, as match steps add up over a document.
    for (pugi::xml_node n : {svg, g, rect, g.last_child()}) parent = computed_style(n, parent, *rules, MARKER_PROPERTIES, counter);
  }
  // Input that is no compound selector gives nothing to match, which is fine.
  if (auto compound = parse_compound(input)) (void)compound->matches(rect);
  (void)url_ids(input);
  (void)mentions_url(input);
  return 0;
}
