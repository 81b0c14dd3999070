// Every shipped catalog against the English texts the launcher looks up: the code's own (read by
// the extractor), the built-in app pages, the package formats' labels and removal wordings, the
// back end's messages built by its own formatters, and the toolkit's words for a picture it refuses,
// which the details drawer shows as the back end's.

#include <gtest/gtest.h>
#include <gui/context.hpp>
#include <gui/images.hpp>
#include <gui/png.hpp>
#include <palevo_launcher_app/window_run.hpp>
#include <palevo_launcher_core/catalog.hpp>
#include <palevo_launcher_core/details.hpp>
#include <palevo_launcher_core/protocol.hpp>
#include <palevo_launcher_native/net/http.hpp>
#include <palevo_launcher_native/nightly/nightly_profile.hpp>
#include <palevo_launcher_ui/i18n/catalog.hpp>
#include <palevo_launcher_ui/i18n/lang.hpp>
#include <palevo_launcher_ui/i18n/translate.hpp>
#include <tovrin_platform_names/formats.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/jobs.hpp"
#include "details/parts.hpp"
#include "documents/screenshots.hpp"
#include "tovrin_test_support/picture_fixtures.hpp"
#include "tovrin_test_support/test_support.hpp"

namespace catalog_check_test {

namespace {

namespace i18n = palevo_launcher_ui::i18n;
namespace proto = palevo_launcher_core::protocol;
using i18n::catalog::Catalog;
using i18n::lang::Lang;
using i18n::lang::LangInfo;

// The languages whose catalogs are finished; the others are checked for structure and staleness.
constexpr std::array<std::string_view, 14> FINISHED = {"de", "fr", "es", "pt-BR", "hu", "ru", "uk", "bs", "cs", "pl", "zh-CN", "zh-TW", "ja", "ka"};

// Names that stay as they are in every language.
const std::set<std::string, std::less<>>& names_that_stay() {
  // Built on first use and then shared. The transparent comparison lets a lookup take a
  // string_view without making a string.
  static const std::set<std::string, std::less<>> NAMES = [] {
    std::set<std::string, std::less<>> names{"GitHub", "Discord", "Palevo API", "AppImage", "Tovrin App Suite"};
    for (const auto& app : palevo_launcher_core::catalog::builtin_apps()) names.emplace(app.name);
    return names;
  }();
  return NAMES;
}

using Key = std::pair<std::string, std::string>;  // context, source (unescaped)

// A back-end message: its template as the catalog writes it, and a sample built by the back end
// with the values the template names.
struct BackEndMessage {
  // Also the source of the catalog's "@msg" row, so it must match that row character for
  // character.
  std::string source;
  std::string sample;
  // These are views into text held elsewhere. The list lives until the program ends, so a value
  // must too: a literal does, a local string doesn't.
  std::vector<i18n::translate::Value> values;
};

// Sets the tag alone, and the other fields keep their defaults.
palevo_launcher_core::release::Release release_of(std::string tag) {
  palevo_launcher_core::release::Release r;
  r.tag = std::move(tag);
  return r;
}

// What follows `prefix` in `text`; all of it when it does not start so.
std::string after(std::string_view text, std::string_view prefix) {
  return std::string(text.starts_with(prefix) ? text.substr(prefix.size()) : text);
}

// The toolkit's words for the pictures it refuses, from the picture script's hostile pictures and a
// broken one, decoded as the drawer has them decoded; the drawer shows them without the name.
void add_picture_words(std::vector<BackEndMessage>& m) {
  using Bytes = std::vector<std::uint8_t>;
  tovrin_test_support::TempDir dir;
  // Thrown while the static message list is being built, this leaves the list unbuilt, so the next
  // test that asks for it tries again.
  if (!tovrin_test_support::write_fixture_pictures(dir.path())) throw std::runtime_error("the picture script failed");
  const auto read = [&](const char* name) {
    const std::string bytes = tovrin_test_support::read_file(dir.path() / name);
    // Copies the file into memory, so the pictures no longer depend on the temporary directory,
    // which lasts only as long as this function.
    return std::make_shared<const Bytes>(bytes.begin(), bytes.end());
  };
  const auto words = [](const std::expected<std::shared_ptr<const gui::images::Loaded>, std::string>& r,
                        std::string_view name) {
    // A picture that decodes after all gives the sample "decoded". That can't equal the filled-in
    // template, so the round-trip test fails and shows it.
    return r ? std::string("decoded") : after(r.error(), std::string(name) + ": ");
  };
  gui::Context ctx;
  gui::images::include_bytes(ctx, "bytes://many.jpg", read("many-scans.jpg"));
  gui::images::include_bytes(ctx, "bytes://deep.jpg", read("deep-cmyk.jpg"));
  gui::images::include_bytes(ctx, "bytes://bands.jpg", read("many-bands.jpg"));
  gui::images::include_bytes(ctx, "bytes://full.jpg", read("full-memory.jpg"));
  gui::images::include_bytes(ctx, "bytes://broken.jpg", std::make_shared<const Bytes>(Bytes{0xFF, 0xD8, 0xFF, 0x00}));
  // The numbers have to be the ones the toolkit itself puts into its message. A changed limit or
  // fixture therefore fails the comparison of template and sample.
  m.push_back({"the picture has {scans} scans, more than the {limit} allowed",
               words(gui::images::load_covering(ctx, "bytes://many.jpg", {100, 100}), "bytes://many.jpg"),
               {{"scans", "110001"}, {"limit", "300"}}});
  m.push_back({"the picture needs {size} MB of memory to decode, more than the {limit} MB allowed",
               words(gui::images::load_covering(ctx, "bytes://deep.jpg", {100, 100}), "bytes://deep.jpg"),
               {{"size", "512"}, {"limit", "64"}}});
  m.push_back({"the picture's {scans} scans go over {blocks} blocks, more than the {limit} allowed",
               words(gui::images::load_covering(ctx, "bytes://bands.jpg", {200, 120}), "bytes://bands.jpg"),
               {{"scans", "295"}, {"blocks", "154060800"}, {"limit", "8388608"}}});
  m.push_back({"the picture needs more than the {limit} MB of memory allowed to decode",
               words(gui::images::load_covering(ctx, "bytes://full.jpg", {200, 120}), "bytes://full.jpg"),
               {{"limit", "64"}}});
  // The same picture was refused for its memory at 100 × 100. Asked for at 8192 × 8192 it is
  // refused for its size first: that makes 67108864 pixels, four times the limit.
  m.push_back({"the image is {width} × {height} pixels, more than the {limit} pixels allowed",
               words(gui::images::load_covering(ctx, "bytes://deep.jpg", {8192, 8192}), "bytes://deep.jpg"),
               {{"width", "8192"}, {"height", "8192"}, {"limit", "16777216"}}});
  const std::string unreadable =
      words(gui::images::load_covering(ctx, "bytes://broken.jpg", {100, 100}), "bytes://broken.jpg");
  // The values are views: the decoder's own words are kept as long as the messages.
  static const std::string DECODER_SAYS = after(unreadable, "not a readable JPEG image: ");
  // The reason is whatever followed the fixed opening, so the decoder's wording isn't pinned here.
  // If the opening itself changes, after() returns the whole text, the filled template repeats the
  // opening, and the comparison fails.
  m.push_back({"not a readable JPEG image: {reason}", unreadable, {{"reason", DECODER_SAYS}}});
}

const std::vector<BackEndMessage>& back_end_messages() {
  // Built once for all tests, because building it runs the picture script and decodes its
  // pictures.
  static const std::vector<BackEndMessage> MESSAGES = [] {
    // Dereferenced without a check, so "lumetto" has to stay among the built-in apps.
    const auto& lumetto = *palevo_launcher_core::catalog::builtin_app("lumetto");
    namespace backend = palevo_launcher_native::backend;
    std::vector<BackEndMessage> m;
    // The sample comes from the formatter, while source and values are written by hand. The
    // round-trip test fills the one with the other and so notices when the formatter's wording
    // moves away from the catalog's.
    m.push_back({"{name} isn't installed", proto::not_installed("Lumetto"), {{"name", "Lumetto"}}});
    m.push_back({"Couldn't show it: {reason}", proto::couldnt_show("no such folder"), {{"reason", "no such folder"}}});
    m.push_back({"Couldn't create the desktop shortcut: {reason}", proto::couldnt_create_shortcut("read-only"),
                 {{"reason", "read-only"}}});
    m.push_back({"the launcher can't restart {client} here; restart it yourself", proto::cannot_restart_client("Cursor"),
                 {{"client", "Cursor"}}});
    m.push_back({"Developer build storage is unavailable: {error}",
                 proto::nightly_storage_unavailable("disk full"),
                 {{"error", "disk full"}}});
    m.push_back({"{path} already exists", proto::already_exists("/Applications/Lumetto.app"),
                 {{"path", "/Applications/Lumetto.app"}}});
    m.push_back(
        {"The install record {path} is damaged and couldn't be kept aside, so nothing is installed or removed "
         "until it can be. Remove older damaged copies beside it to make room.",
         proto::install_record_damaged("/Users/a/installed.json"),
         {{"path", "/Users/a/installed.json"}}});
    m.push_back(
        {"The install record {path} is damaged, and what still reads of it is too large to save, so nothing is "
         "installed or removed while it stays as it is.",
         proto::install_record_too_large("/Users/a/installed.json"),
         {{"path", "/Users/a/installed.json"}}});
    m.push_back({"{app} {installed} isn't published, so going back waits for your answer. Nothing was changed.",
                 proto::go_back_waits("Lumetto", "2.1.0"), {{"app", "Lumetto"}, {"installed", "2.1.0"}}});
    for (const auto& [source, change] : {std::pair{"{name} installed: {version}", backend::Change::Installed},
                                         std::pair{"{name} updated to {version}", backend::Change::Updated},
                                         std::pair{"{name} went back to {version}", backend::Change::WentBack}}) {
      // The version appears as the release's tag, with its "v": "Lumetto updated to v2.1.0". The
      // name is the one in the app's own table entry.
      m.push_back({source,
                   backend::installed_text(lumetto, change, release_of("v2.1.0")),
                   {{"name", "Lumetto"}, {"version", "v2.1.0"}}});
    }
    // The uninstall job writes this one inline.
    m.push_back({"{name} was removed", "Lumetto was removed", {{"name", "Lumetto"}}});
    // Only the reason is passed in. The formatter names the window backend by itself, so the value
    // "OpenGL" here has to agree with it.
    m.push_back({"Palevo Launcher couldn't start its window on {backend}: {reason}",
                 palevo_launcher_app::window_run::failure_text(Lang(), "no display"),
                 {{"backend", "OpenGL"}, {"reason", "no display"}}});
    // Why a picture isn't given: the back end's client writes these inline.
    m.push_back({"couldn't reach {host} ({reason})",
                 "couldn't reach brevant.ai (Could not resolve host: brevant.ai)",
                 {{"host", "brevant.ai"}, {"reason", "Could not resolve host: brevant.ai"}}});
    m.push_back(
        {"{host} answered HTTP {status}", "brevant.ai answered HTTP 503", {{"host", "brevant.ai"}, {"status", "503"}}});
    m.push_back({"{host} sent more than {size} bytes",
                 "brevant.ai sent more than 2097152 bytes",
                 {{"host", "brevant.ai"}, {"size", "2097152"}}});
    m.push_back({"unreadable answer ({reason})",
                 "unreadable answer (the connection was reset)",
                 {{"reason", "the connection was reset"}}});
    add_picture_words(m);
    namespace shots = palevo_launcher_native::screenshots;
    // Whole sentences without placeholders: each is its own template and its own sample, with no
    // values to fill in. They go through the same checks and so need a row in each finished
    // catalog.
    for (std::string_view exact :
         {proto::NIGHTLY_ONLY_INSTALL, proto::CONNECTION_KEEPS_DROPPING,
          palevo_launcher_native::http::CHECKSUM_MISMATCH, palevo_launcher_native::nightly_profile::NO_PROFILE,
          shots::NOT_PUBLISHED, shots::NOT_A_JPEG, shots::TOO_LARGE, shots::NO_HTTPS})
      m.push_back({std::string(exact), std::string(exact), {}});
    return m;
  }();
  return MESSAGES;
}

// Runs the extractor over the tree: context, source (both unescaped) → where the code uses it.
std::map<Key, std::string> extracted() {
  // -B keeps Python from writing bytecode files into the source tree. The paths stand in single
  // quotes for the shell, so a path may hold spaces but no single quote.
  const std::string command = tovrin_test_support::test_path("python3").string() + " -B '" +
                              (tovrin_test_support::test_path("source_dir") / "launcher/ui/tools/extract_catalog_sources.py")
                                  .string() +
                              "' --root '" + tovrin_test_support::test_path("source_dir").string() + "'";
  // Only standard output comes through the pipe. The extractor's error output goes straight to the
  // test's own, where the message below sends the reader.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("can't run the extractor");
  std::string out;
  std::array<char, 4096> buffer{};
  while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // A failed run may still have printed some rows. They are thrown away, since a partial list
  // would make good catalog rows look stale.
  if (status != 0) throw std::runtime_error("the extractor reported problems (see its output above)");
  std::map<Key, std::string> keys;
  std::size_t pos = 0;
  while (pos < out.size()) {
    std::size_t end = out.find('\n', pos);
    // The last line may come without a line feed. It then ends with the output, and pos moves past
    // the end and stops the loop.
    if (end == std::string::npos) end = out.size();
    const std::string_view line(out.data() + pos, end - pos);
    pos = end + 1;
    // A line is context, source and place, so it needs two tabs. Take an empty context, "Install"
    // and a place: a is 0, b is 8, and the source is the 8 - 0 - 1 = 7 characters from position 1.
    // Unescaping comes after the cut, so that an escaped tab doesn't count as a separator.
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    keys.emplace(Key{i18n::catalog::unescape(line.substr(0, a)), i18n::catalog::unescape(line.substr(a + 1, b - a - 1))},
                 std::string(line.substr(b + 1)));
  }
  return keys;
}

// Every key a finished catalog must hold, with where it comes from.
const std::map<Key, std::string>& sources() {
  // Collected once and shared by the tests of all languages, so the extractor runs a single time.
  // emplace leaves an existing key alone: a text found in several places is reported with the
  // first one.
  static const std::map<Key, std::string> SOURCES = [] {
    std::map<Key, std::string> keys = extracted();
    // The app's id is the context of its texts, so two apps with the same English words can still
    // be translated differently.
    for (const auto& app : palevo_launcher_core::catalog::builtin_apps())
      keys.emplace(Key{std::string(app.id), std::string(app.tagline)}, "the built-in app table");
    for (const auto& d : palevo_launcher_core::details::builtin_details_all()) {
      const std::string id(d.id);
      const std::string where = "the built-in page of " + id;
      keys.emplace(Key{id, std::string(d.headline)}, where);
      // The text is cut into paragraphs by the details code's own function, and each paragraph
      // needs a row of its own.
      for (const std::string_view paragraph : palevo_launcher_ui::details::about_paragraphs(d.about))
        keys.emplace(Key{id, std::string(paragraph)}, where);
      for (const auto& feature : d.features) {
        keys.emplace(Key{id, std::string(feature.title)}, where);
        keys.emplace(Key{id, std::string(feature.text)}, where);
      }
      for (const auto& shot : d.shots) keys.emplace(Key{id, std::string(shot.caption)}, where);
    }
    // The labels of all three systems are asked for, whichever of them the test runs on.
    for (const auto os : {palevo_launcher_core::platform::Os::MacOs, palevo_launcher_core::platform::Os::Windows,
                          palevo_launcher_core::platform::Os::Linux})
      keys.emplace(Key{"", std::string(proto::reveal_label(os))}, "the back end's reveal label");
    // The window shows each format's label and removal wording translated.
    for (const auto& format : tovrin_platform_names::FORMATS) {
      keys.emplace(Key{"", std::string(format.label)}, "the package formats' table");
      // A format without a removal wording adds no key. An empty source would otherwise be
      // demanded of every finished catalog.
      if (!format.removal.empty()) keys.emplace(Key{"", std::string(format.removal)}, "the package formats' table");
    }
    for (const auto& m : back_end_messages()) keys.emplace(Key{"@msg", m.source}, "the back end's messages");
    return keys;
  }();
  return SOURCES;
}

// The names inside braces, in no particular order but with repeats counted. A translation may move
// "{version}" before "{name}", but using one of them twice or leaving it out makes the sets
// differ. An opening brace that is never closed ends the search.
std::multiset<std::string> placeholder_names(std::string_view text) {
  std::multiset<std::string> names;
  std::size_t pos = 0;
  while ((pos = text.find('{', pos)) != std::string_view::npos) {
    const std::size_t close = text.find('}', pos + 1);
    if (close == std::string_view::npos) break;
    names.emplace(text.substr(pos + 1, close - pos - 1));
    pos = close + 1;
  }
  return names;
}

// Empty parts are kept, which the rows rely on: a row with no context starts with a tab and still
// gives three fields. Empty text gives one empty part, so a final line feed yields one more, empty
// line. The parts are views and live no longer than the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = text.find(separator, pos);
    parts.push_back(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
    if (at == std::string_view::npos) return parts;
    pos = at + 1;
  }
}

// The reader's own end-of-line trimming: any Unicode white space, as UTF-8.
std::string_view trim_end(std::string_view line) {
  // The wide spaces that stand alone. The run from U+2000 to U+200A is built by the loop below.
  static constexpr std::array<std::string_view, 8> WIDE = {"\u0085", "\u00a0", "\u1680", "\u2028",
                                                          "\u2029", "\u202f", "\u205f", "\u3000"};
  while (!line.empty()) {
    const char c = line.back();
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      line.remove_suffix(1);
      continue;
    }
    bool cut = false;
    for (const auto w : WIDE) {
      if (line.ends_with(w)) {
        line.remove_suffix(w.size());
        cut = true;
      }
    }
    for (char32_t u = 0x2000; u <= 0x200a && !cut; ++u) {
      // All eleven share their first two UTF-8 bytes, and the third is 0x80 plus the low six bits:
      // U+200A gives E2 80 8A. The closing 0 lets ends_with read the array as a C string.
      const char wide[] = {'\xe2', '\x80', static_cast<char>(0x80 | (u & 0x3f)), 0};
      if (line.ends_with(wide)) {
        line.remove_suffix(3);
        cut = true;
      }
    }
    // Nothing was cut in this round, so the line now ends in something other than white space.
    if (!cut) break;
  }
  return line;
}

