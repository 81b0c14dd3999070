// An assistive client on libatspi for the labelled framework fields: it finds the entries and
// writes their role, name and text; selects ranges in the editable field and reads the selection
// back; asks the read-only field, then the editable one, to take a new text, and writes what each
// shows once the editable one changed.

#include <chrono>
#include <fstream>
#include <string>

#include <tovrin_test_support/atspi_client.hpp>

namespace labelled_field_access_client {
namespace {

namespace ac = tovrin_test_support::atspi_client;

constexpr auto SETTLE = std::chrono::seconds(10);

std::ofstream out;

// One line in one write: the app appends its own lines to the same file meanwhile.
void say(const std::string& key, const std::string& value) {
  const std::string line = key + "\t" + value + "\n";
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}
void say_done(const std::string& key, bool done) { say(key, std::string(done ? "1" : "0")); }

int fail(const std::string& why) {
  say("error", why);
  return 1;
}

std::string text_of(AtspiAccessible* a) {
  AtspiText* t = atspi_accessible_get_text_iface(a);
  if (t == nullptr) return {};
  std::string text = ac::take(atspi_text_get_text(t, 0, -1, nullptr));
  g_object_unref(t);
  return text;
}

// The first selection as "start end text", or "none".
std::string selection_of(AtspiAccessible* a) {
  AtspiText* t = atspi_accessible_get_text_iface(a);
  if (t == nullptr) return "no text";
  std::string seen = "none";
  if (atspi_text_get_n_selections(t, nullptr) > 0) {
    if (AtspiRange* r = atspi_text_get_selection(t, 0, nullptr)) {
      gchar* text = atspi_text_get_text(t, r->start_offset, r->end_offset, nullptr);
      seen = std::to_string(r->start_offset) + " " + std::to_string(r->end_offset) + " " + ac::take(text);
      g_free(r);
    }
  }
  g_object_unref(t);
  return seen;
}

// Asks again and again until `read` gives `want`; the last reading.
template <class Read>
std::string settle(Read read, const std::string& want) {
  std::string now;
  ac::serve_until(
      [&] {
        now = read();
        return now == want;
      },
      nullptr, SETTLE);
  return now;
}

// An entry of this name that carries a text: the tree settles over the first frames.
ac::Match named_entry(std::string name) {
  return [name](AtspiAccessible* a) { return ac::role_of(a) == "entry" && ac::name_of(a) == name && !text_of(a).empty(); };
}

bool select(AtspiAccessible* a, gint start, gint end) {
  AtspiText* t = atspi_accessible_get_text_iface(a);
  if (t == nullptr) return false;
  const bool done = atspi_text_set_selection(t, 0, start, end, nullptr) != FALSE;
  g_object_unref(t);
  return done;
}

bool set_contents(AtspiAccessible* a, const char* text) {
  AtspiEditableText* e = atspi_accessible_get_editable_text_iface(a);
  if (e == nullptr) return false;
  const bool done = atspi_editable_text_set_text_contents(e, text, nullptr) != FALSE;
  g_object_unref(e);
  return done;
}

int run(const char* path) {
  out.rdbuf()->pubsetbuf(nullptr, 0);
  out.open(path, std::ios::app);
  const auto connected = ac::connect("Palevo Labelled Field");
  if (!connected) return fail(connected.error());
  AtspiAccessible* app = *connected;
  AtspiAccessible* entry = ac::wait_for(app, named_entry("Caption"), std::chrono::seconds(15));
  AtspiAccessible* fixed = ac::wait_for(app, named_entry("Remark"), std::chrono::seconds(15));
  if (entry == nullptr || fixed == nullptr) return fail("the named entries are not on the bus");
  say("entry", ac::role_of(entry) + "\t" + ac::name_of(entry));
  say("entry", ac::role_of(fixed) + "\t" + ac::name_of(fixed));
  if (AtspiText* t = atspi_accessible_get_text_iface(entry)) {
    say("text", ac::take(atspi_text_get_text(t, 0, -1, nullptr)));
    say("characters", std::to_string(atspi_text_get_character_count(t, nullptr)));
    g_object_unref(t);
  }

  // Character offsets over two-byte characters, then a range past the end, which is refused and
  // leaves the selection as it was.
  const auto read_selection = [&] { return selection_of(entry); };
  say_done("select 2 5", select(entry, 2, 5));
  say("selection", settle(read_selection, "2 5 \xC3\xBC\xC3\x9F" "e"));
  say_done("select 0 99", select(entry, 0, 99));
  say_done("select 7 5", select(entry, 7, 5));
  say("selection", settle(read_selection, "5 7 , "));

  // The read-only field's request goes first: it is handled by the time the editable one changes.
  std::string read_only_state;
  if (AtspiStateSet* s = atspi_accessible_get_state_set(fixed)) {
    read_only_state = atspi_state_set_contains(s, ATSPI_STATE_READ_ONLY) != FALSE ? "read-only" : "writable";
    g_object_unref(s);
  }
  say("fixed state", read_only_state);
  say_done("set fixed", set_contents(fixed, "Changed by a reader"));
  say_done("set entry", set_contents(entry, "Neu: \xC3\xA4"));
  say("entry text", settle([&] { return text_of(entry); }, "Neu: \xC3\xA4"));
  say("fixed text", text_of(fixed));

  g_object_unref(entry);
  g_object_unref(fixed);
  g_object_unref(app);
  return 0;
}

}  // namespace
}  // namespace labelled_field_access_client

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return labelled_field_access_client::run(argv[1]);
}
