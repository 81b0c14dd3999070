#include "palevo_launcher_ui/settings_record.hpp"

#include <unicode/uchar.h>

#include <array>
#include <limits>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>
#include <tovrin_notation/notation.hpp>
#include <tovrin_utf8/decode.hpp>

namespace palevo_launcher_ui::settings {

namespace {

namespace nt = tovrin_notation;

const tovrin_log::Logger LOG{"palevo_launcher_ui::settings"};

constexpr std::array VIEW_NAMES{"Grid", "Table"};
constexpr std::array FILTER_NAMES{"All", "Installed", "Updates", "NotInstalled", "Hidden"};
constexpr std::array SORT_NAMES{"Suite", "Name", "Status", "Installed", "Latest", "Released", "Frequent"};
constexpr std::array THEME_NAMES{"System", "Dark", "Light"};
constexpr std::array CHECK_NAMES{"Hour", "FourHours", "Day", "Never"};
// Each kind's stored name, at its kind's place.
constexpr std::array<const char*, tovrin_platform_names::KIND_COUNT> KIND_NAMES = [] {
  std::array<const char*, tovrin_platform_names::KIND_COUNT> names{};
  for (const auto& format : tovrin_platform_names::FORMATS) names[static_cast<std::size_t>(format.kind)] = format.name.data();
  return names;
}();

// --- writing ---

bool needs_escape(char32_t c) {
  if (c == U' ') return false;
  if (u_isUWhiteSpace(static_cast<UChar32>(c))) return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// One code point at `i`; none for a byte sequence that is not UTF-8.
std::optional<std::pair<char32_t, std::size_t>> next_code_point(std::string_view s, std::size_t i) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  if (!d.ok) return std::nullopt;
  return std::pair{d.value, std::size_t{d.length}};
}

class Writer {
 public:
  std::string out;
  std::optional<std::string> error;

  void text(std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
      auto cp = next_code_point(s, i);
      if (!cp) {
        if (!error) error = fmt::format("a text is not UTF-8 at byte {}", i);
        return;
      }
      const auto [c, len] = *cp;
      switch (c) {
        case U'\\': out += "\\\\"; break;
        case U'"': out += "\\\""; break;
        case U'\'': out += "\\'"; break;
        case U'\t': out += "\\t"; break;
        case U'\n': out += "\\n"; break;
        case U'\r': out += "\\r"; break;
        case U'\0': out += "\\0"; break;
        default:
          if (needs_escape(c)) {
            out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
          } else {
            out.append(s.substr(i, len));
          }
      }
      i += len;
    }
    out += '"';
  }
  void boolean(bool b) { out += b ? "true" : "false"; }
  template <class T>
  void number(T n) { out += fmt::format("{}", n); }
  template <class E, std::size_t N>
  void variant(E e, const std::array<const char*, N>& names) { out += names[static_cast<std::size_t>(e)]; }

  void track(const VersionTrack& t) {
    if (t.is_stable()) {
      out += "Stable";
    } else if (t.is_nightly()) {
      out += "Nightly";
    } else {
      out += "Pinned(";
      text(t.pinned()->version);
      out += ')';
    }
  }
  template <class M, class F>
  void map(const M& m, F&& value) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!std::exchange(first, false)) out += ',';
      text(k);
      out += ':';
      value(v);
    }
    out += '}';
  }
  template <class L, class F>
  void list(const L& l, F&& item) {
    out += '[';
    bool first = true;
    for (const auto& v : l) {
      if (!std::exchange(first, false)) out += ',';
      item(v);
    }
    out += ']';
  }
  void texts(const auto& l) { list(l, [this](const std::string& s) { text(s); }); }
  void field(std::string_view name, bool first = false) {
    if (!first) out += ',';
    out += name;
    out += ':';
  }
};

// --- reading ---

using Fields = std::vector<std::pair<std::string_view, const nt::Value*>>;

struct Reader {
  std::string error;

