/*
 * Follows a hosted catalog from signed text to the app list the launcher uses. Records are judged
 * by valid_record, documents go through signature, TOML and count checks in verify_with_key, and
 * the accepted records are merged with the built-in apps by into_snapshot. activate then publishes
 * the result for lookups across the process. Helpers build a passing record, which the tests spoil
 * in one respect at a time. Activation is global and happens once, so checks of the state before
 * it must run before any activate call.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>

#include "nightly_fixture.hpp"
#include "palevo_launcher_core/catalog.hpp"
#include "palevo_launcher_core/details.hpp"
#include "palevo_launcher_core/hosted_catalog.hpp"
#include "signing_fixture.hpp"

namespace hosted_catalog_test {

namespace {

using namespace palevo_launcher_core;
using hosted_catalog::Record;
using hosted_catalog::VerifiedCatalog;

const std::string SITE(hosted_catalog::SITE_ORIGIN);
// Taken from a built-in row, so records made here carry the team the rules expect without
// repeating it.
const std::string TEAM(*catalog::builtin_app("lumetto")->mac_team);

// Makes the start of a PNG and pads it with zeros to the wanted size. The fixed 16 bytes plus two
// 4-byte numbers come to 24, so a size of 23 cuts off the last byte of the height. There is no
// image data, so tests that pass with it show that the header is what gets examined.
std::vector<std::uint8_t> png_header(std::uint32_t width, std::uint32_t height, std::size_t size = 64) {
  std::vector<std::uint8_t> b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (const std::uint32_t v : {width, height}) {
    // PNG numbers are big-endian: 512 is written as 0, 0, 2, 0.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  b.resize(size, 0);
  return b;
}

std::string digest(const std::vector<std::uint8_t>& bytes) {
  return fixtures::sha256(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A new official app of the maker that passes every rule.
Record new_app(std::string id) {
  Record r;
  r.id = id;
  r.name = "Zentra";
  r.tagline = "Something new";
  r.color = {1, 2, 3};
  r.repo = "wendmoor/" + id;
  r.kind = "official";
  r.publisher = "Palevo";
  r.mac_team = TEAM;
  r.icon_sha256 = std::string(64, 'a');
  // The icon address contains both the id and the digest. Changing either field alone makes the
  // record inconsistent, which is why cases about ids build a new record instead of assigning
  // r.id.
  r.icon_url = SITE + "/launcher-app-icons/" + id + "-" + r.icon_sha256 + ".png";
  r.desktop_categories = {"Graphics", "2DGraphics"};
  r.startup_wm_class = id;
  return r;
}

// An entry for a built-in app that agrees with its row.
Record builtin(std::string_view id) {
  const catalog::TovrinApp& row = *catalog::builtin_app(id);
  // Starting from new_app leaves the tagline, colour, icon and categories generic. A built-in app
  // may change these, while the fields copied below must agree with its row.
  Record r = new_app(std::string(id));
  r.name = row.name;
  r.repo = row.repo;
  r.kind = row.community ? "community" : "official";
  r.publisher = row.publisher;
  if (row.msi_publisher) r.msi_publisher = std::string(*row.msi_publisher);
  if (row.bundle) r.bundle = std::string(*row.bundle);
  // new_app has already set a team, so a row without one must clear it. The optional fields above
  // start out unset and need no such step.
  r.mac_team = row.mac_team ? std::optional(std::string(*row.mac_team)) : std::nullopt;
  // The former values are copied in row order, because a different order is refused.
  for (const auto f : row.former_ids) r.former_ids.emplace_back(f);
  for (const auto f : row.former_names) r.former_names.emplace_back(f);
  for (const auto f : row.former_bundles) r.former_bundles.emplace_back(f);
  return r;
}

TEST(HostedRecord, AcceptanceRules) {
  EXPECT_TRUE(hosted_catalog::valid_record(new_app("zentra")));
  // Guards the built-in table as well as the rules: a row that cannot be expressed as a hosted
  // entry fails here with its id.
  for (const auto& row : catalog::builtin_apps()) EXPECT_TRUE(hosted_catalog::valid_record(builtin(row.id))) << row.id;

  using Change = void (*)(Record&);
  const struct {
    const char* what;
    Change change;
    bool accepted;
  } cases[] = {
      {"launcher id", [](Record& r) { r = new_app("palevo-launcher"); }, false},
      {"capital in id", [](Record& r) { r = new_app("Zentra"); }, false},
      {"underscore in id", [](Record& r) { r = new_app("zen_tra"); }, false},
      {"leading digit", [](Record& r) { r = new_app("9zentra"); }, false},
      {"80-char id", [](Record& r) { r = new_app("z" + std::string(79, '9')); }, true},
      {"81-char id", [](Record& r) { r = new_app("z" + std::string(80, '9')); }, false},
      {"name with slash", [](Record& r) { r.name = "Zen/tra"; }, false},
      {"name with control", [](Record& r) { r.name = "Zen\u0085tra"; }, false},
      {"name of 129 bytes", [](Record& r) { r.name = std::string(129, 'z'), r.mac_bundle_name.reset(); }, false},
      {"community new app", [](Record& r) { r.kind = "community"; }, false},
      {"unknown kind", [](Record& r) { r.kind = "Official"; }, false},
      {"other organisation", [](Record& r) { r.repo = "someone/zentra"; }, false},
      {"other publisher", [](Record& r) { r.publisher = "Someone"; }, false},
      {"bundle on new app", [](Record& r) { r.bundle = "ai.brevant.zentra"; }, false},
      {"msi publisher on new app", [](Record& r) { r.msi_publisher = "Palevo"; }, false},
      {"other team", [](Record& r) { r.mac_team = "ABCDEFGHIJ"; }, false},
      {"no team", [](Record& r) { r.mac_team.reset(); }, false},
      {"former names on new app", [](Record& r) { r.former_names = {"Old"}; }, false},
      {"bundle name differs", [](Record& r) { r.mac_bundle_name = "Zentra Pro"; }, false},
      {"bundle name equals name", [](Record& r) { r.mac_bundle_name = "Zentra"; }, true},
      {"no categories", [](Record& r) { r.desktop_categories.clear(); }, true},
      {"17 categories", [](Record& r) { r.desktop_categories.assign(17, "Graphics"); }, false},
      {"category with space", [](Record& r) { r.desktop_categories = {"2D Graphics"}; }, false},
      {"category with dot", [](Record& r) { r.desktop_categories = {"a.b"}; }, false},
      {"empty window class", [](Record& r) { r.startup_wm_class.clear(); }, false},
      {"http site", [](Record& r) { r.site = "http://zentra.example"; }, false},
      {"bare https site", [](Record& r) { r.site = "https://"; }, true},
      {"long https site", [](Record& r) { r.site = "https://" + std::string(5000, 'a'); }, true},
      {"site with newline", [](Record& r) { r.site = "https://a\n"; }, false},
      {"upper-case digest", [](Record& r) { r = new_app("zentra"), r.icon_sha256 = std::string(64, 'A'),
                                            r.icon_url = SITE + "/launcher-app-icons/zentra-" + r.icon_sha256 + ".png"; }, true},
      {"short digest", [](Record& r) { r.icon_sha256 = std::string(63, 'a'); }, false},
      {"icon elsewhere", [](Record& r) { r.icon_url = "https://evil.example/launcher-app-icons/zentra-" + r.icon_sha256 + ".png"; }, false},
      {"17 features", [](Record& r) { r.details = hosted_catalog::Page{"h", "a", "p", std::vector<hosted_catalog::PageFeature>(17), {}}; }, false},
      {"shot on the site", [](Record& r) { r.details = hosted_catalog::Page{"h", "a", "p", {}, {{"demo", "c", SITE + "/launcher-screenshots/v1/zentra/demo.jpg"}}}; }, true},
      {"shot on the raw server", [](Record& r) { r.details = hosted_catalog::Page{"h", "a", "p", {}, {{"demo", "c", std::string(hosted_catalog::RAW_FILE_ORIGIN) + "/wendmoor/tovrin-launcher-assets/v1/zentra/demo.jpg"}}}; }, true},
      {"shot as png", [](Record& r) { r.details = hosted_catalog::Page{"h", "a", "p", {}, {{"demo", "c", SITE + "/launcher-screenshots/v1/zentra/demo.png"}}}; }, false},
      {"shot of another app", [](Record& r) { r.details = hosted_catalog::Page{"h", "a", "p", {}, {{"demo", "c", SITE + "/launcher-screenshots/v1/lumetto/demo.jpg"}}}; }, false},
      // Built-in apps may change their presentation only.
      {"builtin alt repo", [](Record& r) { r = builtin("postiva"), r.repo = "postiva-mail/postiva"; }, true},
      {"builtin new tagline", [](Record& r) { r = builtin("lumetto"), r.tagline = "Anything", r.color = {9, 9, 9}; }, true},
      {"builtin renamed", [](Record& r) { r = builtin("lumetto"), r.name = "Lumetto X"; }, false},
      {"builtin official but community", [](Record& r) { r = builtin("brontel"), r.kind = "official"; }, false},
      {"builtin dropped msi publisher", [](Record& r) { r = builtin("brontel"), r.msi_publisher.reset(); }, false},
      {"builtin other bundle", [](Record& r) { r = builtin("brontel"), r.bundle.reset(); }, false},
      {"builtin former ids reordered", [](Record& r) { r = builtin("brontel"), std::swap(r.former_bundles[0], r.former_bundles[1]); }, false},
      {"builtin missing former id", [](Record& r) { r = builtin("folivo"), r.former_ids.clear(); }, false},
      {"builtin team added", [](Record& r) { r = builtin("postiva"), r.mac_team = "ABCDEFGHIJ"; }, false},
      {"builtin other repo", [](Record& r) { r = builtin("lumetto"), r.repo = "wendmoor/lumetto2"; }, false},
  };
  for (const auto& c : cases) {
    // A fresh record for each case keeps one change from leaking into the next.
    Record r = new_app("zentra");
    c.change(r);
    EXPECT_EQ(hosted_catalog::valid_record(r), c.accepted) << c.what;
  }
}

TEST(HostedIcon, HeaderSizeAndDigest) {
  // The digest is computed from the same bytes, so a failure in these cases comes from the header
  // or the size and never from a mismatch.
  const auto check = [](const std::vector<std::uint8_t>& png) { return hosted_catalog::valid_icon(png, digest(png)); };
  EXPECT_TRUE(check(png_header(512, 512)));
  // 24 bytes is the smallest accepted file, ending right after the height.
  EXPECT_TRUE(check(png_header(1, 1, 24)));
  EXPECT_FALSE(check(png_header(1, 1, 23)));
  // One side over 512 is enough to refuse, and so is a side of zero.
  EXPECT_FALSE(check(png_header(513, 1)));
  EXPECT_FALSE(check(png_header(0, 10)));
  // 262144 bytes is 256 KiB, the largest accepted size; one byte more is refused.
  EXPECT_TRUE(check(png_header(16, 16, 262144)));
  EXPECT_FALSE(check(png_header(16, 16, 262145)));
  auto not_ihdr = png_header(16, 16);
  // Offset 12 is where the name of the first chunk starts, so this spoils IHDR and leaves the
  // signature intact.
  not_ihdr[12] = 'i';
  EXPECT_FALSE(check(not_ihdr));
  auto not_png = png_header(16, 16);
  not_png[1] = 'p';
  EXPECT_FALSE(check(not_png));
  const auto png = png_header(16, 16);
  std::string upper = digest(png);
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // The digest must be spelled in lower case here, although valid_record lets an upper-case one
  // through. A record like that is acceptable, but its icon bytes will not match.
  EXPECT_FALSE(hosted_catalog::valid_icon(png, upper));
  // The built-in icons are real PNG files of the accepted size.
  const auto vinelo = *details::builtin_icon("vinelo");
  const std::vector<std::uint8_t> bytes(vinelo.begin(), vinelo.end());
  EXPECT_TRUE(check(bytes));
}

// Nothing is escaped, so a value with a quote, backslash or line break would produce different or
// broken TOML.
std::string toml_string(const std::string& s) { return "\"" + s + "\""; }

// The line that makes a document a catalog.
const std::string TIME = "generated_at = \"2027-01-01T00:00:00Z\"\n";

// Writes a record as an [[apps]] table. former_ids and former_names are not written, so a built-in
// app that has them would be refused when read back.
std::string toml_entry(const Record& r, const std::string& extra = "") {
  std::string out = "[[apps]]\n";
  const auto line = [&](const char* key, const std::string& value) { out += std::string(key) + " = " + value + "\n"; };
  line("id", toml_string(r.id));
  line("name", toml_string(r.name));
  line("tagline", toml_string(r.tagline));
  // The colours are fixed text, not the record's own values. Tests rely on finding "[1, 2, 3]"
  // first at this key when they replace it.
  line("color", "[1, 2, 3]");
  line("ink_light", "[0, 0, 0]");
  line("ink_dark", "[255, 255, 255]");
  line("repo", toml_string(r.repo));
  line("kind", toml_string(r.kind));
  line("publisher", toml_string(r.publisher));
  // Optional keys are left out when unset, since TOML has no null.
  if (r.mac_team) line("mac_team", toml_string(*r.mac_team));
  if (r.msi_publisher) line("msi_publisher", toml_string(*r.msi_publisher));
  if (r.bundle) line("bundle", toml_string(*r.bundle));
  std::string list;
  for (const auto& b : r.former_bundles) list += (list.empty() ? "" : ", ") + toml_string(b);
  if (!list.empty()) line("former_bundles", "[" + list + "]");
  line("icon_url", toml_string(r.icon_url));
  line("icon_sha256", toml_string(r.icon_sha256));
  line("desktop_categories", "[\"Graphics\"]");
  line("startup_wm_class", toml_string(r.startup_wm_class));
  // extra comes last because it may open a subtable such as [apps.releases.stable], and keys after
  // such a header would belong to the subtable.
  return out + extra;
}

// Gives each test its own signing key and reduces a verification to "ok" or its error text.
class HostedVerify : public ::testing::Test {
 protected:
  std::string verify_error(const std::string& doc) {
    // The signature covers exactly these bytes and is checked with the matching key, so an error
    // comes from the content of the document.
    const auto r = VerifiedCatalog::verify_with_key(doc, signer_.sign(doc), signer_.key());
    return r ? std::string("ok") : r.error().text;
  }
  fixtures::SigningKey signer_;
};

std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  // If from is missing, find returns npos and replace throws std::out_of_range. A test whose text
  // no longer matches therefore fails instead of running on an unchanged document.
  return text.replace(text.find(from), from.size(), to);
}

TEST_F(HostedVerify, DropsAndCountsBadEntriesOnly) {
  const Record zentra = new_app("zentra");
  const Record lumetto = builtin("lumetto");
  // The refused entry shares its id with a valid one that follows, to show that a dropped entry
  // does not reserve its id.
  Record bad = new_app("qorvo");
  bad.kind = "community";
  std::string doc = "generated_at = \"2027-01-01T00:00:00Z\"\nother = 5\n";
  doc += toml_entry(bad);                                               // fails a rule
  doc += toml_entry(new_app("qorvo"));                                  // same id, valid: taken
  doc += toml_entry(zentra, "[apps.releases.stable]\ntag = \"v1\"\n");  // extra keys are fine
  doc += toml_entry(zentra);                                            // repeats an accepted id
  // Four colour numbers make the entry unreadable, and the later lumetto entry is still taken.
  doc += replace_once(toml_entry(lumetto), "[1, 2, 3]", "[1, 2, 3, 4]");
  doc += "[[apps]]\nid = \"unreadable\"\n";  // required keys missing
  // 256 does not fit a colour byte, and the entry is dropped instead of the value being wrapped or
  // clamped.
  doc += replace_once(toml_entry(new_app("colour")), "[1, 2, 3]", "[1, 2, 256]");
  doc += toml_entry(new_app("pagebad"), "details = { headline = \"h\", about = \"a\", platforms = \"p\", features = [{ title = \"t\" }] }\n");
  doc += replace_once(toml_entry(new_app("dated")), "tagline = \"Something new\"", "tagline = 2027-01-01T00:00:00Z");
  // The feature is written by position, [title, text], where the table form would name its keys.
  doc += toml_entry(lumetto,
                    "details = { headline = \"h\", about = \"a\", platforms = \"p\", features = [[\"t\", \"x\"]] }\n");
  ASSERT_TRUE(fixtures::tomllib_verdicts({doc})[0]) << doc;
  const auto r = VerifiedCatalog::verify_with_key(doc, signer_.sign(doc), signer_.key());
  ASSERT_TRUE(r.has_value()) << r.error();
  std::vector<std::string> ids;
  for (const auto& rec : r->records) ids.push_back(rec.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"qorvo", "zentra", "lumetto"}));
  // The seven are the community qorvo, the second zentra, the lumetto with four numbers,
  // unreadable, colour, pagebad and dated. Unknown keys such as other and the releases table are
  // not counted.
  EXPECT_EQ(r->ignored, 7u);
  ASSERT_TRUE(r->records[2].details);
  // ASSERT stops the test here, because the next line indexes the list.
  ASSERT_EQ(r->records[2].details->features.size(), 1u);
  EXPECT_EQ(r->records[2].details->features[0].text, "x");
}

TEST_F(HostedVerify, PositionalEntries) {
  Record b = builtin("brontel");
  // Every one of the 22 positions, in declared order.
  const std::string fields = "\"brontel\", \"Brontel\", \"t\", [1, 2, 3], [1, 2, 3], [1, 2, 3], \"kestrawerk/brontel\", [], [], "
                             "[\"ai.brevant.brontel\", \"ai.brevant.quorvel\"], \"community\", \"Kestrawerk\", "
                             "\"Brontel contributors\", \"io.kestrawerk.brontel\", \"https://brontel.kestrawerk.io\", "
                             "\"K3STR4WRK9\", \"Brontel\", \"" + b.icon_url + "\", \"" + b.icon_sha256 + "\", [], \"brontel\"";
  // The last value is the details page, itself written by position as headline, about and
  // platforms.
  const std::string full = TIME + "apps = [[" + fields + ", [\"h\", \"a\", \"p\"]]]\n";
  // This row has 21 values. A table may omit details, but a positional row may not, so it is
  // dropped along with the number and the string beside it.
  const std::string short_row = TIME + "apps = [[" + fields + "], 5, \"text\"]\n";
  // With 23 values the row is dropped too, rather than read with the surplus ignored.
  const std::string long_row = TIME + "apps = [[" + fields + ", [\"h\", \"a\", \"p\"], 1]]\n";
  const auto verdicts = fixtures::tomllib_verdicts({full, short_row, long_row});
  EXPECT_EQ(verdicts, (std::vector<bool>{true, true, true}));
  const auto r = VerifiedCatalog::verify_with_key(full, signer_.sign(full), signer_.key());
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->records[0].details->platforms, "p");
  EXPECT_EQ(r->records[0].mac_team, "K3STR4WRK9");
  EXPECT_EQ(verify_error(short_row), "catalog has no acceptable apps");
  EXPECT_EQ(verify_error(long_row), "catalog has no acceptable apps");
}

TEST_F(HostedVerify, RefusesBrokenDocumentsWhole) {
  std::string sixty_five = TIME;
  // The ids all differ, for example "appa0" and "appb27", so the refusal comes from the count and
  // not from repeats.
  for (int i = 0; i < 65; ++i) sixty_five += toml_entry(new_app("app" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i)));
  std::string sixty_four = TIME;
  for (int i = 0; i < 64; ++i) sixty_four += toml_entry(new_app("app" + std::to_string(i)));
  // error is the start of the expected text. Where it ends in ": ", the parser's own wording after
  // it is left open. The count must lie between 1 and 64 and is taken over raw elements: [1,
  // "two"] passes the count and fails later because neither element is an app.
  const struct {
    std::string doc;
    std::string error;
  } cases[] = {
      {sixty_five, "catalog app count is outside the limit"},
      {TIME + "apps = []\n", "catalog app count is outside the limit"},
      {TIME + "title = \"x\"\n", "invalid catalog TOML: missing \"apps\""},
      {TIME + "apps = \"x\"\n", "invalid catalog TOML: "},
      {TIME + "apps = [\n", "invalid catalog TOML: "},
      {TIME + "apps = [1, \"two\"]\n", "catalog has no acceptable apps"},
      {TIME + "apps = [\"\xc3\"]\n", "catalog is not UTF-8"},
      {sixty_four, "ok"},
      // Documents of another kind signed with the same key: the announcements, and nothing at all.
      {"[[announcements]]\nid = \"a\"\ntitle = \"T\"\n", "invalid catalog TOML: missing \"generated_at\""},
      {"# nothing\n", "invalid catalog TOML: missing \"generated_at\""},
      {"generated_at = 2027-01-01T00:00:00Z\n" + toml_entry(new_app("zentra")),
       "invalid catalog TOML: \"generated_at\" must be a string"},
  };
  for (const auto& c : cases) {
    const std::string got = verify_error(c.doc);
    EXPECT_TRUE(got.starts_with(c.error)) << got << " / " << c.error;
  }
  // The pinned key is the maker's, not this test's.
  const std::string doc = TIME + toml_entry(new_app("zentra"));
  // verify uses the built-in key. The document and signature would pass verify_with_key with the
  // signer's key, so the key alone makes the difference.
  EXPECT_EQ(VerifiedCatalog::verify(doc, signer_.sign(doc)).error().text, "signature does not match the pinned key");
}

// --- activation ---

hosted_catalog::Snapshot snapshot_of(std::vector<Record> records,
                                     std::unordered_map<std::string, std::vector<std::uint8_t>> icons = {}) {
  // Fills the records directly, with no signature check and no valid_record, so tests can use
  // values such as the shot address "u". into_snapshot consumes the catalog, hence the move.
  VerifiedCatalog c;
  c.records = std::move(records);
  return std::move(c).into_snapshot(std::move(icons));
}

// The views point into the rows, so the snapshot must outlive the returned list.
std::vector<std::string_view> ids_of(std::span<const catalog::TovrinApp> apps) {
  std::vector<std::string_view> out;
  for (const auto& a : apps) out.push_back(a.id);
  return out;
}

TEST(HostedSnapshot, OrderRowsAndMetadata) {
  const auto good_icon = png_header(64, 64);
  Record zentra = new_app("zentra");
  zentra.icon_sha256 = digest(good_icon);
  zentra.desktop_categories.clear();
  zentra.details = hosted_catalog::Page{"Head", "About", "macOS", {{"T", "X"}}, {{"demo", "Cap", "u"}}};
  Record lumetto = builtin("lumetto");
  lumetto.tagline = "Hosted tagline";
  Record postiva = builtin("postiva");
  postiva.repo = "postiva-mail/postiva";
  // This digest does not belong to good_icon, so the icon offered for postiva below has to be
  // dropped.
  postiva.icon_sha256 = std::string(64, 'b');
  const auto snap = snapshot_of({zentra, lumetto, postiva},
                                {{"zentra", good_icon}, {"postiva", good_icon}, {"stranger", good_icon}});

  const auto ids = ids_of(snap.apps);
  // There are 20 built-in apps and zentra is new, which gives 21; lumetto and postiva replace
  // their rows instead of adding to them. Hosted entries come first in catalog order, and the
  // remaining built-in apps follow.
  ASSERT_EQ(ids.size(), 21u);
  EXPECT_EQ(ids[0], "zentra");
  EXPECT_EQ(ids[1], "lumetto");
  EXPECT_EQ(ids[2], "postiva");
  EXPECT_EQ(ids[3], "nodric");
  EXPECT_EQ(ids[20], "brontel");
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "lumetto"), 1);

  EXPECT_EQ(snap.apps[0].repo, "wendmoor/zentra");
  EXPECT_FALSE(snap.apps[0].alt_repo);
  EXPECT_FALSE(snap.apps[0].community);
  EXPECT_EQ(snap.apps[1].tagline, "Hosted tagline");
  // The built-in repository stays the main one, and the address from the entry appears as the
  // alternative. The bundle also still comes from the built-in app, as the entry cannot change it.
  EXPECT_EQ(snap.apps[2].repo, "ostrava-labs/postiva");
  EXPECT_EQ(snap.apps[2].alt_repo, "postiva-mail/postiva");
  EXPECT_TRUE(snap.apps[2].community);
  EXPECT_EQ(snap.apps[2].bundle, "org.ostravalabs.postiva");
  EXPECT_FALSE(snap.apps[0].mac_bundle_name);  // defaults are not filled in

  ASSERT_EQ(snap.metadata.size(), 3u);
  // Each category is followed by a semicolon, so two give "Graphics;2DGraphics;". An empty list
  // gives a lone ";" rather than an empty string.
  EXPECT_EQ(snap.metadata.at("zentra").desktop_categories, ";");
  EXPECT_EQ(snap.metadata.at("lumetto").desktop_categories, "Graphics;2DGraphics;");
  // The metadata keeps the digest from the entry even though the icon itself was rejected.
  EXPECT_EQ(snap.metadata.at("postiva").icon_sha256, std::string(64, 'b'));
  // Only the icon that passed its test is kept; the unlisted one leaves no trace.
  ASSERT_EQ(snap.icons.size(), 1u);
  EXPECT_EQ(snap.icons.at("zentra"), good_icon);

  // lumetto and postiva came without a page, so they add nothing here.
  ASSERT_EQ(snap.details.size(), 1u);
  EXPECT_EQ(snap.details[0].id, "zentra");
  EXPECT_EQ(snap.details[0].features[0].text, "X");
  EXPECT_EQ(snap.details[0].shots[0].caption, "Cap");

  const auto only_new = snapshot_of({new_app("zentra")});
  EXPECT_EQ(only_new.apps.size(), 21u);
  // lumetto now follows directly after the new app, because apps that the catalog does not list
  // keep their built-in order.
  EXPECT_EQ(only_new.apps[1].id, "lumetto");
}

// The slot is set once per process, so one test walks the whole life cycle.
TEST(HostedActivation, FirstActivationWinsAndLookupsFollowIt) {
  // The pointer is kept across the activation to check below that rows handed out earlier stay
  // valid.
  const catalog::TovrinApp* vinelo_before = catalog::TovrinApp::by_id("vinelo");
  ASSERT_EQ(vinelo_before, &catalog::builtin_apps()[17]);
  EXPECT_EQ(catalog::TovrinApp::by_id("Vinelo"), nullptr);
  EXPECT_EQ(catalog::TovrinApp::by_id(""), nullptr);
  EXPECT_EQ(catalog::TovrinApp::all().size(), 20u);
  EXPECT_EQ(hosted_catalog::metadata("lumetto"), nullptr);
  EXPECT_FALSE(hosted_catalog::icon("postiva"));
  const auto builtin_postiva = *details::builtin_icon("postiva");
  // Comparing data pointers shows that the built-in bytes are handed out themselves, not a copy.
  EXPECT_EQ(catalog::app_icon_png("postiva")->data(), builtin_postiva.data());
  EXPECT_FALSE(catalog::app_icon_png("zentra"));
  EXPECT_EQ(details::AppDetails::by_id("folivo"), details::builtin_details("folivo"));

  const auto icon = png_header(32, 32);
  Record zentra = new_app("zentra");
  zentra.details = hosted_catalog::Page{"Head", "About", "macOS", {}, {}};
  Record lumetto = builtin("lumetto");
  lumetto.details = hosted_catalog::Page{"Hosted", "About", "macOS", {}, {}};
  Record postiva = builtin("postiva");
  postiva.icon_sha256 = digest(icon);
  VerifiedCatalog first;
  // The records are set by hand, because a document signed by a test key cannot pass verify.
  first.records = {zentra, lumetto, postiva};

  // Racing activations: exactly one builds, readers never wait.
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      if (i % 2 == 0) {
        // activate takes its catalog by move, so each activating thread needs its own copy. first
        // is then only read, which several threads may do at once.
        VerifiedCatalog c = first;
        hosted_catalog::VerifiedCatalog::activate(std::move(c), {{"postiva", icon}});
      } else {
        // nodric is in the list both before and after activation, so the lookup must succeed
        // whichever side of the switch it lands on.
        for (int n = 0; n < 100; ++n) EXPECT_NE(catalog::TovrinApp::by_id("nodric"), nullptr);
      }
    });
  }
  // The checks below expect the activated state, so they wait until the activating threads are
  // done.
  for (auto& t : threads) t.join();

  EXPECT_EQ(vinelo_before->id, "vinelo");  // still valid
  const auto all = catalog::TovrinApp::all();
  ASSERT_EQ(all.size(), 21u);
  EXPECT_EQ(all[0].id, "zentra");
  EXPECT_EQ(all[1].id, "lumetto");
  EXPECT_EQ(all[2].id, "postiva");
  // Comparing addresses proves that lookups return rows of the active list. A lookup still serving
  // the built-in lumetto would have equal text in many fields but another address.
  EXPECT_EQ(catalog::TovrinApp::by_id("zentra"), &all[0]);
  EXPECT_EQ(catalog::TovrinApp::by_id("lumetto"), &all[1]);
  EXPECT_EQ(catalog::TovrinApp::by_id("nodric"), &all[3]);
  EXPECT_EQ(catalog::TovrinApp::by_id("Zentra"), nullptr);
  EXPECT_EQ(hosted_catalog::metadata("zentra")->startup_wm_class, "zentra");
  // Metadata exists for hosted entries only; nodric is listed but comes from the built-in table.
  EXPECT_EQ(hosted_catalog::metadata("nodric"), nullptr);

  const auto hosted_icon = catalog::app_icon_png("postiva");
  ASSERT_TRUE(hosted_icon);
  EXPECT_TRUE(std::equal(hosted_icon->begin(), hosted_icon->end(), icon.begin(), icon.end()));
  // lumetto is a hosted entry, but no icon bytes were supplied for it, so the built-in icon is
  // used.
  EXPECT_EQ(catalog::app_icon_png("lumetto")->data(), details::builtin_icon("lumetto")->data());
  EXPECT_FALSE(catalog::app_icon_png("unknown"));
  EXPECT_EQ(details::AppDetails::by_id("zentra")->headline, "Head");
  // A page in the catalog takes precedence over the built-in one, while folivo, which has no
  // hosted page, keeps the very same built-in object.
  EXPECT_EQ(details::AppDetails::by_id("lumetto")->headline, "Hosted");
  const details::AppDetails* folivo = details::AppDetails::by_id("folivo");
  ASSERT_EQ(folivo, details::builtin_details("folivo"));
  EXPECT_EQ(folivo->features.size(), 6u);
  EXPECT_TRUE(folivo->shots.empty());
  EXPECT_EQ(details::AppDetails::by_id("unknown"), nullptr);

  // A later activation changes nothing.
  VerifiedCatalog second;
  second.records = {new_app("other")};
  hosted_catalog::VerifiedCatalog::activate(std::move(second), {});
  // Equal data pointers mean the list was not rebuilt, so spans and row pointers taken after the
  // first activation still refer to the active rows.
  EXPECT_EQ(catalog::TovrinApp::all().data(), all.data());
  EXPECT_EQ(catalog::TovrinApp::by_id("other"), nullptr);
}

}  // namespace

}  // namespace hosted_catalog_test
