// An assistive client on libatspi for the labelled field: it finds the text entry and writes its
// name and description.

#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace label_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

// Writes every entry below `a` with its name and description.
int entries(AtspiAccessible* a) {
  int found = 0;
  if (ac::role_of(a) == "entry") {
    out << "entry\t" << ac::name_of(a) << "\t" << ac::take(atspi_accessible_get_description(a, nullptr)) << "\n";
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
  const auto app = ac::connect("Palevo Label Screen");
  if (!app) {
    out << "error\t" << app.error() << "\n";
    return 1;
  }
  // The tree settles over the first frames: wait until the entry carries its name.
  AtspiAccessible* entry = ac::wait_for(*app, [](AtspiAccessible* a) {
    return ac::role_of(a) == "entry" && !ac::name_of(a).empty();
  });
  if (entry == nullptr) {
    out << "error\tno entry on the bus\n";
    g_object_unref(*app);
    return 1;
  }
  g_object_unref(entry);
  atspi_accessible_clear_cache(*app);
  entries(*app);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace label_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return label_access_client::run(argv[1]);
}
