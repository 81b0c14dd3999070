// An assistive client on libatspi for the labelled framework field: it finds the entry and writes
// its role, name and text.

#include <atspi/atspi.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace labelled_field_access_client {
namespace {

std::ofstream out;

std::string take(gchar* s) {
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

std::string name_of(AtspiAccessible* a) { return take(atspi_accessible_get_name(a, nullptr)); }
std::string role_of(AtspiAccessible* a) { return take(atspi_accessible_get_role_name(a, nullptr)); }

// The first entry below `a` that carries a name and a text; a new reference.
AtspiAccessible* named_entry(AtspiAccessible* a) {
  if (role_of(a) == "entry" && !name_of(a).empty()) {
    if (AtspiText* t = atspi_accessible_get_text_iface(a)) {
      const bool has_text = !take(atspi_text_get_text(t, 0, -1, nullptr)).empty();
      g_object_unref(t);
      if (has_text) return ATSPI_ACCESSIBLE(g_object_ref(a));
    }
  }
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    AtspiAccessible* hit = named_entry(c);
    g_object_unref(c);
    if (hit != nullptr) return hit;
  }
  return nullptr;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  if (atspi_init() < 0) {
    out << "error\tatspi_init\n";
    return 1;
  }
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* entry = nullptr;
  // The tree settles over the first frames: wait until the entry carries its name and text.
  for (int tries = 0; tries < 150 && entry == nullptr; ++tries) {
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n && entry == nullptr; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (c == nullptr) continue;
      if (name_of(c) == "Palevo Labelled Field") {
        atspi_accessible_clear_cache(c);
        entry = named_entry(c);
      }
      g_object_unref(c);
    }
    if (entry == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  g_object_unref(desktop);
  if (entry == nullptr) {
    out << "error\tno named entry with a text on the bus\n";
    return 1;
  }
  out << "entry\t" << role_of(entry) << "\t" << name_of(entry) << "\n";
  if (AtspiText* t = atspi_accessible_get_text_iface(entry)) {
    out << "text\t" << take(atspi_text_get_text(t, 0, -1, nullptr)) << "\n";
    out << "characters\t" << atspi_text_get_character_count(t, nullptr) << "\n";
    g_object_unref(t);
  }
  g_object_unref(entry);
  return 0;
}

}  // namespace
}  // namespace labelled_field_access_client

// libatspi keeps a string of a name-change signal it dispatches while a walk asks for names; the
// leak is the peer library's (its stack often ends in glib), and the application's own leaks are
// still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libatspi.so\nleak:libglib-2.0.so\n"; }

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return labelled_field_access_client::run(argv[1]);
}
