#include "nightly/transaction.hpp"

#include <array>
#include <limits>
#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tovrin_json/json.hpp"
#include "tovrin_log/log.hpp"
#include <tovrin_i18n/utf8.hpp>

namespace palevo_launcher_native::nightly_transaction {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::array<std::string_view, 5> TAGS{"Header", "Created", "Metadata", "Plan", "Clean"};
constexpr std::string_view INVALID_UTF8 = "path contains invalid UTF-8 characters";

// ---- encoding ----

void put_string(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20) {
          out += fmt::format("\\u{:04x}", u);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

bool put_path(std::string& out, std::string_view path) {
  if (!tovrin_i18n::utf8::valid(path)) return false;
  put_string(out, path);
  return true;
}

void put_identity(std::string& out, const Identity& id) {
  out += "{\"device\":";
  put_string(out, id.device);
  out += ",\"node\":";
  put_string(out, id.node);
  out += '}';
}

bool put_node(std::string& out, const Node& node) {
  out += "{\"path\":";
  if (!put_path(out, node.path)) return false;
  out += ",\"id\":";
  put_identity(out, node.id);
  out += node.directory ? ",\"directory\":true}" : ",\"directory\":false}";
  return true;
}

bool put_nodes(std::string& out, const std::vector<Node>& nodes) {
  out += '[';
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i) out += ',';
    if (!put_node(out, nodes[i])) return false;
  }
  out += ']';
  return true;
}

bool put_record(std::string& out, const std::optional<manifest::Record>& record) {
  auto text = manifest::record_to_compact(record);
  if (!text) return false;
  out += *text;
  return true;
}

bool put_plan(std::string& out, const Plan& plan) {
  out += "{\"previous\":";
  if (!put_record(out, plan.previous)) return false;
  out += ",\"next\":";
  if (!put_record(out, plan.next)) return false;
  out += ",\"root\":";
  put_identity(out, plan.root);
  out += plan.created_root ? ",\"created_root\":true" : ",\"created_root\":false";
  out += ",\"directories\":";
  if (!put_nodes(out, plan.directories)) return false;
  out += ",\"new_directories\":";
  if (!put_nodes(out, plan.new_directories)) return false;
  out += ",\"old\":";
  if (!put_nodes(out, plan.old)) return false;
  out += ",\"new\":";
  if (!put_nodes(out, plan.new_)) return false;
  out += ",\"directory_moves\":[";
  for (std::size_t i = 0; i < plan.directory_moves.size(); ++i) {
    if (i) out += ',';
    if (!put_path(out, plan.directory_moves[i])) return false;
  }
  out += "]}";
  return true;
}

// ---- decoding ----

struct Fault {
  std::string message;
};

template <typename T>
using Decoded = std::expected<T, Fault>;

std::unexpected<Fault> fault(std::string message) { return std::unexpected(Fault{std::move(message)}); }

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::string: return fmt::format("string {}", value.dump());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", value.dump());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

