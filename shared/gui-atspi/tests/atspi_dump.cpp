// An assistive client on libatspi that writes an application's tree as a screen reader would read
// it: one line per node, "depth TAB role TAB name TAB description". It waits until the application
// is on the bus and, when asked, until a node with a given name shows.
//   gui_atspi_dump APPLICATION OUTPUT [NAME]

#include <atspi/atspi.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string dump_take(gchar* s) {
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

std::string dump_name(AtspiAccessible* a) { return dump_take(atspi_accessible_get_name(a, nullptr)); }

void dump_tree(std::ostream& out, AtspiAccessible* a, int depth) {
  out << depth << "\t" << dump_take(atspi_accessible_get_role_name(a, nullptr)) << "\t" << dump_name(a) << "\t"
      << dump_take(atspi_accessible_get_description(a, nullptr)) << "\n";
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    dump_tree(out, c, depth + 1);
    g_object_unref(c);
  }
}

bool dump_has(AtspiAccessible* a, const std::string& name) {
  if (dump_name(a) == name) return true;
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    const bool hit = dump_has(c, name);
    g_object_unref(c);
    if (hit) return true;
  }
  return false;
}

AtspiAccessible* dump_find_app(const std::string& name) {
  AtspiAccessible* desktop = atspi_get_desktop(0);
  for (int tries = 0; tries < 300; ++tries) {
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (c == nullptr) continue;
      if (dump_name(c) == name) {
        g_object_unref(desktop);
        return c;
      }
      g_object_unref(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  g_object_unref(desktop);
  return nullptr;
}

}  // namespace

// The client stands in for a screen reader: what the accessibility libraries keep until exit is theirs.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libatspi.so\nleak:libgobject-2.0.so\nleak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  std::ofstream out(argv[2]);
  if (atspi_init() < 0) {
    out << "error\tatspi_init\n";
    return 1;
  }
  AtspiAccessible* app = dump_find_app(argv[1]);
  if (app == nullptr) {
    out << "error\tthe application is not on the bus\n";
    return 1;
  }
  if (argc == 4) {
    bool shown = false;
    for (int tries = 0; tries < 300 && !shown; ++tries) {
      atspi_accessible_clear_cache(app);
      shown = dump_has(app, argv[3]);
      if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!shown) out << "error\tno node named " << argv[3] << "\n";
  }
  atspi_accessible_clear_cache(app);
  dump_tree(out, app, 0);
  g_object_unref(app);
  return 0;
}
