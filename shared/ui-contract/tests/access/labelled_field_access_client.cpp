// An assistive client on libatspi for the labelled framework field: it finds the entry and writes
// its role, name and text.

#include <chrono>
#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace labelled_field_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

std::string text_of(AtspiAccessible* a) {
  AtspiText* t = atspi_accessible_get_text_iface(a);
  if (t == nullptr) return {};
  std::string text = ac::take(atspi_text_get_text(t, 0, -1, nullptr));
  g_object_unref(t);
  return text;
}

// An entry that carries a name and a text: the tree settles over the first frames.
bool named_entry(AtspiAccessible* a) {
  return ac::role_of(a) == "entry" && !ac::name_of(a).empty() && !text_of(a).empty();
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  const auto connected = ac::connect("Palevo Labelled Field");
  if (!connected) {
    out << "error\t" << connected.error() << "\n";
    return 1;
  }
  AtspiAccessible* app = *connected;
  AtspiAccessible* entry = ac::wait_for(app, named_entry, std::chrono::seconds(15));
  if (entry == nullptr) {
    out << "error\tno named entry with a text on the bus\n";
    g_object_unref(app);
    return 1;
  }
  out << "entry\t" << ac::role_of(entry) << "\t" << ac::name_of(entry) << "\n";
  if (AtspiText* t = atspi_accessible_get_text_iface(entry)) {
    out << "text\t" << ac::take(atspi_text_get_text(t, 0, -1, nullptr)) << "\n";
    out << "characters\t" << atspi_text_get_character_count(t, nullptr) << "\n";
    g_object_unref(t);
  }
  g_object_unref(entry);
  g_object_unref(app);
  return 0;
}

}  // namespace
}  // namespace labelled_field_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return labelled_field_access_client::run(argv[1]);
}
