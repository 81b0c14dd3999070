// An assistive client on libatspi for the popup body: once the popup's content is on the bus it
// writes the tree below the application, one node a line: its depth, role and name.

#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace popup_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

void walk(AtspiAccessible* a, int depth) {
  out << "node\t" << depth << "\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\n";
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    walk(c, depth + 1);
    g_object_unref(c);
  }
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  const auto app = ac::connect("Palevo Popup Screen");
  if (!app) {
    out << "error\t" << app.error() << "\n";
    return 1;
  }
  // The tree settles over the first frames: wait for the last row's choice, named by its side label.
  AtspiAccessible* last = ac::wait_for(*app, [](AtspiAccessible* a) {
    return ac::role_of(a) == "push button" && ac::name_of(a) == "Size";
  });
  if (last == nullptr) {
    out << "error\tthe popup's content is not on the bus\n";
    walk(*app, 0);
    g_object_unref(*app);
    return 1;
  }
  g_object_unref(last);
  atspi_accessible_clear_cache(*app);
  walk(*app, 0);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace popup_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return popup_access_client::run(argv[1]);
}
