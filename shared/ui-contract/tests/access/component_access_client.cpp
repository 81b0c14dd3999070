// An assistive client on libatspi for framework components: it reads the button's role, name and
// actions, and the password field's text.

#include <atspi/atspi.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace component_access_client {
namespace {

std::ofstream out;

std::string take(gchar* s) {
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

std::string name_of(AtspiAccessible* a) { return take(atspi_accessible_get_name(a, nullptr)); }
std::string role_of(AtspiAccessible* a) { return take(atspi_accessible_get_role_name(a, nullptr)); }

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

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  if (atspi_init() < 0) return fail("atspi_init");
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* apply = nullptr;
  AtspiAccessible* token = nullptr;
  // The tree settles over the first frames: wait until both components are on the bus.
  for (int tries = 0; tries < 150 && (apply == nullptr || token == nullptr); ++tries) {
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (c == nullptr) continue;
      if (name_of(c) == "Palevo Component Screen") {
        atspi_accessible_clear_cache(c);
        if (apply == nullptr) apply = find(c, "Apply");
        if (token == nullptr) token = find(c, "Token");
      }
      g_object_unref(c);
    }
    if (apply == nullptr || token == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  g_object_unref(desktop);
  if (apply == nullptr || token == nullptr) return fail("the components are not on the bus");

  out << "button\t" << role_of(apply) << "\t" << name_of(apply) << "\n";
  out << "field\t" << role_of(token) << "\t" << name_of(token) << "\n";
  if (AtspiText* t = atspi_accessible_get_text_iface(token)) {
    out << "password\t" << take(atspi_text_get_text(t, 0, -1, nullptr)) << "\n";
    g_object_unref(t);
  }
  AtspiAction* action = atspi_accessible_get_action_iface(apply);
  if (action == nullptr) return fail("the button has no actions");
  gint click = -1;
  for (gint i = 0; i < 4; ++i) {
    const std::string name = take(atspi_action_get_action_name(action, i, nullptr));
    if (name.empty()) break;
    out << "action\t" << name << "\n";
    if (name == "click") click = i;
  }
  if (click < 0) return fail("no click action");
  g_object_unref(action);
  g_object_unref(apply);
  g_object_unref(token);
  return 0;
}

}  // namespace
}  // namespace component_access_client

// libatspi keeps a string of a name-change signal it dispatches while a walk asks for names; the
// leak is the peer library's (its stack often ends in glib), and the application's own leaks are
// still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libatspi.so\nleak:libglib-2.0.so\n"; }

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return component_access_client::run(argv[1]);
}