  bool fail(std::string_view where, std::string_view what) {
    if (error.empty()) error = fmt::format("{}: {}", where, what);
    return false;
  }

  // A record with or without its type's name; `()` is a record without fields.
  bool record(const nt::Value& v, std::string_view type, std::string_view where, Fields& out) {
    out.clear();
    auto name_ok = [&](const std::string& name) { return name.empty() || name == type; };
    if (v.is<nt::Unit>()) return true;
    if (const auto* s = v.get<nt::Struct>()) {
      if (!name_ok(s->name)) return fail(where, fmt::format("expected the record {}, found {}", type, s->name));
      for (const auto& [k, f] : s->fields) {
        for (const auto& [seen, _] : out) {
          if (seen == k) return fail(where, fmt::format("the field {} stands twice", k));
        }
        out.emplace_back(k, &f);
      }
      return true;
    }
    if (const auto* t = v.get<nt::Tuple>(); t != nullptr && t->items.empty()) {
      if (!name_ok(t->name)) return fail(where, fmt::format("expected the record {}, found {}", type, t->name));
      return true;
    }
    return fail(where, fmt::format("expected the record {}", type));
  }

  bool boolean(const nt::Value& v, std::string_view where, bool& out) {
    const bool* b = v.boolean();
    if (b == nullptr) return fail(where, "expected a boolean");
    out = *b;
    return true;
  }
  bool text(const nt::Value& v, std::string_view where, std::string& out) {
    const std::string* s = v.string();
    if (s == nullptr) return fail(where, "expected a text");
    out = *s;
    return true;
  }
  template <class T>
  bool unsigned_number(const nt::Value& v, std::string_view where, T& out) {
    std::uint64_t n = 0;
    if (const auto* u = v.get<std::uint64_t>()) {
      n = *u;
    } else if (const auto* i = v.get<std::int64_t>(); i != nullptr && *i >= 0) {
      n = static_cast<std::uint64_t>(*i);
    } else if (v.is<std::int64_t>()) {
      return fail(where, "a negative number");
    } else {
      return fail(where, "expected a whole number");
    }
    if (n > std::numeric_limits<T>::max()) {
      return fail(where, fmt::format("{} is above {}", n, static_cast<std::uint64_t>(std::numeric_limits<T>::max())));
    }
    out = static_cast<T>(n);
    return true;
  }
  bool signed_number(const nt::Value& v, std::string_view where, std::int64_t& out) {
    if (const auto* i = v.get<std::int64_t>()) {
      out = *i;
      return true;
    }
    if (const auto* u = v.get<std::uint64_t>()) {
      if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(where, "the number is out of range");
      }
      out = static_cast<std::int64_t>(*u);
      return true;
    }
    return fail(where, "expected a whole number");
  }
  template <class E, std::size_t N>
  bool variant(const nt::Value& v, std::string_view where, const std::array<const char*, N>& names, E& out) {
    const auto* id = v.get<nt::Ident>();
    if (id == nullptr) return fail(where, "expected a variant name");
    for (std::size_t i = 0; i < N; ++i) {
      if (id->name == names[i]) {
        out = static_cast<E>(i);
        return true;
      }
    }
    return fail(where, fmt::format("unknown variant {}", id->name));
  }
  bool track(const nt::Value& v, std::string_view where, VersionTrack& out) {
    if (const auto* id = v.get<nt::Ident>()) {
      if (id->name == "Stable") return out = palevo_launcher_core::protocol::Stable{}, true;
      if (id->name == "Nightly") return out = palevo_launcher_core::protocol::Nightly{}, true;
      return fail(where, fmt::format("unknown variant {}", id->name));
    }
    if (const auto* t = v.get<nt::Tuple>(); t != nullptr && t->name == "Pinned") {
      std::string version;
      if (t->items.size() != 1) return fail(where, "Pinned holds one version");
      if (!text(t->items[0], where, version)) return false;
      out = palevo_launcher_core::protocol::Pinned{std::move(version)};
      return true;
    }
    return fail(where, "expected a version track");
  }
  template <class T>
  bool optional(const nt::Value& v, std::string_view where, std::optional<T>& out, auto&& inner) {
    const auto* o = v.get<nt::Option>();
    if (o == nullptr) return fail(where, "expected None or Some");
    if (!o->value) {
      out.reset();
      return true;
    }
    T value{};
    if (!inner(*o->value, value)) return false;
    out = std::move(value);
    return true;
  }
  // A repeated key keeps the value given last.
  template <class T, class C>
  bool map(const nt::Value& v, std::string_view where, std::map<std::string, T, C>& out, auto&& inner) {
    const auto* m = v.get<nt::Map>();
    if (m == nullptr) return fail(where, "expected a map");
    out.clear();
    for (const auto& [k, value] : m->entries) {
      const auto* key = k.string();
      if (key == nullptr) return fail(where, "a map key is not a text");
      T item{};
      if (!inner(value, item)) return false;
      out.insert_or_assign(*key, std::move(item));
    }
    return true;
  }
  template <class T>
  bool list(const nt::Value& v, std::string_view where, std::vector<T>& out, auto&& inner) {
    const auto* l = v.get<nt::List>();
    if (l == nullptr) return fail(where, "expected a list");
    out.clear();
    for (const auto& item : l->items) {
      T value{};
      if (!inner(item, value)) return false;
      out.push_back(std::move(value));
    }
    return true;
  }
  bool text_set(const nt::Value& v, std::string_view where, std::set<std::string>& out) {
    std::vector<std::string> items;
    if (!list(v, where, items, [&](const nt::Value& x, std::string& s) { return text(x, where, s); })) return false;
    out = std::set<std::string>(items.begin(), items.end());
    return true;
  }

  bool install_locations(const nt::Value& v, InstallLocations& out) {
    Fields fields;
    if (!record(v, "InstallLocations", "install_locations", fields)) return false;
    out = InstallLocations{};
    for (const auto& [name, value] : fields) {
      if (name == "root") {
        if (!optional(*value, "install_locations.root", out.root,
                      [&](const nt::Value& x, std::string& s) { return text(x, "install_locations.root", s); })) {
          return false;
        }
      } else if (name == "per_app") {
        if (!map(*value, "install_locations.per_app", out.per_app,
                 [&](const nt::Value& x, std::string& s) { return text(x, "install_locations.per_app", s); })) {
          return false;
        }
      }
    }
    return true;
  }

  bool fonts(const nt::Value& v, FontSettings& out) {
    Fields fields;
    if (!record(v, "FontSettings", "fonts", fields)) return false;
    out = FontSettings{};
    for (const auto& [name, value] : fields) {
      bool ok = true;
      if (name == "sample") ok = text(*value, "fonts.sample", out.sample);
      else if (name == "preset") ok = text(*value, "fonts.preset", out.preset);
      else if (name == "size") ok = unsigned_number(*value, "fonts.size", out.size);
      else if (name == "hide_download_note") ok = boolean(*value, "fonts.hide_download_note", out.hide_download_note);
      if (!ok) return false;
    }
    return true;
  }

  bool settings(const nt::Value& v, Settings& s) {
    Fields fields;
    if (!record(v, "Settings", "settings", fields)) return false;
    s = Settings{};
    s.preferred_kinds_explicit.reset();
    for (const auto& [name, value] : fields) {
      const nt::Value& x = *value;
      bool ok = true;
      auto as_text = [&](const nt::Value& y, std::string& out) { return text(y, name, out); };
      if (name == "install_locations") ok = install_locations(x, s.install_locations);
      else if (name == "view") ok = variant(x, name, VIEW_NAMES, s.view);
      else if (name == "filter") ok = variant(x, name, FILTER_NAMES, s.filter);
      else if (name == "sort") {
        const auto* id = x.get<nt::Ident>();
        if (id != nullptr && id->name == "InspiredBy") s.sort = SortKey::Suite;  // an older name
        else ok = variant(x, name, SORT_NAMES, s.sort);
      }
      else if (name == "sort_descending") ok = boolean(x, name, s.sort_descending);
      else if (name == "theme") ok = variant(x, name, THEME_NAMES, s.theme);
      else if (name == "language") ok = text(x, name, s.language);
      else if (name == "close_to_tray") ok = boolean(x, name, s.close_to_tray);
      else if (name == "show_on_current_desktop") ok = boolean(x, name, s.show_on_current_desktop);
      else if (name == "hide_from_dock_when_hidden") ok = boolean(x, name, s.hide_from_dock_when_hidden);
      else if (name == "check_every") ok = variant(x, name, CHECK_NAMES, s.check_every);
      else if (name == "auto_update") ok = boolean(x, name, s.auto_update);
      else if (name == "batch_updates") ok = boolean(x, name, s.batch_updates);
      else if (name == "notify") ok = boolean(x, name, s.notify);
      else if (name == "prereleases") ok = boolean(x, name, s.prereleases);
      else if (name == "nightly_enabled") ok = boolean(x, name, s.nightly_enabled);
      else if (name == "versions")
        ok = map(x, name, s.versions, [&](const nt::Value& y, VersionTrack& t) { return track(y, name, t); });
      else if (name == "launcher_version") ok = track(x, name, s.launcher_version);
      else if (name == "simultaneous_downloads") ok = unsigned_number(x, name, s.simultaneous_downloads);
      else if (name == "preferred_kinds")
        ok = list(x, name, s.preferred_kinds,
                  [&](const nt::Value& y, PackageKind& k) { return variant(y, name, KIND_NAMES, k); });
      else if (name == "preferred_kinds_explicit")
        ok = optional(x, name, s.preferred_kinds_explicit, [&](const nt::Value& y, bool& b) { return boolean(y, name, b); });
      else if (name == "dismissed_notices") ok = text_set(x, name, s.dismissed_notices);
      else if (name == "read_notices") ok = text_set(x, name, s.read_notices);
      else if (name == "notified") ok = map(x, name, s.notified, as_text);
      else if (name == "last_check")
        ok = optional(x, name, s.last_check, [&](const nt::Value& y, std::int64_t& n) { return signed_number(y, name, n); });
      else if (name == "hide_community_apps") ok = boolean(x, name, s.hide_community_apps);
      else if (name == "hidden") ok = text_set(x, name, s.hidden);
      else if (name == "tray_hint_shown") ok = boolean(x, name, s.tray_hint_shown);
      else if (name == "launches")
        ok = map(x, name, s.launches, [&](const nt::Value& y, std::uint32_t& n) { return unsigned_number(y, name, n); });
      else if (name == "pinned") ok = list(x, name, s.pinned, as_text);
      else if (name == "launch_flags") ok = map(x, name, s.launch_flags, as_text);
      else if (name == "fonts") ok = fonts(x, s.fonts);
      if (!ok) return false;
    }
    return true;
  }
};

}  // namespace

