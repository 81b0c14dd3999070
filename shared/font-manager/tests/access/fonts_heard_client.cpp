// An assistive client on libatspi that reads the fonts panel's specimens as a screen reader would:
// the "Sample" of each family's card with its text, then, after opening the Lao family's details by
// its row's click, the sheet's large specimen and its style row's specimen, each by its name and
// text. Each is written as a line of name and text.

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "widget_client.hpp"

namespace fonts_heard_client {
namespace {

using namespace widget_client;

// The node's text through its text interface, empty without one.
std::string text_of(AtspiAccessible* a) {
  AtspiText* t = atspi_accessible_get_text_iface(a);
  if (t == nullptr) return {};
  std::string out = ac::take(atspi_text_get_text(t, 0, -1, nullptr));
  g_object_unref(t);
  return out;
}

AtspiAccessible* row_of(AtspiAccessible* app, const std::string& family) {
  return ac::wait_for(app, [&](AtspiAccessible* a) {
    return ac::role_of(a) == "list item" && ac::name_of(a).starts_with(family + ", ");
  });
}

// A label in `root` whose name passes `named`, once it carries a text of its own: a face loads
// before it draws, and until then the label's text is its name.
AtspiAccessible* label_in(AtspiAccessible* root, const std::function<bool(const std::string&)>& named) {
  const auto match = [&](AtspiAccessible* a) {
    if (ac::role_of(a) != "label") return false;
    const std::string name = ac::name_of(a);
    const std::string text = text_of(a);
    return named(name) && !text.empty() && text != name;
  };
  for (int tries = 0; tries < 100; ++tries) {
    if (AtspiAccessible* found = ac::find(root, match)) return found;
    atspi_accessible_clear_cache(root);
    ac::pump(std::chrono::milliseconds(100));
  }
  return nullptr;
}

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Fonts Heard");
  if (!app) return fail(app.error());
  for (const std::string family : {"Noto Serif", "Noto Looped Lao"}) {
    AtspiAccessible* row = row_of(*app, family);
    if (row == nullptr) return fail("no row of " + family);
    AtspiAccessible* sample = label_in(row, [](const std::string& name) { return name == "Sample"; });
    if (sample == nullptr) return fail("no sample on the row of " + family);
    out() << "card\t" << family << "\t" << ac::name_of(sample) << "\t" << text_of(sample) << "\n";
    g_object_unref(sample);
    g_object_unref(row);
  }

  AtspiAccessible* row = row_of(*app, "Noto Looped Lao");
  if (row == nullptr) return fail("no row of Noto Looped Lao");
  if (!ac::do_action(row, "click")) return fail("the row's click was refused");
  g_object_unref(row);
  if (!noted(path, "app\tdetails\topen")) return fail("the row's click opened nothing");
  AtspiAccessible* sheet = ac::wait_for(*app, [](AtspiAccessible* a) {
    return ac::role_of(a) == "dialog" && ac::name_of(a) == "Noto Looped Lao";
  });
  if (sheet == nullptr) return fail("no details sheet");
  for (const auto& [what, lead] : {std::pair{"hero", "Noto Looped Lao: "}, std::pair{"style", "Noto Looped Lao Regular: "}}) {
    const std::string start = lead;
    AtspiAccessible* label = label_in(sheet, [&](const std::string& name) { return name.starts_with(start); });
    if (label == nullptr) return fail(std::string("no specimen named ") + lead);
    out() << what << "\t" << ac::name_of(label) << "\t" << text_of(label) << "\n";
    g_object_unref(label);
  }
  g_object_unref(sheet);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace fonts_heard_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return fonts_heard_client::run(argv[1]);
}