// The single character U+2026. Three full stops in its place don't count as keeping it.
constexpr std::string_view ELLIPSIS = "\u2026";
// The reader skips such a line as a comment, but check() takes the rest of it as a source that may
// be translated by itself.
constexpr std::string_view UNCHANGED = "# unchanged: ";

struct Options {
  std::string file;
  // How many forms a plural row must have. It is compared only in finished catalogs.
  std::uint64_t plural_forms = 2;
  // When false, missing rows and the number of plural forms aren't reported. Stale rows,
  // placeholders and the trailing … are checked all the same.
  bool finished = true;
};

// The problems of one catalog text, each naming the file, the line and the source.
std::vector<std::string> check(std::string_view text, const Options& options, const std::map<Key, std::string>& known) {
  // Two passes fill this list. The real reader goes first and adds its own warnings behind the
  // file name, then the lines are walked again for what the reader can't know: which sources exist
  // and what a translation must keep.
  std::vector<std::string> problems;
  (void)Catalog::parse(text, [&](const std::string& warning) { problems.push_back(options.file + ": " + warning); });
  std::set<Key> present;
  // Filled as the lines go by, so a declaration has to stand above the row it excuses.
  std::set<std::string, std::less<>> unchanged;
  std::size_t number = 0;
  for (const std::string_view raw : split(text, '\n')) {
    // Blank lines and comments count too, which keeps these numbers in step with the reader's.
    ++number;
    const std::string_view line = trim_end(raw);
    // Puts a problem as file, line, what is wrong and the quoted source: t.tsv:3: placeholders
    // differ from "Open {version}".
    const auto where = [&](const std::string& what, std::string_view source) {
      problems.push_back(options.file + ":" + std::to_string(number) + ": " + std::string(what) + " " +
                         i18n::catalog::quoted(source));
    };
    if (line.starts_with(UNCHANGED)) unchanged.emplace(line.substr(UNCHANGED.size()));
    if (line.empty() || line.front() == '#') continue;
    const auto fields = split(line, '\t');
    if (fields.size() != 3) continue;  // the reader said so
    const std::string context = i18n::catalog::unescape(fields[0]);
    const std::string source = i18n::catalog::unescape(fields[1]);
    const std::string translation = i18n::catalog::unescape(fields[2]);
    // Noted before the row is judged. A row with a bad translation is then reported for that alone
    // and not as missing as well.
    present.emplace(context, source);
    // Context and source must both match, so a known source under another context is stale too.
    if (!known.contains(Key{context, source}))
      where(context.empty() ? "stale row: no code looks up" : "stale row: no code looks up " + context, source);
    if (context == "@plural") {
      const auto english = split(source, '|');
      const auto forms = split(translation, '|');
      // An unfinished catalog is let off the count, but the forms it has are still compared below.
      if (options.finished && forms.size() != options.plural_forms)
        where("plural row needs " + std::to_string(options.plural_forms) + " forms, has " + std::to_string(forms.size()) +
                  ":",
              source);
      for (const auto form : forms) {
        // Each form is measured against the last English one. For "{n} app|{n} apps" that is "{n}
        // apps", so a form that spells out the number and drops {n} is reported.
        if (placeholder_names(form) != placeholder_names(english.back())) where("placeholders differ in a form of", source);
        if (english.back().ends_with(ELLIPSIS) && !form.ends_with(ELLIPSIS)) where("a form drops the trailing … of", source);
      }
    } else {
      if (placeholder_names(translation) != placeholder_names(source)) where("placeholders differ from", source);
      if (source.ends_with(ELLIPSIS) && !translation.ends_with(ELLIPSIS)) where("translation drops the trailing … of", source);
    }
    // An untouched copy of the English is taken for a forgotten translation, unless it is a fixed
    // name or declared above. For a plural row the whole text with all its forms is compared.
    if (translation == source && !names_that_stay().contains(source) && !unchanged.contains(source))
      where("translation equals its source, which is not a name that stays:", source);
  }
  if (options.finished) {
    // The opposite of the stale check: each known source needs a row. The problem also says where
    // the text is used, since there is no line to point to.
    for (const auto& [key, from] : known) {
      if (!present.contains(key))
        problems.push_back(options.file + ": no row for " + (key.first.empty() ? "" : key.first + " ") +
                           i18n::catalog::quoted(key.second) + " (" + from + ")");
    }
  }
  return problems;
}

