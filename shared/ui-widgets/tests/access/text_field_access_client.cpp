// An assistive client on libatspi for the search field: it reads the field's role, name, hint, text
// and caret, selects a range and reads it back, sets a new text through the editable text interface,
// then clicks the clear part and waits until the app notes the text emptied. Last it sets a text of
// a million characters into the search field and into the field without a limit, and waits until
// the app notes each held to its bound.

#include <string>

#include "widget_client.hpp"

namespace text_field_access_client {
namespace {

using namespace widget_client;

bool is_field(AtspiAccessible* a) {
  const std::string role = ac::role_of(a);
  return (role == "entry" || role == "text") && ac::name_of(a) == "Find";
}

int run(const char* path) {
  open_output(path);
  const auto app = ac::connect("Palevo Text Screen");
  if (!app) return fail(app.error());
  AtspiAccessible* field = ac::wait_for(*app, is_field);
  if (field == nullptr) return fail("the field is not on the bus");
  AtspiText* text = atspi_accessible_get_text_iface(field);
  if (text == nullptr) return fail("the field has no text interface");
  out() << "field\t" << ac::name_of(field) << "\t" << ac::take(atspi_text_get_text(text, 0, -1, nullptr)) << "\n";
  out() << "hint\t" << attribute(field, "placeholder-text") << "\n";
  // The caret shows once the field holds the focus.
  AtspiComponent* component = atspi_accessible_get_component_iface(field);
  if (component == nullptr || !atspi_component_grab_focus(component, nullptr)) return fail("the field took no focus");
  g_object_unref(component);
  int caret = -1;
  ac::serve_until(
      [&] {
        caret = atspi_text_get_caret_offset(text, nullptr);
        return caret >= 0;
      },
      field);
  out() << "caret\t" << caret << "\n";
  if (!atspi_text_set_selection(text, 0, 1, 4, nullptr)) return fail("selecting was refused");
  // The focus selected the whole text: wait for the asked range to replace it.
  std::string selected = "none";
  ac::serve_until(
      [&] {
        selected = "none";
        if (atspi_text_get_n_selections(text, nullptr) > 0) {
          if (AtspiRange* r = atspi_text_get_selection(text, 0, nullptr)) {
            if (r->end_offset > r->start_offset) {
              selected = std::to_string(r->start_offset) + " " + std::to_string(r->end_offset);
            }
            g_free(r);
          }
        }
        return selected == "1 4";
      },
      field);
  out() << "selection\t" << selected << "\n";
  AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field);
  if (editable == nullptr) return fail("the field has no editable text interface");
  if (!atspi_editable_text_set_text_contents(editable, "world", nullptr)) return fail("setting the text was refused");
  if (!noted(path, "app\ttext\tworld")) return fail("the set did not reach the bound text");
  AtspiAccessible* clear = ac::wait_for(*app, "Clear");
  if (clear == nullptr) return fail("the clear part is not on the bus");
  out() << "clear\t" << ac::role_of(clear) << "\n";
  if (!ac::do_action(clear, "click")) return fail("the clear part's click was refused");
  if (!noted(path, "app\ttext\t")) return fail("the clear part's click did not empty the text");
  g_object_unref(clear);

  const std::string long_text(1'000'000, 'x');
  if (!atspi_editable_text_set_text_contents(editable, long_text.c_str(), nullptr))
    return fail("a long set was refused");
  if (!noted(path, "app\ttext\t" + std::string(1024, 'x'))) return fail("a long text passed the field's limit");
  AtspiAccessible* notes = ac::wait_for(*app, [](AtspiAccessible* a) { return ac::name_of(a) == "Notes"; });
  AtspiEditableText* unlimited = notes != nullptr ? atspi_accessible_get_editable_text_iface(notes) : nullptr;
  if (unlimited == nullptr) return fail("the field without a limit has no editable text interface");
  if (!atspi_editable_text_set_text_contents(unlimited, long_text.c_str(), nullptr))
    return fail("a long set was refused");
  if (!noted(path, "app\tnotes\t16384")) return fail("the long text was not held to the bound of every node");
  g_object_unref(unlimited);
  g_object_unref(notes);
  g_object_unref(editable);
  g_object_unref(text);
  g_object_unref(field);
  g_object_unref(*app);
  return 0;
}

}  // namespace
}  // namespace text_field_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return text_field_access_client::run(argv[1]);
}
