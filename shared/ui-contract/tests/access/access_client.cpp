// An assistive client on libatspi for the settings screen: it reads roles, names and labelled-by
// relations, reads the password field, selects part of the release notes and waits until the
// field's selection follows, clicks Apply once and waits to hear the status announce it.

#include <chrono>
#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

void dump(AtspiAccessible* a, int depth) {
  out << depth << "\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\n";
  if (GArray* relations = atspi_accessible_get_relation_set(a, nullptr)) {
    for (guint i = 0; i < relations->len; ++i) {
      AtspiRelation* r = g_array_index(relations, AtspiRelation*, i);
      if (atspi_relation_get_relation_type(r) == ATSPI_RELATION_LABELLED_BY) {
        for (gint t = 0; t < atspi_relation_get_n_targets(r); ++t) {
          AtspiAccessible* target = atspi_relation_get_target(r, t);
          out << "labelled by\t" << ac::name_of(a) << "\t" << ac::name_of(target) << "\n";
          g_object_unref(target);
        }
      }
      g_object_unref(r);
    }
    g_array_free(relations, TRUE);
  }
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    dump(c, depth + 1);
    g_object_unref(c);
  }
}

// What the status bar announced: its name lasts one frame, so the event's own text is what counts.
std::string heard;

void on_event(AtspiEvent* event, void* /*data*/) {
  if (event->source != nullptr && ac::role_of(event->source) == "status bar" && G_VALUE_HOLDS_STRING(&event->any_data)) {
    const char* text = g_value_get_string(&event->any_data);
    out << "event\t" << event->type << "\t" << (text != nullptr ? text : "") << "\n";
    if (text != nullptr && *text != '\0') heard = text;
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

int fail(const std::string& why) {
  out << "error\t" << why << "\n";
  return 1;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);  // every line reaches the file, even when the client is stopped
  out.open(path, std::ios::app);
  if (atspi_init() < 0) return fail("atspi_init");
  AtspiEventListener* listener = atspi_event_listener_new(on_event, nullptr, nullptr);
  atspi_event_listener_register(listener, "object:property-change:accessible-name", nullptr);
  atspi_event_listener_register(listener, "object:text-changed:insert", nullptr);

  const auto connected = ac::connect("Palevo Access Screen");
  if (!connected) return fail(connected.error());
  AtspiAccessible* app = *connected;
  dump(app, 0);

  if (AtspiAccessible* token = ac::find(app, "Token")) {
    if (AtspiText* t = atspi_accessible_get_text_iface(token)) {
      out << "password\t" << ac::take(atspi_text_get_text(t, 0, -1, nullptr)) << "\n";
      g_object_unref(t);
    }
    g_object_unref(token);
  }

  AtspiAccessible* notes = ac::find(app, "Release notes");
  if (notes == nullptr) return fail("no release notes");
  AtspiText* text = atspi_accessible_get_text_iface(notes);
  if (text == nullptr) return fail("the notes have no text");
  out << "notes\t" << ac::take(atspi_text_get_text(text, 0, -1, nullptr)) << "\n";
  atspi_text_set_selection(text, 0, 6, 13, nullptr);
  std::string selection = "none";
  const bool followed = ac::serve_until(
      [&] {
        AtspiRange* r = atspi_text_get_selection(text, 0, nullptr);
        if (r == nullptr) return false;
        selection = std::to_string(r->start_offset) + "\t" + std::to_string(r->end_offset);
        g_free(r);
        return selection == "6\t13";
      },
      notes);
  out << "selection\t" << selection << "\n";
  g_object_unref(text);
  g_object_unref(notes);
  if (!followed) return fail("the selection did not follow");

  AtspiAccessible* apply = ac::find(app, "Apply");
  if (apply == nullptr) return fail("no Apply button");
  AtspiAction* action = atspi_accessible_get_action_iface(apply);
  if (action == nullptr) return fail("the button has no actions");
  out << "action\t" << ac::take(atspi_action_get_action_name(action, 0, nullptr)) << "\n";
  GError* error = nullptr;
  if (!atspi_action_do_action(action, 0, &error)) return fail(error != nullptr ? error->message : "do_action");
  g_object_unref(action);
  g_object_unref(apply);

  if (!ac::serve_until([] { return !heard.empty(); })) return fail("the click brought no announcement");
  // A second, wrong activation would be carried into the frame after the first: the app notes what
  // it counted by then.
  const auto noted = [&] {
    std::ifstream seen(path);
    for (std::string l; std::getline(seen, l);) {
      if (l.starts_with("app\tapplied a frame later\t")) return true;
    }
    return false;
  };
  if (!ac::serve_until(noted)) return fail("the app noted no frame after the click");
  out << "heard\tstatus bar\t" << heard << "\n";
  g_object_unref(app);
  g_object_unref(listener);
  return 0;
}

}  // namespace
}  // namespace access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return access_client::run(argv[1]);
}