// The code must be one that from_code knows, because the result is dereferenced without a check.
const LangInfo& row(std::string_view code) { return Lang::from_code(code)->info(); }

// The path only labels the problems, and the text that is checked comes from the language's own
// entry. A language counts as finished when its code is in FINISHED.
Options options_for(const LangInfo& info) {
  return {"launcher/ui/catalogs/" + std::string(info.code) + ".tsv", info.plural_forms,
          std::ranges::find(FINISHED, info.code) != FINISHED.end()};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class ShippedCatalog : public testing::TestWithParam<std::string_view> {};

// Checks the catalog text the language table carries, without opening a file. All problems are
// printed in one go, so a translator needn't run the test once for each.
TEST_P(ShippedCatalog, MatchesTheTextsTheLauncherLooksUp) {
  const LangInfo& info = row(GetParam());
  const auto problems = check(info.catalog_text, options_for(info), sources());
  EXPECT_TRUE(problems.empty()) << problems.size() << " problems:\n" << joined(problems);
}

// One test for each language, listed by hand: a new language isn't checked until its code is added
// here.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedCatalog,
                         testing::Values("de", "fr", "es", "pt-BR", "hu", "ru", "zh-CN", "zh-TW", "cs", "pl", "ja", "ka",
                                         "uk", "bs"),
                         [](const auto& info) {
                           std::string name(info.param);
                           // GoogleTest refuses a hyphen in a parameter's name, so "pt-BR" runs as
                           // "pt_BR".
                           std::ranges::replace(name, '-', '_');
                           return name;
                         });

