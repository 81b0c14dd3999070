/*
 * Settings become stored text and back by walking the table `fields::SETTINGS`. For each field the
 * type of its codec picks a `write` or `read` overload, and those for optionals, lists, maps and
 * records call the overloads again for what they hold. `Writer` gathers text and `Reader` checks
 * parsed values, and both keep the first error they meet. `encode` and `decode` hand back either a
 * whole result or that error, and `read_from` and `write_to` tie them to the storage.
 */
#include "palevo_launcher_ui/settings_record.hpp"

#include <unicode/uchar.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <tovrin_log/log.hpp>
#include <tovrin_notation/notation.hpp>
#include <tovrin_utf8/decode.hpp>

#include "settings_record/fields.hpp"

namespace palevo_launcher_ui::settings {

namespace {

namespace nt = tovrin_notation;

const tovrin_log::Logger LOG{"palevo_launcher_ui::settings"};

// --- writing ---

bool needs_escape(char32_t c) {
  // The plain space is white space and a space separator as well, so it has to be let through
  // before either test.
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
  // Once `error` is set, `out` may hold an unclosed text, so it must not be used; `encode` checks
  // this before handing it out.
  std::string out;
  std::optional<std::string> error;

  void text(std::string_view s) {
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
      auto cp = next_code_point(s, i);
      if (!cp) {
        // Later bad texts don't replace the first error. The walk over the other fields goes on,
        // and its output is thrown away.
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
          // The named escapes above have already taken the tab, the line breaks, the null
          // character, the quotes and the backslash. Other code points are copied byte for byte,
          // `len` bytes at a time.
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
  // The enumerator's number is the index, so the names must stand in the enum's order, counted
  // from 0, and a value outside the table must not get here.
  template <class E, std::size_t N>
  void variant(E e, const std::array<const char*, N>& names) { out += names[static_cast<std::size_t>(e)]; }

  void track(const VersionTrack& t) {
    if (t.is_stable()) {
      out += "Stable";
    } else if (t.is_nightly()) {
      out += "Nightly";
    } else {
      // A pinned version 1.2.0 is written as Pinned("1.2.0"); the version goes through `text`, so
      // its quotes and odd characters are escaped.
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
      // `exchange` gives true on the first pass alone, so commas stand between the entries and
      // none trails.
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
  void field(std::string_view name, bool first = false) {
    if (!first) out += ',';
    out += name;
    out += ':';
  }
};

// --- reading ---

using Fields = std::vector<std::pair<std::string_view, const nt::Value*>>;

// Each check returns false through `fail`, and callers pass that false straight up. As the first
// message is kept, the error names the innermost place that failed.
struct Reader {
  std::string error;

  bool fail(std::string_view where, std::string_view what) {
    if (error.empty()) error = fmt::format("{}: {}", where, what);
    return false;
  }

  // A record with or without its type's name; `()` is a record without fields.
  bool record(const nt::Value& v, std::string_view type, std::string_view where, Fields& out) {
    // `out` receives views and pointers into `v`, so the parsed value has to outlive it.
    out.clear();
    auto name_ok = [&](const std::string& name) { return name.empty() || name == type; };
    if (v.is<nt::Unit>()) return true;
    if (const auto* s = v.get<nt::Struct>()) {
      if (!name_ok(s->name)) return fail(where, fmt::format("expected the record {}, found {}", type, s->name));
      for (const auto& [k, f] : s->fields) {
        // A field that stands twice is an error even when its name is unknown, whereas a repeated
        // map key is accepted. Records are short, so a plain scan will do.
        for (const auto& [seen, _] : out) {
          if (seen == k) return fail(where, fmt::format("the field {} stands twice", k));
        }
        out.emplace_back(k, &f);
      }
      return true;
    }
    // An empty tuple is taken as a record without fields, under the same rule for its name; a
    // tuple with items isn't a record.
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
    // Whole numbers may arrive as unsigned or signed values, so both are taken. The last two cases
    // differ only in the message: a negative number, or no whole number at all.
    if (const auto* u = v.get<std::uint64_t>()) {
      n = *u;
    } else if (const auto* i = v.get<std::int64_t>(); i != nullptr && *i >= 0) {
      n = static_cast<std::uint64_t>(*i);
    } else if (v.is<std::int64_t>()) {
      return fail(where, "a negative number");
    } else {
      return fail(where, "expected a whole number");
    }
    // Checked before the cast, which would wrap: 300 for an 8-bit field fails with "300 is above
    // 255" instead of becoming 44.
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
      // The upper half of the unsigned range doesn't fit a signed 64-bit number and is refused.
      if (*u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return fail(where, "the number is out of range");
      }
      out = static_cast<std::int64_t>(*u);
      return true;
    }
    return fail(where, "expected a whole number");
  }
  // The place of the name is the enum's value, the reverse of `Writer::variant`: "Updates" stands
  // third among the filters and gives the value 2. Names must match in full, case included.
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
    // Stable and Nightly stand as bare names, while Pinned is a named tuple that must hold exactly
    // one text.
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
    // Read into a local first, so a failed inner read leaves `out` as it was.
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
    // Cleared first and then filled entry by entry, so after a failure `out` holds the entries
    // read so far. `decode` drops the whole record in that case.
    out.clear();
    for (const auto& [k, value] : m->entries) {
      const auto* key = k.string();
      if (key == nullptr) return fail(where, "a map key is not a text");
      T item{};
      if (!inner(value, item)) return false;
      // {"a":1,"a":2} ends as a single entry with 2; a plain insert would keep 1.
      out.insert_or_assign(*key, std::move(item));
    }
    return true;
  }
  // Into a vector, or into a set, which drops the repeats.
  template <class L>
  bool list(const nt::Value& v, std::string_view where, L& out, auto&& inner) {
    const auto* l = v.get<nt::List>();
    if (l == nullptr) return fail(where, "expected a list");
    out.clear();
    for (const auto& item : l->items) {
      typename L::value_type value{};
      if (!inner(item, value)) return false;
      // Inserting at the end appends to a vector; for a set the position is a mere hint and the
      // set keeps its own order.
      out.insert(out.end(), std::move(value));
    }
    return true;
  }
};

// --- each field by its codec ---

void write(Writer& w, fields::Boolean, bool value) { w.boolean(value); }
void write(Writer& w, fields::Text, const std::string& value) { w.text(value); }
void write(Writer& w, fields::Track, const VersionTrack& value) { w.track(value); }
void write(Writer& w, fields::Signed, std::int64_t value) { w.number(value); }
template <class T>
void write(Writer& w, fields::Unsigned<T>, T value) {
  // Widened so that fields of different widths share one way of being formatted.
  w.number(static_cast<std::uint64_t>(value));
}
template <class E, std::size_t N>
void write(Writer& w, const fields::Variant<E, N>& codec, E value) {
  w.variant(value, codec.names);
}
template <class C, class T>
void write(Writer& w, const fields::Optional<C>& codec, const std::optional<T>& value) {
  if (!value) {
    w.out += "None";
    return;
  }
  w.out += "Some(";
  // The overload is chosen when the template is instantiated. Lookup through `Writer` also finds
  // overloads declared further down, so codecs can nest whatever their order here.
  write(w, codec.inner, *value);
  w.out += ')';
}
template <class C, class L>
void write(Writer& w, const fields::List<C>& codec, const L& value) {
  w.list(value, [&](const auto& item) { write(w, codec.item, item); });
}
template <class C, class M>
void write(Writer& w, const fields::Map<C>& codec, const M& value) {
  w.map(value, [&](const auto& item) { write(w, codec.value, item); });
}
template <class R, class Fs>
void write(Writer& w, const fields::Record<R, Fs>& codec, const R& value) {
  w.out += '(';
  bool first = true;
  // Writes each field of the table, defaults included, in the table's order.
  fields::each(codec, [&](const auto& f) {
    w.field(f.name, std::exchange(first, false));
    write(w, f.codec, value.*f.member);
  });
  w.out += ')';
}

bool read(Reader& r, fields::Boolean, const nt::Value& v, std::string_view where, bool& out) {
  return r.boolean(v, where, out);
}
bool read(Reader& r, fields::Text, const nt::Value& v, std::string_view where, std::string& out) {
  return r.text(v, where, out);
}
bool read(Reader& r, fields::Track, const nt::Value& v, std::string_view where, VersionTrack& out) {
  return r.track(v, where, out);
}
bool read(Reader& r, fields::Signed, const nt::Value& v, std::string_view where, std::int64_t& out) {
  return r.signed_number(v, where, out);
}
template <class T>
bool read(Reader& r, fields::Unsigned<T>, const nt::Value& v, std::string_view where, T& out) {
  return r.unsigned_number(v, where, out);
}
template <class E, std::size_t N>
bool read(Reader& r, const fields::Variant<E, N>& codec, const nt::Value& v, std::string_view where, E& out) {
  // An older name is tried before the current ones: "InspiredBy" reads as `SortKey::Suite`.
  // Writing uses the current names, so the next save stores "Suite". The emptiness test keeps a
  // codec without an older name from matching.
  if (const auto* id = v.get<nt::Ident>(); id != nullptr && !codec.older.empty() && id->name == codec.older) {
    out = codec.older_value;
    return true;
  }
  return r.variant(v, where, codec.names, out);
}
template <class C, class T>
bool read(Reader& r, const fields::Optional<C>& codec, const nt::Value& v, std::string_view where,
          std::optional<T>& out) {
  return r.optional(v, where, out, [&](const nt::Value& x, T& value) { return read(r, codec.inner, x, where, value); });
}
template <class C, class L>
bool read(Reader& r, const fields::List<C>& codec, const nt::Value& v, std::string_view where, L& out) {
  // Items are reported under the list's own name, without their position.
  return r.list(v, where, out, [&](const nt::Value& x, auto& item) { return read(r, codec.item, x, where, item); });
}
template <class C, class M>
bool read(Reader& r, const fields::Map<C>& codec, const nt::Value& v, std::string_view where, M& out) {
  return r.map(v, where, out, [&](const nt::Value& x, auto& item) { return read(r, codec.value, x, where, item); });
}
// `where` names the record in errors, `prefix` goes before its fields' names.
template <class R, class Fs>
bool read_record(Reader& r, const fields::Record<R, Fs>& codec, const nt::Value& v, std::string_view where,
                 std::string_view prefix, R& out) {
  Fields stored;
  if (!r.record(v, codec.type, where, stored)) return false;
  out = R{};
  fields::each(codec, [&](const auto& f) {
    if (f.empty_when_absent) out.*f.member = {};
  });
  for (const auto& [name, value] : stored) {
    // Stays true when no field has this name, so unknown fields are skipped, and they are lost at
    // the next save.
    bool ok = true;
    fields::each(codec, [&](const auto& f) {
      if (f.name != name) return;
      // The outermost record has an empty prefix and a nested one its own name and a dot, so a bad
      // size in the fonts is reported at "fonts.size".
      const std::string field_where = std::string(prefix) + std::string(name);
      ok = read(r, f.codec, *value, field_where, out.*f.member);
    });
    if (!ok) return false;
  }
  return true;
}
template <class R, class Fs>
bool read(Reader& r, const fields::Record<R, Fs>& codec, const nt::Value& v, std::string_view where, R& out) {
  return read_record(r, codec, v, where, std::string(where) + ".", out);
}

}  // namespace

std::expected<std::string, EncodeError> encode(const Settings& s) {
  Writer w;
  w.out.reserve(1024);
  write(w, fields::SETTINGS, s);
  // Tested after the whole walk, since the writers return nothing. One text that isn't UTF-8 fails
  // the whole record.
  if (w.error) return std::unexpected(EncodeError(EncodeErrorKind::NotUtf8, *w.error));
  return std::move(w.out);
}

std::expected<Settings, DecodeError> decode(std::string_view text) {
  // The depth limit bounds how far nested input can make the parser go. The parsed value stays
  // alive until the end of the function, as the reader holds views into it.
  auto value = nt::parse(text, {.max_depth = 128});
  if (!value) return std::unexpected(DecodeError{value.error().to_string()});
  Reader reader;
  Settings s;
  if (!read_record(reader, fields::SETTINGS, *value, "settings", "", s))
    return std::unexpected(DecodeError{std::move(reader.error)});
  return s;
}

// None means either that nothing is stored or that the text can't be decoded. The settings come
// back as stored; `migrate` isn't run here.
std::optional<Settings> read_from(gui::Storage& storage) {
  auto text = storage.get_string(STORAGE_KEY);
  if (!text) return std::nullopt;
  auto settings = decode(*text);
  if (!settings) {
    LOG.debug("the stored settings cannot be decoded: {}", settings.error().message);
    // Sets the undecodable text aside under its own key, because the next `write_to` replaces the
    // one under `STORAGE_KEY`. The comparison avoids storing the same text again on each start,
    // and a different unreadable text replaces the earlier copy.
    if (storage.get_string(UNREADABLE_KEY) != text) storage.set_string(UNREADABLE_KEY, std::move(*text));
    return std::nullopt;
  }
  return std::move(*settings);
}

// When encoding fails, the error is logged and the text already stored stays in place, so the last
// good settings survive; the caller isn't told.
void write_to(gui::Storage& storage, const Settings& settings) {
  auto text = encode(settings);
  if (!text) {
    LOG.error("gui failed to encode data using tovrin_notation: {}", text.error().text);
    return;
  }
  storage.set_string(STORAGE_KEY, std::move(*text));
}

}  // namespace palevo_launcher_ui::settings
