#pragma once
// What the widgets' assistive clients share on top of the test client: the output they write,
// failures as lines of it, waiting for a line the app writes, and reading a node's states,
// attributes and extents.

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace widget_client {

namespace ac = tovrin_test_support::atspi_client;

// The client's output, unbuffered: the app appends to the same file.
inline std::ofstream& out() {
  static std::ofstream o;
  return o;
}
inline void open_output(const char* path) {
  out().rdbuf()->pubsetbuf(nullptr, 0);
  out().open(path, std::ios::app);
}

inline int fail(const std::string& why) {
  out() << "error\t" << why << "\n";
  return 1;
}

// Whether the app wrote this line into the shared output in time.
inline bool noted(const char* path, const std::string& line) {
  return ac::serve_until([&] {
    std::ifstream seen(path);
    for (std::string l; std::getline(seen, l);) {
      if (l == line) return true;
    }
    return false;
  });
}

inline bool has_state(AtspiAccessible* a, AtspiStateType s) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool in = set != nullptr && atspi_state_set_contains(set, s);
  if (set != nullptr) g_object_unref(set);
  return in;
}

// The node's attribute, empty when it has none.
inline std::string attribute(AtspiAccessible* a, const char* key) {
  GHashTable* attrs = atspi_accessible_get_attributes(a, nullptr);
  if (attrs == nullptr) return {};
  const auto* v = static_cast<const char*>(g_hash_table_lookup(attrs, key));
  std::string s = v != nullptr ? v : "";
  g_hash_table_unref(attrs);
  return s;
}

// The node's rectangle in window coordinates; none without a component.
inline std::optional<AtspiRect> extents(AtspiAccessible* a) {
  AtspiComponent* c = atspi_accessible_get_component_iface(a);
  if (c == nullptr) return std::nullopt;
  AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr);
  g_object_unref(c);
  if (r == nullptr) return std::nullopt;
  const AtspiRect got = *r;
  g_free(r);
  return got;
}

}  // namespace widget_client