std::expected<std::string, EncodeError> encode(const Settings& s) {
  Writer w;
  w.out.reserve(1024);
  w.out += '(';
  w.field("install_locations", true);
  w.out += '(';
  w.field("root", true);
  if (s.install_locations.root) {
    w.out += "Some(";
    w.text(*s.install_locations.root);
    w.out += ')';
  } else {
    w.out += "None";
  }
  w.field("per_app");
  w.map(s.install_locations.per_app, [&](const std::string& v) { w.text(v); });
  w.out += ')';
  w.field("view");
  w.variant(s.view, VIEW_NAMES);
  w.field("filter");
  w.variant(s.filter, FILTER_NAMES);
  w.field("sort");
  w.variant(s.sort, SORT_NAMES);
  w.field("sort_descending");
  w.boolean(s.sort_descending);
  w.field("theme");
  w.variant(s.theme, THEME_NAMES);
  w.field("language");
  w.text(s.language);
  w.field("close_to_tray");
  w.boolean(s.close_to_tray);
  w.field("show_on_current_desktop");
  w.boolean(s.show_on_current_desktop);
  w.field("hide_from_dock_when_hidden");
  w.boolean(s.hide_from_dock_when_hidden);
  w.field("check_every");
  w.variant(s.check_every, CHECK_NAMES);
  w.field("auto_update");
  w.boolean(s.auto_update);
  w.field("batch_updates");
  w.boolean(s.batch_updates);
  w.field("notify");
  w.boolean(s.notify);
  w.field("prereleases");
  w.boolean(s.prereleases);
  w.field("nightly_enabled");
  w.boolean(s.nightly_enabled);
  w.field("versions");
  w.map(s.versions, [&](const VersionTrack& t) { w.track(t); });
  w.field("launcher_version");
  w.track(s.launcher_version);
  w.field("simultaneous_downloads");
  w.number(static_cast<unsigned>(s.simultaneous_downloads));
  w.field("preferred_kinds");
  w.list(s.preferred_kinds, [&](PackageKind k) { w.variant(k, KIND_NAMES); });
  w.field("preferred_kinds_explicit");
  if (s.preferred_kinds_explicit) {
    w.out += "Some(";
    w.boolean(*s.preferred_kinds_explicit);
    w.out += ')';
  } else {
    w.out += "None";
  }
  w.field("dismissed_notices");
  w.texts(s.dismissed_notices);
  w.field("read_notices");
  w.texts(s.read_notices);
  w.field("notified");
  w.map(s.notified, [&](const std::string& v) { w.text(v); });
  w.field("last_check");
  if (s.last_check) {
    w.out += "Some(";
    w.number(*s.last_check);
    w.out += ')';
  } else {
    w.out += "None";
  }
  w.field("hide_community_apps");
  w.boolean(s.hide_community_apps);
  w.field("hidden");
  w.texts(s.hidden);
  w.field("tray_hint_shown");
  w.boolean(s.tray_hint_shown);
  w.field("launches");
  w.map(s.launches, [&](std::uint32_t n) { w.number(n); });
  w.field("pinned");
  w.texts(s.pinned);
  w.field("launch_flags");
  w.map(s.launch_flags, [&](const std::string& v) { w.text(v); });
  w.field("fonts");
  w.out += '(';
  w.field("sample", true);
  w.text(s.fonts.sample);
  w.field("preset");
  w.text(s.fonts.preset);
  w.field("size");
  w.number(s.fonts.size);
  w.field("hide_download_note");
  w.boolean(s.fonts.hide_download_note);
  w.out += "))";
  if (w.error) return std::unexpected(EncodeError(EncodeErrorKind::NotUtf8, *w.error));
  return std::move(w.out);
}

std::expected<Settings, DecodeError> decode(std::string_view text) {
  auto value = nt::parse(text, {.max_depth = 128});
  if (!value) return std::unexpected(DecodeError{value.error().to_string()});
  Reader reader;
  Settings s;
  if (!reader.settings(*value, s)) return std::unexpected(DecodeError{std::move(reader.error)});
  return s;
}

std::optional<Settings> read_from(gui::Storage& storage) {
  auto text = storage.get_string(STORAGE_KEY);
  if (!text) return std::nullopt;
  auto settings = decode(*text);
  if (!settings) {
    LOG.debug("the stored settings cannot be decoded: {}", settings.error().message);
    if (storage.get_string(UNREADABLE_KEY) != text) storage.set_string(UNREADABLE_KEY, std::move(*text));
    return std::nullopt;
  }
  return std::move(*settings);
}

void write_to(gui::Storage& storage, const Settings& settings) {
  auto text = encode(settings);
  if (!text) {
    LOG.error("gui failed to encode data using tovrin_notation: {}", text.error().text);
    return;
  }
  storage.set_string(STORAGE_KEY, std::move(*text));
}

}  // namespace palevo_launcher_ui::settings