// Each kind of bad row fails the check; the reader's refusals keep its own warning text.
TEST(CatalogCheck, BadRowsFailWithTheirLineAndSource) {
  // A small set of sources made up for this test, so that neither the extractor nor a shipped
  // catalog affects it.
  const std::map<Key, std::string> known{{{"", "Install"}, "x"},
                                         {{"", "Open {version}"}, "x"},
                                         {{"", "Checking…"}, "x"},
                                         {{"@plural", "{n} app|{n} apps"}, "x"},
                                         {{"@msg", "{name} was removed"}, "x"}};
  const std::string head = "# Test\n\tInstall\tInstallieren\n";
  struct Case {
    std::string name;
    std::string row;
    std::string problem;
  };
  // Each case names one problem that must be in the list, not the whole list. The catalog counts
  // as finished, so the known sources it lacks are reported beside it.
  const std::vector<Case> cases = {
      {"two fields", "\tOpen {version}\n", "t.tsv: i18n catalog: line 3: expected 3 tab-separated fields, got 2"},
      {"stray tab", "\tChecking…\tPrüfe\t…\n", "t.tsv: i18n catalog: line 3: expected 3 tab-separated fields, got 4"},
      {"renamed placeholder", "\tOpen {version}\t{versión} öffnen\n",
       "t.tsv:3: placeholders differ from \"Open {version}\""},
      {"dropped placeholder", "@msg\t{name} was removed\twurde entfernt\n",
       "t.tsv:3: placeholders differ from \"{name} was removed\""},
      {"missing ellipsis", "\tChecking…\tPrüfe\n", "t.tsv:3: translation drops the trailing … of \"Checking…\""},
      {"fourth plural form", "@plural\t{n} app|{n} apps\t{n} a|{n} b|{n} c|{n} d\n",
       "t.tsv: i18n catalog: line 3: @plural expects 1 to 3 forms separated by '|', got 4"},
      {"third plural form", "@plural\t{n} app|{n} apps\t{n} a|{n} b|{n} c\n",
       "t.tsv:3: plural row needs 2 forms, has 3: \"{n} app|{n} apps\""},
      {"duplicate key", "\tInstall\tEinrichten\n", "t.tsv: i18n catalog: line 3: duplicate key \"\" \"Install\""},
      {"stale row", "\tGone\tWeg\n", "t.tsv:3: stale row: no code looks up \"Gone\""},
      {"stale context", "column\tInstall\tInstallation\n", "t.tsv:3: stale row: no code looks up column \"Install\""},
      {"untranslated", "\tOpen {version}\tOpen {version}\n",
       "t.tsv:3: translation equals its source, which is not a name that stays: \"Open {version}\""},
  };
  for (const auto& c : cases) {
    const auto problems = check(head + c.row, {"t.tsv", 2, true}, known);
    // The problem has to match in full, with file, line and quoted source.
    EXPECT_NE(std::ranges::find(problems, c.problem), problems.end()) << c.name << ":\n" << joined(problems);
  }
  // A word a language writes as English does is declared, and then passes.
  EXPECT_TRUE(check(head + "# unchanged: Checking…\n\tChecking…\tChecking…\n", {"t.tsv", 2, false}, known).empty());
  // A finished catalog names every source it lacks, with where the code uses it.
  const auto missing = check(head, {"t.tsv", 2, true}, known);
  // A row without a context is named by its source alone, while the plural row below has its
  // context put before it.
  EXPECT_NE(std::ranges::find(missing, "t.tsv: no row for \"Checking…\" (x)"), missing.end()) << joined(missing);
  EXPECT_NE(std::ranges::find(missing, "t.tsv: no row for @plural \"{n} app|{n} apps\" (x)"), missing.end());
}

