/*
 * Turns the text of a size document into a checked SizeSet or a list of faults. parse_sizes gives
 * up at the first fault in the byte size, JSON, schema or version, then gathers the faults of id,
 * name and base together. walk descends the base tree and writes each value straight into a
 * SizeBase through the field pointers that the leaves hold. It also notes which leaves it filled,
 * so that parse_sizes can list the rest as missing. validate runs last, on a set that has no
 * earlier fault.
 */
#include "format_sizes.hpp"

#include <cmath>
#include <limits>

#include <tovrin_json/json.hpp>

namespace tovrin_theme::format::sizes {

namespace {

using tovrin_theme::sizes::Leaf;
using tovrin_theme::sizes::LeafSlot;
using tovrin_theme::sizes::SizeBase;
using tovrin_theme::sizes::SizeSet;
using tokens::type_motion::FontSlot;

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Nearest 32-bit float; beyond its range the value becomes an infinity rather than undefined.
float to_float(double v) {
  // NaN and the infinities skip this branch, and the cast below keeps them as they are.
  if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) {
    return v > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(v);
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '.';
    out += parts[i];
  }
  return out;
}

// Stores the value into the leaf's field, or says why it can't.
std::optional<ErrorKind> read_leaf(const Leaf& leaf, const nlohmann::json& v) {
  // The leaf is const, but its slot holds a pointer to a field, so the assignment lands in the
  // SizeBase the leaves were made from. On a fault the field is left untouched.
  if (auto n = std::get_if<LeafSlot::Number>(&leaf.slot.kind)) {
    if (!v.is_number()) return ErrorKind::WrongType{"a number"};
    *n->field = to_float(v.get<double>());
  } else if (auto l = std::get_if<LeafSlot::Length>(&leaf.slot.kind)) {
    // Only the type is tested here, so the number is stored whatever its range; parse_sizes passes
    // the finished set to validate.
    if (v.is_number()) {
      *l->field = to_float(v.get<double>());
    } else if (v.is_string() && v.get_ref<const std::string&>() == "full") {
      *l->field = tokens::FULL_RADIUS;
    } else {
      return ErrorKind::BadValue{R"(a length: a number of 0 or more, or "full")"};
    }
  } else if (auto f = std::get_if<LeafSlot::Font>(&leaf.slot.kind)) {
    if (!v.is_string()) return ErrorKind::WrongType{"a string"};
    const auto& s = v.get_ref<const std::string&>();
    if (s == "ui") {
      *f->field = FontSlot::Ui;
    } else if (s == "ui_semibold") {
      *f->field = FontSlot::UiSemibold;
    } else if (s == "mono") {
      *f->field = FontSlot::Mono;
    } else {
      return ErrorKind::BadValue{R"("ui", "ui_semibold" or "mono")"};
    }
  } else if (auto e = std::get_if<LeafSlot::Edge>(&leaf.slot.kind)) {
    if (!v.is_string() || v.get_ref<const std::string&>() != "flat") return ErrorKind::BadValue{R"("flat")"};
    *e->field = tokens::Edge{};
  }
  return std::nullopt;
}

// Tells whether the path is an inner node of the tree. For a leaf at "base.size.button",
// "base.size" passes, while "base.si" fails because the next character isn't a dot. The length
// test must come first, since it keeps the index into the leaf's path in range.
bool is_prefix_of_leaf(const std::vector<Leaf>& leaves, const std::string& dotted) {
  for (const Leaf& leaf : leaves) {
    if (leaf.path.size() > dotted.size() && leaf.path.starts_with(dotted) && leaf.path[dotted.size()] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

FormatError err(const std::vector<std::string>& path, ErrorKind kind) { return FormatError{path, std::move(kind)}; }

// Text without a dot gives one part, and empty text gives one empty part. For the last part dot is
// npos, and substr cuts the huge length down to what is left.
std::vector<std::string> path_of(std::string_view dotted) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = dotted.find('.', start);
    out.emplace_back(dotted.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

void walk(const nlohmann::json& object, std::vector<std::string>& stack, const std::vector<Leaf>& leaves,
          const LeafIndex& index, std::set<std::size_t>& filled, FormatErrors& errors) {
  for (const auto& [key, value] : object.items()) {
    stack.push_back(key);
    std::string dotted = join(stack);
    // Leaves are looked up before inner nodes, so an object placed where a value belongs reaches
    // read_leaf and is refused there for its type.
    if (auto it = index.find(dotted); it != index.end()) {
      if (auto fault = read_leaf(leaves[it->second], value)) {
        errors.push_back(err(stack, std::move(*fault)));
      } else {
        filled.insert(it->second);
      }
    } else if (is_prefix_of_leaf(leaves, dotted)) {
      if (value.is_object()) {
        walk(value, stack, leaves, index, filled, errors);
      } else {
        errors.push_back(err(stack, ErrorKind::WrongType{"an object"}));
      }
    } else {
      // An unknown member is reported once and not descended into, so nothing below it adds more
      // faults.
      errors.push_back(err(stack, ErrorKind::UnknownToken{}));
    }
    // Every branch above ends here, which gives the caller its path back unchanged for the next
    // member.
    stack.pop_back();
  }
}

std::expected<SizeSet, FormatErrors> parse_sizes(std::string_view text) {
  auto fail = [](std::vector<std::string> path, ErrorKind kind) {
    return std::unexpected(FormatErrors{err(path, std::move(kind))});
  };
  // The limit is tested before parsing, so an oversized text costs no parse. A byte order mark
  // counts towards the size.
  if (text.size() > MAX_DOCUMENT_BYTES) return fail({}, ErrorKind::TooLarge{text.size()});
  if (text.starts_with(BOM)) text.remove_prefix(BOM.size());

  // Members sorted by key; of a repeated key the last wins.
  auto parsed = tovrin_json::parse(text, {.allow_duplicate_members = true, .max_depth = 128});
  if (!parsed) return fail({}, ErrorKind::NotJson{parsed.error().to_string()});
  const nlohmann::json& root = *parsed;
  if (!root.is_object()) return fail({}, ErrorKind::NotObject{});

  // The schema comes before the version and the remaining members, because they are only worth
  // judging in a document of this kind.
  auto schema = root.find("schema");
  if (schema == root.end()) return fail({"schema"}, ErrorKind::Missing{});
  if (!schema->is_string()) return fail({"schema"}, ErrorKind::WrongType{"a string"});
  if (schema->get_ref<const std::string&>() != SCHEMA) {
    return fail({"schema"}, ErrorKind::WrongSchema{schema->get<std::string>(), std::string(SCHEMA)});
  }

  auto version = root.find("schema_version");
  // A missing member, a string, a fraction, a negative number and 0 all end here. With the next
  // test this leaves 1 as the one version accepted. The type is tested before get, which would
  // throw on a string.
  if (version == root.end() || !version->is_number_unsigned() || version->get<std::uint64_t>() == 0) {
    return fail({"schema_version"}, ErrorKind::BadVersion{});
  }
  if (auto v = version->get<std::uint64_t>(); v >= 2) return fail({"schema_version"}, ErrorKind::NewerVersion{v});

  // From here on faults are collected instead of returned at once, so one run can show several.
  FormatErrors errors;
  std::optional<std::string> id;
  if (auto it = root.find("id"); it == root.end()) {
    errors.push_back(err({"id"}, ErrorKind::Missing{}));
  } else if (!it->is_string()) {
    errors.push_back(err({"id"}, ErrorKind::WrongType{"a string"}));
  } else if (auto ok = id::check_form(it->get_ref<const std::string&>()); !ok) {
    errors.push_back(err({"id"}, ErrorKind::BadId{ok.error()}));
  } else {
    id = it->get<std::string>();
  }

  std::optional<std::string> name;
  // The name is optional, and null counts as absent; the id then stands in for it below.
  if (auto it = root.find("name"); it != root.end() && !it->is_null()) {
    if (it->is_string()) {
      name = it->get<std::string>();
    } else {
      errors.push_back(err({"name"}, ErrorKind::WrongType{"a string"}));
    }
  }

  SizeBase base{};
  // The leaves point into base, so base must stay where it is while they are in use. The index
  // maps each leaf's path to its position in the list, and filled holds the same positions.
  auto leaves = tovrin_theme::sizes::leaves(base);
  LeafIndex index;
  for (std::size_t i = 0; i < leaves.size(); ++i) index.emplace(leaves[i].path, i);
  std::set<std::size_t> filled;

  auto base_it = root.find("base");
  bool base_is_object = base_it != root.end() && base_it->is_object();
  if (base_is_object) {
    std::vector<std::string> stack{"base"};
    walk(*base_it, stack, leaves, index, filled, errors);
  } else if (base_it == root.end() || base_it->is_null()) {
    errors.push_back(err({"base"}, ErrorKind::Missing{}));
  } else {
    errors.push_back(err({"base"}, ErrorKind::WrongType{"an object"}));
  }
  // Missing leaves are listed only when base was an object; otherwise its single fault would be
  // followed by one for every leaf.
  if (base_is_object) {
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      if (!filled.contains(i)) errors.push_back(err(path_of(leaves[i].path), ErrorKind::Missing{}));
    }
  }

  // Each branch that leaves id empty has also added a fault, so the list returned here is never
  // empty.
  if (!id || !errors.empty()) return std::unexpected(std::move(errors));
  SizeSet set{*id, name ? *name : *id, base};
  if (auto checked = set.validate(); !checked) return std::unexpected(std::move(checked.error()));
  return set;
}

}  // namespace tovrin_theme::format::sizes
