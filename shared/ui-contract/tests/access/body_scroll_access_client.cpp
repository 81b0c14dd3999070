// An assistive client on libatspi for a scrolled body: it asks a row out of view to scroll into
// view, reads where the row and the body are and so the offset the body moved to, then invokes the
// body's "scroll-down" action and reads the offset again.

#include <atspi/atspi.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace body_scroll_access_client {
namespace {

constexpr int ROW = 20;     // points, one pixel per point
constexpr int TARGET = 40;  // the row scrolled into view

std::ofstream out;

std::string take(gchar* s) {
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

std::string name_of(AtspiAccessible* a) { return take(atspi_accessible_get_name(a, nullptr)); }

AtspiAccessible* find(AtspiAccessible* a, const std::string& name) {
  if (name_of(a) == name) return ATSPI_ACCESSIBLE(g_object_ref(a));
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    AtspiAccessible* hit = find(c, name);
    g_object_unref(c);
    if (hit != nullptr) return hit;
  }
  return nullptr;
}

int fail(const char* why) {
  out << "error\t" << why << "\n";
  return 1;
}

// The top of the accessible in window coordinates; none without a component.
std::optional<int> top_of(AtspiAccessible* a) {
  AtspiComponent* c = atspi_accessible_get_component_iface(a);
  if (c == nullptr) return std::nullopt;
  AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr);
  g_object_unref(c);
  if (r == nullptr) return std::nullopt;
  const int y = r->y;
  g_free(r);
  return y;
}

// The body's offset as the row's place shows it: how far its top moved above where it lies at 0.
std::optional<int> offset_of(AtspiAccessible* row, AtspiAccessible* body) {
  const auto r = top_of(row);
  const auto b = top_of(body);
  if (!r || !b) return std::nullopt;
  return TARGET * ROW - (*r - *b);
}

// Waits, clearing the cache, until `done` holds of the offset (three seconds at most).
std::optional<int> wait_offset(AtspiAccessible* app, AtspiAccessible* row, AtspiAccessible* body,
                               const std::function<bool(int)>& done) {
  std::optional<int> last;
  for (int tries = 0; tries < 150; ++tries) {
    atspi_accessible_clear_cache(app);
    last = offset_of(row, body);
    if (last && done(*last)) return last;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return last;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  if (atspi_init() < 0) return fail("atspi_init");
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* app = nullptr;
  AtspiAccessible* body = nullptr;
  AtspiAccessible* row = nullptr;
  const std::string row_name = "Row " + std::to_string(TARGET);
  for (int tries = 0; tries < 150 && (body == nullptr || row == nullptr); ++tries) {
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n && app == nullptr; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (c != nullptr && name_of(c) == "Palevo Scroll Screen") app = ATSPI_ACCESSIBLE(g_object_ref(c));
      if (c != nullptr) g_object_unref(c);
    }
    if (app != nullptr) {
      atspi_accessible_clear_cache(app);
      if (body == nullptr) body = find(app, "Rows");
      if (row == nullptr) row = find(app, row_name);
    }
    if (body == nullptr || row == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  g_object_unref(desktop);
  if (body == nullptr || row == nullptr) return fail("the body and its rows are not on the bus");

  const auto start = offset_of(row, body);
  if (!start) return fail("the row has no place");
  out << "start\t" << *start << "\n";

  AtspiComponent* component = atspi_accessible_get_component_iface(row);
  if (component == nullptr) return fail("the row is no component");
  const gboolean asked = atspi_component_scroll_to(component, ATSPI_SCROLL_ANYWHERE, nullptr);
  g_object_unref(component);
  if (!asked) return fail("scroll_to was refused");
  const auto revealed = wait_offset(app, row, body, [&](int y) { return y != *start; });
  out << "revealed\t" << revealed.value_or(-1) << "\n";

  AtspiAction* action = atspi_accessible_get_action_iface(body);
  if (action == nullptr) return fail("the body has no actions");
  gint down = -1;
  const gint count = atspi_action_get_n_actions(action, nullptr);
  for (gint i = 0; i < count; ++i) {
    if (take(atspi_action_get_action_name(action, i, nullptr)) == "scroll-down") down = i;
  }
  if (down < 0) return fail("no scroll-down action");
  if (!atspi_action_do_action(action, down, nullptr)) return fail("scroll-down was refused");
  g_object_unref(action);
  const int before = revealed.value_or(0);
  const auto paged = wait_offset(app, row, body, [&](int y) { return y != before; });
  out << "paged\t" << paged.value_or(-1) << "\n";

  g_object_unref(row);
  g_object_unref(body);
  g_object_unref(app);
  return 0;
}

}  // namespace
}  // namespace body_scroll_access_client

// libatspi keeps a string of a name-change signal it dispatches while a walk asks for names; the
// leak is the peer library's (its stack often ends in glib), and the application's own leaks are
// still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libatspi.so\nleak:libglib-2.0.so\n"; }

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return body_scroll_access_client::run(argv[1]);
}
