// The verified hosted catalog: its app entries, the acceptance rules that keep it from changing
// who an app is, and the icon test.

#include <openssl/sha.h>

#include <algorithm>
#include <unordered_set>

#include "palevo_launcher_core/hosted_catalog.hpp"
#include "toml_text.hpp"
#include "unicode.hpp"

namespace palevo_launcher_core::hosted_catalog {
namespace {

// Exact length of a record written as an array. Adding a field to read_record means raising this
// too, and arrays of the old length then stop being readable.
constexpr std::size_t RECORD_FIELDS = 22;
constexpr std::size_t MAX_ID = 80;
constexpr std::size_t MAX_NAME = 128;
constexpr std::size_t MAX_CATEGORIES = 16;
constexpr std::size_t MAX_CATEGORY = 80;
constexpr std::size_t MAX_FEATURES = 16;
constexpr std::size_t MAX_SHOTS = 16;
constexpr std::size_t MAX_SHOT_KEY = 80;
constexpr std::uint32_t MAX_ICON_SIDE = 512;
constexpr std::string_view OWN_PUBLISHER = "Palevo";
constexpr std::string_view OWN_ORGANISATION = "wendmoor/";
constexpr std::string_view DEFAULT_BUNDLE_PREFIX = "ai.brevant.";

// Reads one value of a record; none when it is missing or of another type.
class Fields {
 public:
  // The length limits apply to arrays only. A table of any size is accepted, and its missing keys
  // show up later as null from get.
  static std::optional<Fields> of(const toml::node& node, std::size_t min, std::size_t max) {
    if (const auto* t = node.as_table()) return Fields(t, nullptr);
    const auto* a = node.as_array();
    if (a && a->size() >= min && a->size() <= max) return Fields(nullptr, a);
    return std::nullopt;
  }

  const toml::node* get(std::size_t position, std::string_view key) const {
    if (table_) return table_->get(key);
    // Null past the end is what lets a page array stop after its three required values; features
    // and shots then read as absent.
    return position < array_->size() ? array_->get(position) : nullptr;
  }

 private:
  // Private, so that of is the only way in and exactly one pointer is set. get relies on that when
  // it uses array_ without a test.
  Fields(const toml::table* t, const toml::array* a) : table_(t), array_(a) {}
  const toml::table* table_;
  const toml::array* array_;
};

// Reads the values of one entry. A required field that is missing or mistyped, or any value of
// the wrong type, makes the whole entry unreadable; the reader notes that and reads on harmlessly.
class EntryReader {
 public:
  // Goes from true to false and never back, so each entry needs a reader of its own. What was read
  // must be thrown away once this is false.
  bool readable = true;

  std::string text(const toml::node* node) {
    // A null node, meaning a missing field, counts as unreadable just like a wrong type. The
    // optional variants below test for null first.
    const auto* s = node ? node->as_string() : nullptr;
    if (!s) return unreadable<std::string>();
    return s->get();
  }

  std::optional<std::string> optional_text(const toml::node* node) {
    if (!node) return std::nullopt;
    // Present but not a string is still a failure; only absence is excused.
    return text(node);
  }

  std::vector<std::string> texts(const toml::node* node) {
    const auto* a = node ? node->as_array() : nullptr;
    if (!a) return unreadable<std::vector<std::string>>();
    std::vector<std::string> out;
    // One element that is not a string spoils the entry, although a blank placeholder is still
    // added to the list.
    for (const toml::node& element : *a) out.push_back(text(&element));
    return out;
  }

  std::vector<std::string> optional_texts(const toml::node* node) {
    return node ? texts(node) : std::vector<std::string>{};
  }

  catalog::Rgb colour(const toml::node* node) {
    const auto* a = node ? node->as_array() : nullptr;
    // Exactly three whole numbers are required. The range test comes before the narrowing cast,
    // which would otherwise turn 256 into 0.
    if (!a || a->size() != 3) return unreadable<catalog::Rgb>();
    std::uint8_t c[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto* v = a->get(i)->as_integer();
      if (!v || v->get() < 0 || v->get() > 255) return unreadable<catalog::Rgb>();
      c[i] = static_cast<std::uint8_t>(v->get());
    }
    return catalog::Rgb{c[0], c[1], c[2]};
  }

  // read is a pointer to one of this class's methods. Every element is read even after a failure,
  // which is harmless because read_record then discards the entry.
  template <typename T>
  std::vector<T> list_of(const toml::node* node, T (EntryReader::*read)(const toml::node&)) {
    if (!node) return {};
    const auto* a = node->as_array();
    if (!a) return unreadable<std::vector<T>>();
    std::vector<T> out;
    for (const toml::node& element : *a) out.push_back((this->*read)(element));
    return out;
  }

