// Reads the window's announcements bell as a screen reader does: it starts the page harness on a
// chrome scenario with its accessibility bridge, finds the bell through libatspi, reads its name
// and live attribute, opens the panel with a real click, reads where focus went and whether the
// bell says it is expanded, closes the panel with Escape and reads the focus again. One fact per
// line goes to the output file.
//
//   palevo_launcher_chrome_reader HARNESS SCENARIO OUT

#include <atspi/atspi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::ofstream out;

std::string reader_take(gchar* s) {
  std::string r = s != nullptr ? s : "";
  g_free(s);
  return r;
}

std::string reader_name(AtspiAccessible* a) { return reader_take(atspi_accessible_get_name(a, nullptr)); }

// The first node, depth first, that `match` accepts; a new reference.
AtspiAccessible* reader_find(AtspiAccessible* a, const std::function<bool(AtspiAccessible*)>& match) {
  if (match(a)) return ATSPI_ACCESSIBLE(g_object_ref(a));
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    AtspiAccessible* hit = reader_find(c, match);
    g_object_unref(c);
    if (hit != nullptr) return hit;
  }
  return nullptr;
}

bool reader_has_state(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  if (set == nullptr) return false;
  const bool has = atspi_state_set_contains(set, state);
  g_object_unref(set);
  return has;
}

std::string reader_attribute(AtspiAccessible* a, const char* key) {
  GHashTable* attributes = atspi_accessible_get_attributes(a, nullptr);
  if (attributes == nullptr) return {};
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
  std::string text = value != nullptr ? value : "";
  g_hash_table_unref(attributes);
  return text;
}

// Asks again every 100 ms for up to 10 seconds, with the cache dropped each time.
AtspiAccessible* reader_wait(AtspiAccessible* app, const std::function<bool(AtspiAccessible*)>& match) {
  for (int tries = 0; tries < 100; ++tries) {
    atspi_accessible_clear_cache(app);
    if (AtspiAccessible* hit = reader_find(app, match)) return hit;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return nullptr;
}

std::string reader_run(const std::vector<std::string>& argv) {
  std::string cmd;
  for (const auto& a : argv) cmd += "'" + a + "' ";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) text += buf;
    pclose(p);
  }
  return text;
}

int reader_fail(const std::string& why) {
  out << "error\t" << why << std::endl;
  return 1;
}

}  // namespace

// libatspi and GLib keep their caches and type data for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libatspi.so\nleak:libgobject-2.0.so\nleak:libdbus-1.so\n";
}

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  out.open(argv[3], std::ios::app);
  pid_t harness = 0;
  char atspi_flag[] = "--atspi";
  char* args[] = {argv[1], argv[2], atspi_flag, nullptr};
  if (posix_spawn(&harness, argv[1], nullptr, nullptr, args, environ) != 0) return reader_fail("cannot start the harness");
  auto finish = [&](int code) {
    kill(harness, SIGTERM);
    int status = 0;
    waitpid(harness, &status, 0);
    return code;
  };

  if (atspi_init() < 0) return finish(reader_fail("atspi_init"));
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* app = nullptr;
  for (int tries = 0; tries < 200 && app == nullptr; ++tries) {
    const gint n = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < n && app == nullptr; ++i) {
      AtspiAccessible* c = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (c != nullptr && reader_name(c) == "Palevo apps page") {
        app = c;
      } else if (c != nullptr) {
        g_object_unref(c);
      }
    }
    if (app == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (app == nullptr) return finish(reader_fail("the harness is not on the bus"));

  std::string window;
  for (int tries = 0; tries < 100 && window.empty(); ++tries) {
    window = reader_run({"xdotool", "search", "--name", "^Palevo apps page$"});
    if (const auto nl = window.find('\n'); nl != std::string::npos) window.resize(nl);
    if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (window.empty()) return finish(reader_fail("no window"));

  const auto named = [](std::string name) {
    return [name = std::move(name)](AtspiAccessible* a) { return reader_name(a) == name; };
  };
  AtspiAccessible* bell = reader_wait(app, named("Announcements, 3 unread"));
  if (bell == nullptr) return finish(reader_fail("no bell with 3 unread"));
  out << "bell\t" << reader_name(bell) << "\tlive: " << reader_attribute(bell, "live") << std::endl;
  int x = 0;
  int y = 0;
  if (AtspiComponent* c = atspi_accessible_get_component_iface(bell)) {
    if (AtspiRect* r = atspi_component_get_extents(c, ATSPI_COORD_TYPE_WINDOW, nullptr)) {
      x = r->x + r->width / 2;
      y = r->y + r->height / 2;
      g_free(r);
    }
    g_object_unref(c);
  }
  g_object_unref(bell);
  reader_run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});

  const auto focused = [](AtspiAccessible* a) { return reader_has_state(a, ATSPI_STATE_FOCUSED); };
  if (AtspiAccessible* f = reader_wait(app, [&](AtspiAccessible* a) { return focused(a) && reader_name(a) == "Learn more"; })) {
    out << "focus\t" << reader_name(f) << std::endl;
    g_object_unref(f);
  }
  if (AtspiAccessible* open = reader_wait(app, [&](AtspiAccessible* a) {
        return reader_name(a) == "Announcements" && reader_has_state(a, ATSPI_STATE_EXPANDED);
      })) {
    out << "opened\t" << reader_name(open) << "\tlive: " << reader_attribute(open, "live") << std::endl;
    g_object_unref(open);
  }

  reader_run({"xdotool", "key", "--window", window, "Escape"});
  if (AtspiAccessible* back = reader_wait(app, [&](AtspiAccessible* a) {
        return reader_name(a) == "Announcements" && focused(a) && !reader_has_state(a, ATSPI_STATE_EXPANDED);
      })) {
    out << "closed\t" << reader_name(back) << "\tfocused" << std::endl;
    g_object_unref(back);
  }
  g_object_unref(app);
  return finish(0);
}