// What the reader refuses shows in English at run time.
TEST(CatalogCheck, RefusedRowsShowEnglish) {
  // The callback drops the warnings, as only the lookups matter here. All three rows are refused:
  // one has two fields, one has four, and one has four plural forms.
  const Catalog c = Catalog::parse(
      "\tOpen {version}\n"
      "\tChecking…\tPrüfe\t…\n"
      "@plural\t{n} app|{n} apps\t{n} a|{n} b|{n} c|{n} d\n",
      [](const std::string&) {});
  EXPECT_EQ(i18n::translate::context_in(c, "", "Open {version}"), "Open {version}");
  EXPECT_EQ(i18n::translate::context_in(c, "", "Checking…"), "Checking…");
  // With no row to use, the English pair is left. The rule passed in gives 5 the second form, and
  // {n} becomes 5.
  EXPECT_EQ(i18n::translate::plural_in(c, i18n::lang::plural_one_other, 5, "{n} app", "{n} apps"), "5 apps");
}

// Each back-end message, as its formatter writes it, comes out translated in every finished
// language with its values in place.
TEST(CatalogMessages, BackEndSamplesRoundTrip) {
  for (const auto& m : back_end_messages()) {
    // Comes first because the rest builds on it: source and values must give exactly the sample
    // before its translation can be judged. A mismatch ends the whole test.
    ASSERT_EQ(i18n::translate::fmt(m.source, m.values), m.sample) << "the template no longer fits its formatter";
    for (const auto code : FINISHED) {
      const LangInfo& info = row(code);
      const auto& messages = info.catalog().messages;
      // Looks up the row by its template. Stopping when it is missing keeps the next lines from
      // reading past the end of the map.
      const auto it = messages.find(m.source);
      ASSERT_NE(it, messages.end()) << code << ": " << m.source;
      // Only the finished English sentence goes in. The template and its values have to be found
      // again from the text, as for a message whose parts are no longer known.
      const std::string translated = i18n::translate::message(*Lang::from_code(code), m.sample);
      EXPECT_EQ(translated, i18n::translate::fmt(it->second, m.values)) << code << ": " << m.sample;
      // Without this a catalog that repeats the English would pass, since both sides above would
      // then be the same English sentence.
      EXPECT_NE(translated, m.sample) << code << ": " << m.sample;
    }
  }
}