  PageFeature feature(const toml::node& node) {
    const auto f = Fields::of(node, 2, 2);
    if (!f) return unreadable<PageFeature>();
    return PageFeature{text(f->get(0, "title")), text(f->get(1, "text"))};
  }

  PageShot shot(const toml::node& node) {
    const auto f = Fields::of(node, 3, 3);
    if (!f) return unreadable<PageShot>();
    return PageShot{text(f->get(0, "key")), text(f->get(1, "caption")), text(f->get(2, "url"))};
  }

  Page page(const toml::node& node) {
    // Three to five values: headline, about and platforms are required, while features and shots
    // may be left off the end.
    const auto f = Fields::of(node, 3, 5);
    if (!f) return unreadable<Page>();
    Page p;
    p.headline = text(f->get(0, "headline"));
    p.about = text(f->get(1, "about"));
    p.platforms = text(f->get(2, "platforms"));
    p.features = list_of(f->get(3, "features"), &EntryReader::feature);
    p.shots = list_of(f->get(4, "shots"), &EntryReader::shot);
    return p;
  }

 private:
  template <typename T>
  T unreadable() {
    readable = false;
    return T{};
  }
};

// Turns one entry into a Record by type alone; whether its values are acceptable is left to
// valid_record. The positions here fix the order of the array form, so reordering them would
// change the meaning of existing documents. An array of the exact length has a value at every
// position, so only the table form can leave an optional field out.
std::optional<Record> read_record(const toml::node& node) {
  const auto f = Fields::of(node, RECORD_FIELDS, RECORD_FIELDS);
  if (!f) return std::nullopt;
  EntryReader in;
  Record r;
  r.id = in.text(f->get(0, "id"));
  r.name = in.text(f->get(1, "name"));
  r.tagline = in.text(f->get(2, "tagline"));
  r.color = in.colour(f->get(3, "color"));
  r.ink_light = in.colour(f->get(4, "ink_light"));
  r.ink_dark = in.colour(f->get(5, "ink_dark"));
  r.repo = in.text(f->get(6, "repo"));
  r.former_ids = in.optional_texts(f->get(7, "former_ids"));
  r.former_names = in.optional_texts(f->get(8, "former_names"));
  r.former_bundles = in.optional_texts(f->get(9, "former_bundles"));
  r.kind = in.text(f->get(10, "kind"));
  r.publisher = in.text(f->get(11, "publisher"));
  r.msi_publisher = in.optional_text(f->get(12, "msi_publisher"));
  r.bundle = in.optional_text(f->get(13, "bundle"));
  r.site = in.optional_text(f->get(14, "site"));
  r.mac_team = in.optional_text(f->get(15, "mac_team"));
  r.mac_bundle_name = in.optional_text(f->get(16, "mac_bundle_name"));
  r.icon_url = in.text(f->get(17, "icon_url"));
  r.icon_sha256 = in.text(f->get(18, "icon_sha256"));
  r.desktop_categories = in.texts(f->get(19, "desktop_categories"));
  r.startup_wm_class = in.text(f->get(20, "startup_wm_class"));
  if (const toml::node* page = f->get(21, "details")) r.details = in.page(*page);
  // Tested once, after all fields, because the failed reads above left ordinary-looking defaults
  // in r.
  if (!in.readable) return std::nullopt;
  return r;
}

// Decodes code points instead of testing bytes, since 0x80 to 0x9F also occur inside valid
// characters: "À" is the bytes C3 80. Text that does not decode counts as having a control
// character.
bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = detail::decode_utf8(text, i);
    if (!d) return true;
    if (d->value < 0x20 || (d->value >= 0x7F && d->value <= 0x9F)) return true;
    i += d->length;
  }
  return false;
}

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// max counts bytes, which here equal characters because only ASCII passes.
bool word(std::string_view text, std::size_t max) {
  return !text.empty() && text.size() <= max &&
         std::all_of(text.begin(), text.end(), [](char c) { return ascii_alnum(c) || c == '-' || c == '_'; });
}

