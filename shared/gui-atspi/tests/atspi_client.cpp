// An assistive client on libatspi, as a screen reader would be: it finds the probe application
// on the accessibility bus, writes every node's role and name, reads the password field's text,
// clicks the button through its action and waits for the status that the click brings.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

#include <tovrin_test_support/atspi_client.hpp>

namespace {

namespace ac = tovrin_test_support::atspi_client;

std::ofstream out;

void dump(AtspiAccessible* a, int depth) {
  out << depth << "\t" << ac::role_of(a) << "\t" << ac::name_of(a) << "\n";
  const gint n = atspi_accessible_get_child_count(a, nullptr);
  for (gint i = 0; i < n; ++i) {
    AtspiAccessible* c = atspi_accessible_get_child_at_index(a, i, nullptr);
    if (c == nullptr) continue;
    dump(c, depth + 1);
    g_object_unref(c);
  }
}

// What the bus announced from the status bar: a screen reader speaks these.
std::string announced;

void on_event(AtspiEvent* event, void* /*data*/) {
  if (event->source != nullptr && ac::role_of(event->source) == "status bar" && G_VALUE_HOLDS_STRING(&event->any_data)) {
    const char* text = g_value_get_string(&event->any_data);
    out << "event\t" << event->type << "\t" << (text != nullptr ? text : "") << "\n";
    if (text != nullptr) announced = text;
  }
  g_boxed_free(ATSPI_TYPE_EVENT, event);
}

bool reader_shows(AtspiAccessible* a) {
  AtspiStateSet* set = atspi_accessible_get_state_set(a);
  const bool shows = atspi_state_set_contains(set, ATSPI_STATE_SHOWING) != FALSE;
  g_object_unref(set);
  return shows;
}

int fail(const std::string& why) {
  out << "error\t" << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  out.open(argv[1], std::ios::app);
  if (atspi_init() < 0) return fail("atspi_init");

  AtspiEventListener* listener = atspi_event_listener_new(on_event, nullptr, nullptr);
  atspi_event_listener_register(listener, "object:text-changed:insert", nullptr);
  const auto connected = ac::connect("Palevo Probe");
  if (!connected) return fail(connected.error());
  AtspiAccessible* app = *connected;
  out << "toolkit\t" << ac::take(atspi_accessible_get_toolkit_name(app, nullptr)) << "\n";
  dump(app, 0);

  // Scrolled out of view: on the bus, neither shown nor visible, nor is what lies under it.
  for (const char* name : {"Install", "Below the view", "Under it"}) {
    AtspiAccessible* node = ac::find(app, name);
    if (node == nullptr) return fail(std::string("no node ") + name);
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    out << "shown\t" << name << "\t" << atspi_state_set_contains(states, ATSPI_STATE_SHOWING)
        << atspi_state_set_contains(states, ATSPI_STATE_VISIBLE) << "\n";
    g_object_unref(states);
    g_object_unref(node);
  }

  AtspiAccessible* token = ac::find(app, "Token");
  if (token == nullptr) return fail("no password field");
  if (AtspiText* text = atspi_accessible_get_text_iface(token)) {
    out << "password\t" << ac::take(atspi_text_get_text(text, 0, -1, nullptr)) << "\n";
    g_object_unref(text);
  }
  g_object_unref(token);

  // What a careless or hostile client may send: none of it may reach the application.
  if (AtspiAccessible* nightly = ac::find(app, "Nightly")) {
    if (AtspiAction* a = atspi_accessible_get_action_iface(nightly)) {
      atspi_action_do_action(a, 0, nullptr);
      atspi_action_do_action(a, 7, nullptr);
      g_object_unref(a);
    }
    g_object_unref(nightly);
  }
  if (AtspiAccessible* volume = ac::find(app, "Volume")) {
    if (AtspiValue* v = atspi_accessible_get_value_iface(volume)) {
      out << "volume\t" << atspi_value_get_current_value(v, nullptr) << "\n";
      atspi_value_set_current_value(v, std::numeric_limits<double>::quiet_NaN(), nullptr);
      atspi_value_set_current_value(v, std::numeric_limits<double>::infinity(), nullptr);
      g_object_unref(v);
    }
    g_object_unref(volume);
  }
  if (AtspiAccessible* search = ac::find(app, "Search")) {
    if (AtspiText* t = atspi_accessible_get_text_iface(search)) {
      out << "search from before the start\t" << ac::take(atspi_text_get_text(t, -5, 1000, nullptr)) << "\n";
      out << "search\t" << ac::take(atspi_text_get_text(t, 1, 1000, nullptr)) << "\n";
      out << "caret past the end\t" << atspi_text_set_caret_offset(t, 999, nullptr) << "\n";
      g_object_unref(t);
    }
    if (AtspiEditableText* e = atspi_accessible_get_editable_text_iface(search)) {
      atspi_editable_text_set_text_contents(e, "typed into a read-only field", nullptr);
      g_object_unref(e);
    }
    g_object_unref(search);
  }
  if (AtspiAccessible* token = ac::find(app, "Token")) {
    if (AtspiEditableText* e = atspi_accessible_get_editable_text_iface(token)) {
      atspi_editable_text_set_text_contents(e, "guess", nullptr);
      g_object_unref(e);
    }
    g_object_unref(token);
  }

  // A link's address and its access key, as a screen reader reads them.
  if (AtspiAccessible* homepage = ac::find(app, "Project page")) {
    if (AtspiHyperlink* link = atspi_accessible_get_hyperlink(homepage)) {
      out << "link\t" << atspi_hyperlink_get_n_anchors(link, nullptr) << "\t"
          << ac::take(atspi_hyperlink_get_uri(link, 0, nullptr)) << "\n";
      g_object_unref(link);
    }
    if (AtspiAction* a = atspi_accessible_get_action_iface(homepage)) {
      out << "keys\t" << ac::take(atspi_action_get_key_binding(a, 0, nullptr)) << "\n";
      g_object_unref(a);
    }
    g_object_unref(homepage);
  }

  // A paragraph's links: how many, where each lies in its text, and which one a character is in.
  if (AtspiAccessible* about = ac::find(app, "About")) {
    if (AtspiHypertext* ht = atspi_accessible_get_hypertext_iface(about)) {
      const gint n = atspi_hypertext_get_n_links(ht, nullptr);
      out << "hypertext\t" << n << "\n";
      for (gint i = 0; i < n; ++i) {
        if (AtspiHyperlink* link = atspi_hypertext_get_link(ht, i, nullptr)) {
          out << "hyperlink\t" << i << "\t" << atspi_hyperlink_get_start_index(link, nullptr) << "\t"
              << atspi_hyperlink_get_end_index(link, nullptr) << "\t"
              << ac::take(atspi_hyperlink_get_uri(link, 0, nullptr)) << "\n";
          if (AtspiAccessible* o = atspi_hyperlink_get_object(link, 0, nullptr)) {
            out << "hyperlink object\t" << i << "\t" << ac::name_of(o) << "\n";
            g_object_unref(o);
          }
          g_object_unref(link);
        }
      }
      for (const gint at : {0, 10, 26, 44}) out << "link at\t" << at << "\t" << atspi_hypertext_get_link_index(ht, at, nullptr) << "\n";
      g_object_unref(ht);
    }
    g_object_unref(about);
  }

  AtspiAccessible* install = ac::find(app, "Install");
  if (install == nullptr) return fail("no Install button");
  if (GHashTable* attributes = atspi_accessible_get_attributes(install, nullptr)) {
    for (const char* key : {"posinset", "setsize"}) {
      const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, key));
      out << key << "\t" << (value != nullptr ? value : "") << "\n";
    }
    g_hash_table_unref(attributes);
  }
  AtspiAction* action = atspi_accessible_get_action_iface(install);
  if (action == nullptr) return fail("the button has no actions");
  out << "action\t" << ac::take(atspi_action_get_action_name(action, 0, nullptr)) << "\n";
  GError* error = nullptr;
  if (!atspi_action_do_action(action, 0, &error)) return fail(error != nullptr ? error->message : "do_action");
  g_object_unref(action);
  g_object_unref(install);

  std::string role;
  const bool installed = ac::serve_until(
      [&] {
        AtspiAccessible* status = ac::find(app, "Installed");
        if (status == nullptr) return false;
        role = ac::role_of(status);
        g_object_unref(status);
        return announced == "Installed";
      },
      app);
  if (!installed) {
    return fail("the click brought no status: " + (role.empty() ? std::string("no node named Installed") : role) +
                ", announced \"" + announced + "\"");
  }
  out << "announced\t" << role << "\tInstalled\n";

  // A dialog over the page: the page's button behind it is neither shown nor sensitive and offers no
  // action, and its press, its focus and its scroll are refused, until the dialog's own button
  // closes it; then the same press acts.
  AtspiAccessible* behind = ac::find(app, "Behind the dialog");
  AtspiAccessible* opener = ac::find(app, "Open the dialog");
  if (behind == nullptr || opener == nullptr) return fail("no page buttons");
  const auto states = [&](AtspiAccessible* a) {
    atspi_accessible_clear_cache(app);
    AtspiStateSet* set = atspi_accessible_get_state_set(a);
    std::string bits;
    for (AtspiStateType s :
         {ATSPI_STATE_SHOWING, ATSPI_STATE_VISIBLE, ATSPI_STATE_SENSITIVE, ATSPI_STATE_ENABLED, ATSPI_STATE_FOCUSABLE})
      bits += atspi_state_set_contains(set, s) ? '1' : '0';
    g_object_unref(set);
    AtspiAction* act = atspi_accessible_get_action_iface(a);
    bits += " " + std::to_string(act != nullptr ? atspi_action_get_n_actions(act, nullptr) : -1);
    if (act != nullptr) g_object_unref(act);
    return bits;
  };
  out << "page button\t" << states(behind) << "\n";
  // The page's field takes a text while nothing covers it.
  AtspiAccessible* note = ac::find(app, "Note");
  if (note == nullptr) return fail("no page field");
  const auto set_text = [](AtspiAccessible* a, const char* text) {
    // As a careless client would, whether or not the node offers the interface.
    return atspi_editable_text_set_text_contents(ATSPI_EDITABLE_TEXT(a), text, nullptr) != FALSE;
  };
  const auto insert_text = [](AtspiAccessible* a, const char* text) {
    return atspi_editable_text_insert_text(ATSPI_EDITABLE_TEXT(a), 0, text, 1, nullptr) != FALSE;
  };
  out << "note set\t" << set_text(note, "typed while it shows") << "\n";
  if (!ac::do_action(opener, "click")) return fail("the opener took no press");
  AtspiAccessible* close = ac::wait_for(app, "Close the dialog");
  if (close == nullptr) return fail("no dialog");
  if (!ac::serve_until([&] { return states(behind).starts_with("00000"); }, app)) {
    return fail("the page button still shows behind the dialog: " + states(behind));
  }
  out << "behind the dialog\t" << states(behind) << "\t" << states(opener) << "\t" << states(close) << "\n";
  // The bus answers these before the application is asked: the application tells what reached it.
  if (AtspiAction* act = atspi_accessible_get_action_iface(behind)) {
    for (gint i = 0; i < 2; ++i) atspi_action_do_action(act, i, nullptr);
    g_object_unref(act);
  }
  if (AtspiComponent* c = atspi_accessible_get_component_iface(behind)) {
    atspi_component_grab_focus(c, nullptr);
    atspi_component_scroll_to(c, ATSPI_SCROLL_ANYWHERE, nullptr);
    g_object_unref(c);
  }
  // The field behind the dialog answers a text set and an insertion false, through the object read
  // before the dialog opened and through the one read now, which offers no text editing.
  {
    AtspiAccessible* now = ac::find(app, "Note");
    if (now == nullptr) return fail("no page field behind the dialog");
    AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(now);
    out << "note behind the dialog\t" << set_text(note, "x") << insert_text(note, "x") << set_text(now, "x")
        << insert_text(now, "x") << " " << (editable != nullptr) << "\n";
    if (editable != nullptr) g_object_unref(editable);
    g_object_unref(now);
  }
  if (!ac::do_action(close, "click")) return fail("the dialog's button took no press");
  if (!ac::serve_until([&] { return states(behind).starts_with("11111"); }, app)) {
    return fail("the page button never came back: " + states(behind));
  }
  if (!ac::do_action(behind, "click")) return fail("the page button took no press once the dialog closed");
  AtspiAccessible* pressed = ac::wait_for(app, "Behind the dialog, pressed");
  out << "pressed after the dialog\t" << (pressed != nullptr) << "\n";

  // A press of the opener and, in the same batch, one of the page button: the bus answers both
  // before the application is asked, and the second is judged against the tree that shows the dialog.
  out << "batch answered\t";
  for (const bool yes : ac::do_actions_at_once({opener, behind}, "click")) out << yes;
  out << "\n";
  AtspiAccessible* reopened =
      ac::wait_for(app, [](AtspiAccessible* a) { return ac::name_of(a) == "Close the dialog" && reader_shows(a); });
  out << "batch opened the dialog\t" << (reopened != nullptr) << "\n";
  for (AtspiAccessible* a : {behind, opener, close, pressed, note, reopened})
    if (a != nullptr) g_object_unref(a);
  g_object_unref(app);
  g_object_unref(listener);
  return 0;
}
