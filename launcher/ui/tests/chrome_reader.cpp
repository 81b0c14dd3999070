// Reads the window's announcements bell as a screen reader does: it starts the page harness on a
// chrome scenario with its accessibility bridge, finds the bell through libatspi, reads its name
// and live attribute, opens the panel with a real click, reads where focus went and whether the
// bell says it is expanded, closes the panel with Escape and reads the focus again. One fact per
// line goes to the output file.
//
//   palevo_launcher_chrome_reader HARNESS SCENARIO OUT

#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

#include "support/reader_kit.hpp"

namespace {

std::ofstream out;

namespace ac = tovrin_test_support::atspi_client;
using reader_kit::has_state;

std::string reader_attribute(AtspiAccessible* a, const char* key) {
  GHashTable* attributes = atspi_accessible_get_attributes(a, nullptr);
  if (attributes == nullptr) return {};
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
  std::string text = value != nullptr ? value : "";
  g_hash_table_unref(attributes);
  return text;
}

int reader_fail(const std::string& why) {
  out << "error\t" << why << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  out.open(argv[3], std::ios::app);
  const reader_kit::Harness harness(argv[1], argv[2]);
  if (!harness.started()) return reader_fail("cannot start the harness");

  const auto connected = ac::connect("Palevo apps page");
  if (!connected) return reader_fail(connected.error());
  AtspiAccessible* app = *connected;
  const auto found = reader_kit::window_titled("Palevo apps page");
  if (!found) return reader_fail("no window");
  const std::string& window = *found;

  const auto named = [](std::string name) {
    return [name = std::move(name)](AtspiAccessible* a) { return ac::name_of(a) == name; };
  };
  AtspiAccessible* bell = ac::wait_for(app, named("Announcements, 3 unread"));
  if (bell == nullptr) return reader_fail("no bell with 3 unread");
  out << "bell\t" << ac::name_of(bell) << "\tlive: " << reader_attribute(bell, "live") << std::endl;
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
  reader_kit::run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});

  const auto focused = [](AtspiAccessible* a) { return has_state(a, ATSPI_STATE_FOCUSED); };
  if (AtspiAccessible* f = ac::wait_for(app, [&](AtspiAccessible* a) { return focused(a) && ac::name_of(a) == "Learn more"; })) {
    out << "focus\t" << ac::name_of(f) << std::endl;
    g_object_unref(f);
  }
  if (AtspiAccessible* open = ac::wait_for(app, [&](AtspiAccessible* a) {
        return ac::name_of(a) == "Announcements" && has_state(a, ATSPI_STATE_EXPANDED);
      })) {
    out << "opened\t" << ac::name_of(open) << "\tlive: " << reader_attribute(open, "live") << std::endl;
    g_object_unref(open);
  }

  reader_kit::run({"xdotool", "key", "--window", window, "Escape"});
  if (AtspiAccessible* back = ac::wait_for(app, [&](AtspiAccessible* a) {
        return ac::name_of(a) == "Announcements" && focused(a) && !has_state(a, ATSPI_STATE_EXPANDED);
      })) {
    out << "closed\t" << ac::name_of(back) << "\tfocused" << std::endl;
    g_object_unref(back);
  }
  g_object_unref(app);
  return 0;
}
