// An assistive client on libatspi for a popup menu: it reads the open menu's items (roles, names, checked states and the
// "keyshortcuts" attribute), clicks "Copy" and waits until the app notes its activation.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <tovrin_test_support/atspi_client.hpp>

namespace menu_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

int fail(const std::string& why) {
  out << "error\t" << why << "\n";
  return 1;
}

bool noted(const char* path, const std::string& line) {
  for (int tries = 0; tries < 100; ++tries) {
    std::ifstream seen(path);
    for (std::string l; std::getline(seen, l);) {
      if (l == line) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string attribute(AtspiAccessible* a, const char* key) {
  GHashTable* attrs = atspi_accessible_get_attributes(a, nullptr);
  if (attrs == nullptr) return {};
  const auto* v = static_cast<const char*>(g_hash_table_lookup(attrs, key));
  std::string s = v != nullptr ? v : "";
  g_hash_table_unref(attrs);
  return s;
}

bool checked(AtspiAccessible* a) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool in = set != nullptr && atspi_state_set_contains(set, ATSPI_STATE_CHECKED);
  if (set != nullptr) g_object_unref(set);
  return in;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  const auto app = ac::connect("Palevo Menu Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* copy = ac::wait_for(*app, "Copy");
  AtspiAccessible* wrap = ac::wait_for(*app, "Word Wrap");
  AtspiAccessible* serif = ac::wait_for(*app, "Serif");
  if (copy == nullptr || wrap == nullptr || serif == nullptr) return fail("the menu's items are not on the bus");
  for (AtspiAccessible* a : {copy, wrap, serif}) {
    out << "item\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\t" << checked(a) << "\t"
        << attribute(a, "keyshortcuts") << "\n";
  }
  out << "marked\t" << (ac::find(*app, "&Copy") != nullptr) << "\n";
  if (!ac::do_action(copy, "click")) return fail("the item's click was refused");
  if (!noted(path, "app\tactivated\tCopy")) return fail("the click did not activate the item");
  for (AtspiAccessible* a : {copy, wrap, serif}) g_object_unref(a);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace menu_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return menu_access_client::run(argv[1]);
}