// The launcher's own ID is refused, so no entry can present itself as the launcher. With lower
// case as the only form, exact comparison is enough to find duplicates.
bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > MAX_ID || id == catalog::LAUNCHER_APP_ID) return false;
  if (id[0] < 'a' || id[0] > 'z') return false;
  return std::all_of(id.begin(), id.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// An entry without a bundle gets one from its ID: "notes" gives the default prefix followed by
// "notes". Validation and the built-in comparison both use this value, so leaving it out and
// spelling out the default are equal there.
std::string effective_bundle(const Record& r) {
  return r.bundle ? *r.bundle : std::string(DEFAULT_BUNDLE_PREFIX) + r.id;
}

// Order and length both count: the same names in another order do not match.
bool same_list(const std::vector<std::string>& a, std::span<const std::string_view> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

template <typename A, typename B>
bool same_optional(const std::optional<A>& a, const std::optional<B>& b) {
  // Two absent values agree, but an absent one never equals a present one, whatever it holds.
  return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Takes the team of the first built-in app that is not a community app and has one; empty when
// there is no such row.
std::string_view maker_team() {
  for (const catalog::TovrinApp& row : catalog::builtin_apps()) {
    if (!row.community && row.mac_team) return *row.mac_team;
  }
  return {};
}

// For an app the launcher already knows, every field that says who it is must match the built-in
// row. Tagline, colours, icon, categories, site and page are not compared, so the catalog may
// change those. The repo may also be the row's alternative one, and a missing Mac bundle name
// stands for the app's name on both sides.
bool agrees_with_builtin(const Record& r, const catalog::TovrinApp& row) {
  return (r.repo == row.repo || (row.alt_repo && r.repo == *row.alt_repo)) &&
         (r.kind == "community") == row.community && r.publisher == row.publisher &&
         same_optional(r.msi_publisher, row.msi_publisher) && effective_bundle(r) == row.bundle_id() &&
         same_list(r.former_ids, row.former_ids) && same_list(r.former_names, row.former_names) &&
         same_list(r.former_bundles, row.former_bundles) && same_optional(r.mac_team, row.mac_team) &&
         r.mac_bundle_name.value_or(r.name) == row.mac_bundle_name.value_or(row.name) && r.name == row.name;
}

// An app with no built-in row has nothing to be compared with, so its identity must follow from
// its ID: official kind, own publisher and team, and a repo named after the ID. Former IDs, names
// and bundles must be empty, so a newcomer cannot claim to be the successor of another app. An
// explicit bundle is refused even if it equals the default.
bool acceptable_new_app(const Record& r) {
  return r.kind == "official" && r.repo == std::string(OWN_ORGANISATION) + r.id && r.publisher == OWN_PUBLISHER &&
         !r.msi_publisher && !r.bundle && r.mac_team && *r.mac_team == maker_team() && r.former_ids.empty() &&
         r.former_names.empty() && r.former_bundles.empty() && (!r.mac_bundle_name || *r.mac_bundle_name == r.name);
}

bool valid_page(const Page& page, std::string_view id) {
  if (page.features.size() > MAX_FEATURES || page.shots.size() > MAX_SHOTS) return false;
  const std::string site_base = std::string(SITE_ORIGIN) + "/launcher-screenshots";
  const std::string raw_base = std::string(RAW_FILE_ORIGIN) + "/wendmoor/tovrin-launcher-assets";
  return std::all_of(page.shots.begin(), page.shots.end(), [&](const PageShot& shot) {
    // The key becomes part of the expected address below, so it is limited to word characters
    // first; a slash in it could otherwise name another path.
    if (!word(shot.key, MAX_SHOT_KEY)) return false;
    const std::string tail = "/v1/" + std::string(id) + "/" + shot.key + ".jpg";
    // The whole address is compared, not a prefix. For ID "notes" and key "main" the tail is
    // "/v1/notes/main.jpg", under either of the two bases.
    return shot.url == site_base + tail || shot.url == raw_base + tail;
  });
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (const unsigned char b : digest) {
    // High half first: the byte 0xAF becomes "af", so 32 bytes give 64 lower-case digits.
    out.push_back(HEX[b >> 4]);
    out.push_back(HEX[b & 0xF]);
  }
  return out;
}

// The caller must make sure that four bytes exist from at. The bytes 00 00 02 00 give 512.
std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

}  // namespace

// The field checks run first and hold for every app. The identity rules come last and differ for
// built-in and new apps.
bool valid_record(const Record& r) {
  if (!valid_id(r.id)) return false;
  if (r.name.empty() || r.name.size() > MAX_NAME || has_control(r.name) ||
      r.name.find_first_of("/\\") != std::string::npos) {
    return false;
  }
  if (r.kind != "official" && r.kind != "community") return false;
  // Checks the value that will be used, so a default built from the ID goes through the same test
  // as a written one.
  const std::string bundle = effective_bundle(r);
  if (bundle.empty() || !std::all_of(bundle.begin(), bundle.end(),
                                     [](char c) { return ascii_alnum(c) || c == '.' || c == '-' || c == '_'; })) {
    return false;
  }
  if (r.desktop_categories.size() > MAX_CATEGORIES ||
      !std::all_of(r.desktop_categories.begin(), r.desktop_categories.end(),
                   [](const std::string& c) { return word(c, MAX_CATEGORY); })) {
    return false;
  }
  if (r.startup_wm_class.empty() || has_control(r.startup_wm_class)) return false;
  if (r.site && (!r.site->starts_with("https://") || has_control(*r.site))) return false;
  if (r.icon_sha256.size() != 64 || !std::all_of(r.icon_sha256.begin(), r.icon_sha256.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      })) {
    return false;
  }
  // The address is fixed by the ID and hash, leaving the catalog no choice of host or path. A
  // changed icon has a new hash and so a new address. The hash was limited to 64 hex digits above,
  // before being placed in it.
  if (r.icon_url != std::string(SITE_ORIGIN) + "/launcher-app-icons/" + r.id + "-" + r.icon_sha256 + ".png") {
    return false;
  }
  if (r.details && !valid_page(*r.details, r.id)) return false;
  if (const catalog::TovrinApp* row = catalog::builtin_app(r.id)) return agrees_with_builtin(r, *row);
  return acceptable_new_app(r);
}

bool valid_icon(std::span<const std::uint8_t> png, std::string_view expected_sha256) {
  static constexpr std::uint8_t SIGNATURE[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // 24 bytes are the least that the reads below need: 8 of signature, 4 of chunk length, 4 of
  // chunk type, then width and height of 4 each.
  if (png.size() < 24 || png.size() > MAX_ICON_BYTES) return false;
  if (!std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), png.begin())) return false;
  if (png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') return false;
  const std::uint32_t width = be32(png, 16);
  const std::uint32_t height = be32(png, 20);
  // The size comes from the header alone, without decoding the image, so an oversized picture is
  // refused before any decoder has to allocate for it.
  if (width < 1 || width > MAX_ICON_SIDE || height < 1 || height > MAX_ICON_SIDE) return false;
  return sha256_hex(png) == expected_sha256;
}

std::expected<VerifiedCatalog, Error> VerifiedCatalog::verify(std::string_view document, std::string_view signature) {
  const auto key = pinned_key();
  if (!key) return std::unexpected(key.error());
  return verify_with_key(document, signature, *key);
}

std::expected<VerifiedCatalog, Error> VerifiedCatalog::verify_with_key(std::string_view document,
                                                                       std::string_view signature,
                                                                       const PublicKey& key) {
  const auto refuse = [](ErrorKind kind, std::string sentence) {
    return std::unexpected(Error(kind, std::move(sentence)));
  };
  // Comes before any parsing, so unsigned bytes never reach the TOML reader.
  if (auto checked = check_signature(document, signature, CATALOG_LIMIT, key); !checked) {
    return std::unexpected(checked.error());
  }
  if (!tovrin_i18n::utf8::valid(document)) return refuse(ErrorKind::NotUtf8, "catalog is not UTF-8");
  auto top = detail::parse_toml(document);
  if (!top) return refuse(ErrorKind::Toml, "invalid catalog TOML: " + top.error());
  // The time marks the document as a catalog; announcements are signed with the same key.
  const toml::node* time_node = top->get("generated_at");
  if (!time_node) return refuse(ErrorKind::Toml, "invalid catalog TOML: missing \"generated_at\"");
  // Only the type is checked here; a string that is no valid time still passes.
  if (!time_node->is_string())
    return refuse(ErrorKind::Toml,
                  "invalid catalog TOML: " + detail::toml_fault(*time_node, "generated_at", "a string"));
  const toml::node* apps_node = top->get("apps");
  if (!apps_node) return refuse(ErrorKind::Toml, "invalid catalog TOML: missing \"apps\"");
  const toml::array* apps = apps_node->as_array();
  if (!apps)
    return refuse(ErrorKind::Toml, "invalid catalog TOML: " + detail::toml_fault(*apps_node, "apps", "an array"));
  // Counts listed entries, including those that will be ignored, which bounds the work of the loop
  // below.
  if (apps->empty() || apps->size() > MAX_HOSTED_APPS) {
    return refuse(ErrorKind::Count, "catalog app count is outside the limit");
  }
  VerifiedCatalog out;
  std::unordered_set<std::string> seen;
  for (const toml::node& entry : *apps) {
    auto record = read_record(entry);
    // A bad or repeated entry costs only itself, unlike a document fault above. The first valid
    // entry with an ID wins. An invalid one does not reserve its ID, so a later valid entry can
    // still use it.
    if (!record || !valid_record(*record) || seen.contains(record->id)) {
      ++out.ignored;
      continue;
    }
    // The ID is copied into seen before the record is moved away on the next line.
    seen.insert(record->id);
    out.records.push_back(std::move(*record));
  }
  // Entries were listed, but none passed. Refusing here means a successful result always holds at
  // least one record.
  if (out.records.empty()) return refuse(ErrorKind::NoApps, "catalog has no acceptable apps");
  return out;
}

}  // namespace palevo_launcher_core::hosted_catalog
