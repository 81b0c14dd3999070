#include "tovrin_keymap/command.hpp"

#include <tovrin_json/json.hpp>

#include <cmath>

#include "text.hpp"

namespace tovrin_keymap::command {

namespace {

// Doubles that hold an integer are written as one, so 5 and 5.0 (equal JSON values) share a key text.
constexpr double EXACT_INTEGER_LIMIT = 9007199254740992.0;  // 2^53

void write_double(double v, std::string& out) {
  if (!std::isfinite(v)) {
    out += "null";  // what JSON itself allows for them
  } else if (std::trunc(v) == v && std::fabs(v) <= EXACT_INTEGER_LIMIT) {
    fmt::format_to(std::back_inserter(out), "{}", static_cast<std::int64_t>(v));
  } else {
    fmt::format_to(std::back_inserter(out), "{}", v);
  }
}

}  // namespace

bool CommandRef::has_argument() const { return !(value.is_null() || (value.is_object() && value.empty())); }

std::string CommandRef::key_text() const {
  if (!has_argument()) return id;
  std::string out = id;
  out += ' ';
  write_canonical(value, out);
  return out;
}

std::optional<CommandRef> CommandRef::parse_key(std::string_view text) {
  if (text.size() > KEY_TEXT_LIMIT) return std::nullopt;
  CommandRef ref;
  const auto space = text.find(' ');
  if (space == std::string_view::npos) {
    ref.id = std::string(text);
  } else {
    auto value = tovrin_json::parse(text.substr(space + 1));
    if (!value) return std::nullopt;
    ref.id = std::string(text.substr(0, space));
    ref.value = std::move(*value);
  }
  if (ref.id.empty() || text::has_white_space(ref.id)) return std::nullopt;
  return ref;
}

bool CommandRef::operator==(const CommandRef& other) const {
  if (id != other.id) return false;
  if (!has_argument() && !other.has_argument()) return true;
  return value == other.value;
}

void write_string(std::string_view text, std::string& out) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_canonical(const nlohmann::json& value, std::string& out) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded: out += "null"; return;
    case T::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case T::number_integer: fmt::format_to(std::back_inserter(out), "{}", value.get<std::int64_t>()); return;
    case T::number_unsigned: fmt::format_to(std::back_inserter(out), "{}", value.get<std::uint64_t>()); return;
    case T::number_float: write_double(value.get<double>(), out); return;
    case T::string: write_string(value.get_ref<const std::string&>(), out); return;
    case T::binary: out += "null"; return;
    case T::array: {
      out += '[';
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ',';
        first = false;
        write_canonical(item, out);
      }
      out += ']';
      return;
    }
    case T::object: {
      // The object map orders keys by their bytes already.
      const auto& members = value.get_ref<const nlohmann::json::object_t&>();
      out += '{';
      bool first = true;
      for (const auto& [k, v] : members) {
        if (!first) out += ',';
        first = false;
        write_string(k, out);
        out += ':';
        write_canonical(v, out);
      }
      out += '}';
      return;
    }
  }
}

}  // namespace tovrin_keymap::command