// French gives 0 the singular form; Hungarian counts without the noun's plural.
TEST(CatalogPlurals, FormsForZeroOneTwoFiveTwentyOne) {
  struct Case {
    std::string_view code;
    std::string_view one;
    std::string_view other;
    // In the order of the counts in the loop below.
    std::array<std::string_view, 5> expected;  // for 0, 1, 2, 5, 21
  };
  // The French rows change form between 1 and 2, with 0 on the side of 1: "il y a 0 jour", "il y a
  // 2 jours". In the Hungarian rows only the number changes.
  const std::vector<Case> cases = {
      {"fr", "Announcements, {n} unread", "Announcements, {n} unread",
       {"Annonces, 0 non lue", "Annonces, 1 non lue", "Annonces, 2 non lues", "Annonces, 5 non lues",
        "Annonces, 21 non lues"}},
      {"fr", "{n} day ago", "{n} days ago", {"il y a 0 jour", "il y a 1 jour", "il y a 2 jours", "il y a 5 jours",
                                             "il y a 21 jours"}},
      {"hu", "Palevo Launcher · {n} update available", "Palevo Launcher · {n} updates available",
       {"Palevo Launcher · 0 frissítés érhető el", "Palevo Launcher · 1 frissítés érhető el",
        "Palevo Launcher · 2 frissítés érhető el", "Palevo Launcher · 5 frissítés érhető el",
        "Palevo Launcher · 21 frissítés érhető el"}},
      {"hu", "{n} day ago", "{n} days ago", {"0 napja", "1 napja", "2 napja", "5 napja", "21 napja"}},
  };
  for (const auto& c : cases) {
    const Lang lang = *Lang::from_code(c.code);
    // 0 and 1 show where the singular ends. 21 shows that the whole number decides and not its
    // last digit: French has "21 jours" here.
    const std::array<std::uint64_t, 5> counts = {0, 1, 2, 5, 21};
    for (std::size_t i = 0; i < counts.size(); ++i)
      EXPECT_EQ(i18n::translate::trn(lang, counts[i], c.one, c.other), c.expected[i]) << c.code << " " << counts[i];
  }
}

}  // namespace

}  // namespace catalog_check_test