std::unexpected<Fault> invalid_type(const Json& value, std::string_view expected) {
  return fault(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

std::string one_of(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

Decoded<std::string> text(const Json& value) {
  if (!value.is_string()) return invalid_type(value, "a string");
  return value.get<std::string>();
}

Decoded<bool> boolean(const Json& value) {
  if (!value.is_boolean()) return invalid_type(value, "a boolean");
  return value.get<bool>();
}

Decoded<std::uint32_t> u32(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > std::numeric_limits<std::uint32_t>::max()) return fault(fmt::format("invalid value: integer `{}`, expected u32", n));
    return static_cast<std::uint32_t>(n);
  }
  if (value.is_number_integer()) return fault(fmt::format("invalid value: integer `{}`, expected u32", value.dump()));
  return invalid_type(value, "u32");
}

Decoded<Identity> identity(const Json& value) {
  auto id = nightly_fs::identity_from_json(nlohmann::json::parse(value.dump()));
  if (!id) return fault(id.error().text);
  return *id;
}

Decoded<std::optional<manifest::Record>> record(const Json& value) {
  auto read = manifest::record_from_compact(value.dump());
  if (!read) return fault(read.error().text);
  return *read;
}

// Reads a struct given as an object (any member order) or as an array of its fields in order.
// `field` decodes member `index` of `names`; `optional_fields` may be left out.
template <typename Read>
Decoded<void> read_struct(const Json& value, std::string_view what, std::span<const std::string_view> names,
                          std::span<const bool> optional_fields, Read&& field) {
  if (value.is_array()) {
    if (value.size() != names.size())
      return fault(fmt::format("invalid length {}, expected {} with {} elements", value.size(), what, names.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (auto ok = field(i, value[i]); !ok) return ok;
    }
    return {};
  }
  if (!value.is_object()) return invalid_type(value, what);
  std::vector<bool> seen(names.size(), false);
  for (const auto& [key, member] : value.items()) {
    std::size_t i = 0;
    while (i < names.size() && names[i] != key) ++i;
    if (i == names.size()) return fault(fmt::format("unknown field `{}`, expected {}", key, one_of(names)));
    seen[i] = true;
    if (auto ok = field(i, member); !ok) return ok;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!seen[i] && !optional_fields[i]) return fault(fmt::format("missing field `{}`", names[i]));
  }
  return {};
}

Decoded<Header> header(const Json& value) {
  static constexpr std::array<std::string_view, 4> NAMES{"version", "app", "apps", "stage"};
  static constexpr std::array<bool, 4> OPTIONAL{};
  Header out;
  auto ok = read_struct(value, "struct Header", NAMES, OPTIONAL, [&](std::size_t i, const Json& v) -> Decoded<void> {
    switch (i) {
      case 0: { auto n = u32(v); if (!n) return std::unexpected(n.error()); out.version = *n; return {}; }
      case 1: { auto t = text(v); if (!t) return std::unexpected(t.error()); out.app = *t; return {}; }
      default: {
        auto id = identity(v);
        if (!id) return std::unexpected(id.error());
        (i == 2 ? out.apps : out.stage) = *id;
        return {};
      }
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Decoded<Node> node(const Json& value) {
  static constexpr std::array<std::string_view, 3> NAMES{"path", "id", "directory"};
  static constexpr std::array<bool, 3> OPTIONAL{};
  Node out;
  auto ok = read_struct(value, "struct Node", NAMES, OPTIONAL, [&](std::size_t i, const Json& v) -> Decoded<void> {
    if (i == 0) { auto t = text(v); if (!t) return std::unexpected(t.error()); out.path = *t; return {}; }
    if (i == 1) { auto id = identity(v); if (!id) return std::unexpected(id.error()); out.id = *id; return {}; }
    auto b = boolean(v);
    if (!b) return std::unexpected(b.error());
    out.directory = *b;
    return {};
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Decoded<std::vector<Node>> nodes(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  std::vector<Node> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto n = node(item);
    if (!n) return std::unexpected(n.error());
    out.push_back(std::move(*n));
  }
  return out;
}

Decoded<PlanBox> plan(const Json& value) {
  static constexpr std::array<std::string_view, 9> NAMES{"previous", "next", "root", "created_root", "directories",
                                                         "new_directories", "old", "new", "directory_moves"};
  static constexpr std::array<bool, 9> OPTIONAL{true, true, false, false, false, false, false, false, false};
  auto out = std::make_unique<Plan>();
  auto ok = read_struct(value, "struct Plan", NAMES, OPTIONAL, [&](std::size_t i, const Json& v) -> Decoded<void> {
    switch (i) {
      case 0:
      case 1: {
        auto r = record(v);
        if (!r) return std::unexpected(r.error());
        (i == 0 ? out->previous : out->next) = std::move(*r);
        return {};
      }
      case 2: { auto id = identity(v); if (!id) return std::unexpected(id.error()); out->root = *id; return {}; }
      case 3: { auto b = boolean(v); if (!b) return std::unexpected(b.error()); out->created_root = *b; return {}; }
      case 8: {
        if (!v.is_array()) return invalid_type(v, "a sequence");
        for (const auto& item : v) {
          auto t = text(item);
          if (!t) return std::unexpected(t.error());
          out->directory_moves.push_back(std::move(*t));
        }
        return {};
      }
      default: {
        auto list = nodes(v);
        if (!list) return std::unexpected(list.error());
        auto& target = i == 4 ? out->directories : i == 5 ? out->new_directories : i == 6 ? out->old : out->new_;
        target = std::move(*list);
        return {};
      }
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return out;
}

Decoded<Clean> clean(const Json& value) {
  if (!value.is_object()) return invalid_type(value, "struct variant Entry::Clean");
  Clean out;
  for (const auto& [key, member] : value.items()) {
    if (key != "committed") return fault(fmt::format("unknown field `{}`, expected `committed`", key));
    if (member.is_null()) continue;
    auto b = boolean(member);
    if (!b) return std::unexpected(b.error());
    out.committed = *b;
  }
  return out;
}

Decoded<std::size_t> tag(const Json& value, bool object_form) {
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (object_form && value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return invalid_type(value, "variant identifier");
  }
  for (std::size_t i = 0; i < TAGS.size(); ++i) {
    if (TAGS[i] == name) return i;
  }
  return fault(fmt::format("unknown variant `{}`, expected {}", name, one_of(TAGS)));
}

Decoded<Entry> payload(std::size_t kind, const Json& value) {
  switch (kind) {
    case 0: { auto h = header(value); if (!h) return std::unexpected(h.error()); return Entry{std::move(*h)}; }
    case 1: { auto n = node(value); if (!n) return std::unexpected(n.error()); return Entry{Created{std::move(*n)}}; }
    case 2: { auto n = node(value); if (!n) return std::unexpected(n.error()); return Entry{Metadata{std::move(*n)}}; }
    case 3: { auto p = plan(value); if (!p) return std::unexpected(p.error()); return Entry{std::move(*p)}; }
    default: { auto c = clean(value); if (!c) return std::unexpected(c.error()); return Entry{*c}; }
  }
}

Decoded<Entry> entry(const Json& value) {
  if (value.is_array()) {
    if (value.size() != 2) return fault(fmt::format("invalid length {}, expected adjacently tagged enum Entry", value.size()));
    auto kind = tag(value[0], false);
    if (!kind) return std::unexpected(kind.error());
    return payload(*kind, value[1]);
  }
  if (!value.is_object()) return invalid_type(value, "adjacently tagged enum Entry");
  const Json* tag_value = nullptr;
  const Json* payload_value = nullptr;
  for (const auto& [key, member] : value.items()) {
    if (key == "type") {
      tag_value = &member;
    } else if (key == "value") {
      payload_value = &member;
    } else {
      return fault(fmt::format("unknown field `{}`, expected `type` or `value`", key));
    }
  }
  if (!tag_value) return fault("missing field `type`");
  auto kind = tag(*tag_value, true);
  if (!kind) return std::unexpected(kind.error());
  if (!payload_value) return fault("missing field `value`");
  return payload(*kind, *payload_value);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the first JSON value of `text` ends, or the end-of-input message when it never does.
// Syntax inside the value is left to the JSON reader.
std::expected<std::size_t, std::string> value_end(std::string_view text) {
  std::vector<char> open;
  bool in_string = false;
  bool started = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
        if (open.empty()) return i + 1;
      }
      continue;
    }
    if (is_space(c)) {
      if (started && open.empty()) return i;
      continue;
    }
    if (c == '"') {
      if (started && open.empty()) return i;
      in_string = true;
      started = true;
    } else if (c == '{' || c == '[') {
      if (started && open.empty()) return i;
      open.push_back(c);
      started = true;
    } else if (c == '}' || c == ']') {
      if (open.empty()) return i;
      open.pop_back();
      if (open.empty()) return i + 1;
    } else {
      started = true;
    }
  }
  if (in_string) return std::unexpected(std::string("EOF while parsing a string"));
  if (!open.empty()) return std::unexpected(std::string(open.back() == '{' ? "EOF while parsing an object" : "EOF while parsing a list"));
  if (!started) return std::unexpected(std::string("EOF while parsing a value"));
  return text.size();
}

std::string at(std::string_view text, std::size_t offset, std::string_view message) {
  const auto [line, column] = tovrin_json::line_column(text, offset);
  return fmt::format("{} at line {} column {}", message, line, column);
}

}  // namespace

bool same_entry(const Entry& a, const Entry& b) {
  if (a.index() != b.index()) return false;
  if (const auto* p = std::get_if<PlanBox>(&a)) {
    const auto& q = std::get<PlanBox>(b);
    return (*p && q) ? **p == *q : !*p && !q;
  }
  return a == b;
}

nightly_profile::Result<std::string> encode_entry(const Entry& entry) {
  std::string out;
  out.reserve(128);
  out += "{\"type\":";
  put_string(out, TAGS[entry.index()]);
  out += ",\"value\":";
  bool ok = true;
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Header>) {
          out += "{\"version\":" + std::to_string(value.version) + ",\"app\":";
          put_string(out, value.app);
          out += ",\"apps\":";
          put_identity(out, value.apps);
          out += ",\"stage\":";
          put_identity(out, value.stage);
          out += '}';
        } else if constexpr (std::is_same_v<T, Created> || std::is_same_v<T, Metadata>) {
          ok = put_node(out, value.node);
        } else if constexpr (std::is_same_v<T, PlanBox>) {
          if (!value) tovrin_log::fatal("palevo_launcher_native::nightly_transaction", "a plan record without its plan");
          ok = put_plan(out, *value);
        } else {
          out += !value.committed ? "{\"committed\":null}" : *value.committed ? "{\"committed\":true}" : "{\"committed\":false}";
        }
      },
      entry);
  if (!ok) return nightly_profile::failed(nightly_profile::ErrorKind::Damaged, INVALID_UTF8);
  out += '}';
  return out;
}

nightly_profile::Result<Entry> decode_entry(std::string_view line) {
  const auto damaged = [](std::string why) { return nightly_profile::failed(nightly_profile::ErrorKind::Damaged, why); };
  std::size_t start = 0;
  while (start < line.size() && is_space(line[start])) ++start;
  auto end = value_end(line.substr(start));
  if (!end) return damaged(at(line, line.size(), end.error()));
  const std::size_t stop = start + *end;
  for (std::size_t i = stop; i < line.size(); ++i) {
    if (!is_space(line[i])) return damaged(at(line, i + 1, "trailing characters"));
  }
  const auto body = line.substr(0, stop);
  auto value = tovrin_json::parse_ordered(body, {.allow_duplicate_members = false, .max_depth = 127});
  if (!value) {
    const auto& e = value.error();
    std::string message = e.message;
    if (e.kind == tovrin_json::ErrorKind::TooDeep) {
      message = "recursion limit exceeded";
    } else if (e.kind == tovrin_json::ErrorKind::DuplicateMember) {
      constexpr std::string_view PREFIX = "duplicate member \"";
      if (message.starts_with(PREFIX) && message.size() > PREFIX.size()) {
        message = fmt::format("duplicate field `{}`", message.substr(PREFIX.size(), message.size() - PREFIX.size() - 1));
      }
    }
    return damaged(fmt::format("{} at line {} column {}", message, e.line, e.column));
  }
  auto decoded = entry(*value);
  if (!decoded) return damaged(at(line, stop, decoded.error().message));
  return std::move(*decoded);
}

}  // namespace palevo_launcher_native::nightly_transaction
