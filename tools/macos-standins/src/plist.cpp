#include "plist.hpp"

#include "common.hpp"

#include <cstdlib>
#include <limits>

namespace tovrin_macos_standins::plist {

std::expected<Owned, std::string> parse(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(std::string("not a property list"));
  plist_t p = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &p);
  if (!p) return std::unexpected(std::string("not a property list"));
  return Owned(p);
}

std::expected<Owned, std::string> read(const std::filesystem::path& file) {
  auto bytes = read_file(file);
  if (!bytes) return std::unexpected(bytes.error());
  return parse(*bytes);
}

std::string to_xml(plist_t p) {
  char* xml = nullptr;
  std::uint32_t len = 0;
  plist_to_xml(p, &xml, &len);
  std::string s(xml ? xml : "", len);
  plist_to_xml_free(xml);
  return s;
}

std::optional<std::string> string_at(plist_t dict, const char* key) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return std::nullopt;
  plist_t v = plist_dict_get_item(dict, key);
  if (!v || plist_get_node_type(v) != PLIST_STRING) return std::nullopt;
  char* s = nullptr;
  plist_get_string_val(v, &s);
  std::string r(s ? s : "");
  std::free(s);
  return r;
}

std::optional<std::string> data_at(plist_t dict, const char* key) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return std::nullopt;
  plist_t v = plist_dict_get_item(dict, key);
  if (!v || plist_get_node_type(v) != PLIST_DATA) return std::nullopt;
  char* d = nullptr;
  std::uint64_t len = 0;
  plist_get_data_val(v, &d, &len);
  std::string r(d ? d : "", static_cast<std::size_t>(len));
  std::free(d);
  return r;
}

plist_t new_data(std::string_view bytes) { return plist_new_data(bytes.data(), bytes.size()); }

}  // namespace tovrin_macos_standins::plist
