// An assistive client on libatspi for the labelled field: it finds the text entry and writes its
// name and description.

#include <atspi/atspi.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace label_access_client {
namespace {

std::ofstream out;

std::string take(gchar* s) {
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

std::string name_of(AtspiAccessible* a) { return take(atspi_accessible_get_name(a, nullptr)); }
std::string role_of(AtspiAccessible* a) { return take(atspi_accessible_get_role_name(a, nullptr)); }

// Writes every entry below `a` with its name and description.
int entries(AtspiAccessible* a) {
  int found = 0;
  if (role_of(a) == "entry") {
    out << "entry\t" << name_of(a) << "\t" << take(atspi_accessible_get_description(a, nullptr)) << "\n";
    ++found;
  }
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    found += entries(c);
    g_object_unref(c);
  }
  return found;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  if (atspi_init() < 0) {
    out << "error\tatspi_init\n";
    return 1;
  }
  AtspiAccessible* desktop = atspi_get_desktop(0);
  for (int tries = 0; tries < 150; ++tries) {
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (c == nullptr) continue;
      const bool ours = name_of(c) == "Palevo Label Screen";
      // The tree settles over the first frames: wait until the entry carries its name.
      if (ours && entries(c) > 0) {
        atspi_accessible_clear_cache(c);
        g_object_unref(c);
        g_object_unref(desktop);
        return 0;
      }
      g_object_unref(c);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  out << "error\tno entry on the bus\n";
  g_object_unref(desktop);
  return 1;
}

}  // namespace
}  // namespace label_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return label_access_client::run(argv[1]);
}
