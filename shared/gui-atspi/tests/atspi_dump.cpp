// An assistive client on libatspi that writes an application's tree as a screen reader would read
// it: one line per node, "depth TAB role TAB name TAB description". It waits until the application
// is on the bus and, when asked, until a node with a given name shows.
//   gui_atspi_dump APPLICATION OUTPUT [NAME]

#include <chrono>
#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace {

namespace ac = tovrin_test_support::atspi_client;

void dump_tree(std::ostream& out, AtspiAccessible* a, int depth) {
  out << depth << "\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\t"
      << ac::take(atspi_accessible_get_description(a, nullptr)) << "\n";
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    dump_tree(out, c, depth + 1);
    g_object_unref(c);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  std::ofstream out(argv[2]);
  const auto app = ac::connect(argv[1], std::chrono::seconds(30));
  if (!app) {
    out << "error\t" << app.error() << "\n";
    return 1;
  }
  if (argc == 4) {
    if (AtspiAccessible* shown = ac::wait_for(*app, argv[3], std::chrono::seconds(30))) {
      g_object_unref(shown);
    } else {
      out << "error\tno node named " << argv[3] << "\n";
    }
  }
  atspi_accessible_clear_cache(*app);
  dump_tree(out, *app, 0);
  g_object_unref(*app);
  return 0;
}
