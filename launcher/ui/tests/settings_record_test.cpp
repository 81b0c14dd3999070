/*
 * Pins the text form of the settings record in both directions, along with the field table behind
 * it. Default and hand-built records pass through encoded and decoded, which report a failure and
 * return a fallback so that the test can run on. A table of bad texts covers refusals. Another
 * group walks the field tables: the other overloads pick a changed value from a field's codec, and
 * members counts a struct's members so that a missing entry shows. The storage tests check what is
 * kept, replaced and logged.
 */
#include "palevo_launcher_ui/settings_record.hpp"

#include <gtest/gtest.h>
#include <tovrin_test_support/log_capture.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <palevo_launcher_ui/nightly.hpp>
#include <palevo_launcher_ui/records.hpp>
#include <tovrin_log/log.hpp>

#include "settings_record/fields.hpp"

namespace settings_record_test {

namespace s = palevo_launcher_ui::settings;
namespace fields = palevo_launcher_ui::settings::fields;
namespace protocol = palevo_launcher_core::protocol;

namespace {

// Compared byte for byte, so a changed default, a renamed field or a different field order breaks
// the tests that use it. There is no whitespace between tokens, and an absent optional is written
// as None.
constexpr std::string_view DEFAULT_TEXT =
    "(install_locations:(root:None,per_app:{}),view:Grid,filter:All,sort:Suite,sort_descending:false,theme:System,"
    "language:\"auto\",close_to_tray:true,show_on_current_desktop:true,hide_from_dock_when_hidden:false,"
    "check_every:Hour,auto_update:false,batch_updates:false,notify:true,prereleases:false,nightly_enabled:false,"
    "versions:{},launcher_version:Stable,simultaneous_downloads:1,preferred_kinds:[],preferred_kinds_explicit:Some("
    "false),dismissed_notices:[],read_notices:[],notified:{},last_check:None,hide_community_apps:false,hidden:[],"
    "tray_hint_shown:false,launches:{},pinned:[],launch_flags:{},fonts:(sample:\"\",preset:\"sentence\",size:36,"
    "hide_download_note:false))";

// A refused encoding is recorded as a failure but doesn't stop the test; the caller then goes on
// with an empty text.
std::string encoded(const s::Settings& settings) {
  auto text = s::encode(settings);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// On failure this returns the defaults, so later comparisons in the same test may fail too; the
// first message, with the text and the decoder's error, is the one to read.
s::Settings decoded(std::string_view text) {
  auto settings = s::decode(text);
  EXPECT_TRUE(settings.has_value()) << text << ": " << (settings ? "" : settings.error().message);
  return settings.value_or(s::Settings{});
}

// Returns "name:value" without the leading comma. The comma in the search keeps a name from
// matching the tail of a longer one, but it also means the record's first field, which follows
// "(", is not found and gives "". The value is cut at the first "," or ")", so a list of several
// items comes back with its first item only.
std::string field_of(const std::string& text, std::string_view name) {
  auto at = text.find("," + std::string(name) + ":");
  if (at == std::string::npos) return "";
  ++at;
  return text.substr(at, text.find_first_of(",)", at) - at);
}

TEST(SettingsRecord, DefaultRecordHasItsFixedText) {
  EXPECT_EQ(encoded(s::Settings{}), DEFAULT_TEXT);
  EXPECT_EQ(decoded(DEFAULT_TEXT), s::Settings{});
}

TEST(SettingsRecord, ARichRecordRoundTripsToTheSameBytes) {
  s::Settings r;
  r.install_locations.root = "/Applications";
  // Keys are given out of order here and in versions, so that the second encoding can match the
  // first only if the order doesn't depend on insertion.
  r.install_locations.per_app = {{"z.app", "/opt/z"}, {"a.app", "/opt/a"}};
  r.view = s::ViewMode::Table;
  r.filter = s::Filter::NotInstalled;
  r.sort = s::SortKey::Frequent;
  r.sort_descending = true;
  r.theme = palevo_launcher_ui::theme::ThemeChoice::Light;
  r.language = "pt-BR";
  r.close_to_tray = false;
  r.check_every = s::CheckEvery::FourHours;
  r.versions = {{"b", protocol::Nightly{}}, {"a", protocol::Pinned{"2.0.1"}}};
  r.launcher_version = protocol::Pinned{"0.20.7"};
  r.simultaneous_downloads = 0;
  r.preferred_kinds = {s::PackageKind::TarGz, s::PackageKind::PortableZip};
  r.preferred_kinds_explicit = true;
  r.dismissed_notices = {"n2", "n1"};
  r.read_notices = {"r"};
  r.notified = {{"a", "v1.2"}};
  r.last_check = -5;
  r.hidden = {"h"};
  // The largest 32-bit unsigned count and zero, the two ends of the range.
  r.launches = {{"a", 4294967295U}, {"b", 0}};
  // The repeated "b" must survive: pinned keeps both order and duplicates, unlike the sets.
  r.pinned = {"b", "a", "b"};
  // The explicit length 5 is needed because the text holds a null character; without it the string
  // would end after "nul".
  r.launch_flags = {{"a", "--x \"y\"\n\t'z'\\ \u00a0e\u0301 \u4e2d\xf0\x9f\x98\x80"}, {"b", std::string("nul\0.", 5)}};
  r.fonts = {.sample = "Hello", .preset = "numerals", .size = 65535, .hide_download_note = true};

  const std::string first = encoded(r);
  EXPECT_EQ(first.find_first_of(" \n\t"), first.find(' '));  // spaces only inside texts
  const s::Settings back = decoded(first);
  EXPECT_EQ(back, r);
  EXPECT_EQ(encoded(back), first);
  // "a" comes before "b" although "b" was listed first: maps are written in key order.
  EXPECT_NE(first.find(R"(versions:{"a":Pinned("2.0.1"),"b":Nightly})"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("--x \"y\"\n\t\'z\'\\ \u{a0}e\u{301} )" "\u4e2d\xf0\x9f\x98\x80\""), std::string::npos) << first;
  EXPECT_NE(first.find(R"("nul\0.")"), std::string::npos) << first;
  EXPECT_NE(first.find(R"(launches:{"a":4294967295,"b":0})"), std::string::npos);
  EXPECT_NE(first.find("last_check:Some(-5)"), std::string::npos);
}

TEST(SettingsRecord, ReadingAcceptsMoreThanWritingProduces) {
  const s::Settings empty = decoded("()");
  s::Settings expected;
  // An absent field takes its default, with this exception: preferred_kinds_explicit becomes empty
  // when absent, while a default record holds false. That keeps "never stored" apart from "stored
  // as false".
  expected.preferred_kinds_explicit.reset();
  EXPECT_EQ(empty, expected);
  EXPECT_EQ(field_of(encoded(empty), "preferred_kinds_explicit"), "preferred_kinds_explicit:None");

  EXPECT_EQ(decoded("Settings()").preferred_kinds_explicit, std::nullopt);
  const s::Settings named = decoded("Settings(view:Table,)");
  EXPECT_EQ(named.view, s::ViewMode::Table);
  EXPECT_EQ(named.filter, s::Filter::All);

  const auto spaced = decoded(
      "Settings( // a comment\n  fonts: FontSettings(size: 12),\n  install_locations: InstallLocations(per_app: "
      "{\"a\": \"/x\", \"a\": \"/y\",},),\n  /* block */ language: \"\\u{e9}t\\u{301}\", check_every: Day,\n)\n// end\n");
  EXPECT_EQ(spaced.fonts, (s::FontSettings{.sample = "", .preset = "sentence", .size = 12, .hide_download_note = false}));
  EXPECT_EQ(spaced.install_locations.root, std::nullopt);
  EXPECT_EQ(spaced.install_locations.per_app.at("a"), "/y");  // the later repeat wins
  EXPECT_EQ(spaced.language, "\xc3\xa9t\xcc\x81");
  EXPECT_EQ(spaced.check_every, s::CheckEvery::Day);
  EXPECT_EQ(field_of(encoded(spaced), "check_every"), "check_every:Day");

  // InspiredBy is still accepted as a sort key but reads as Suite, so the next write replaces it.
  const auto old_sort = decoded("(sort:InspiredBy)");
  EXPECT_EQ(old_sort.sort, s::SortKey::Suite);
  EXPECT_EQ(field_of(encoded(old_sort), "sort"), "sort:Suite");

  // Unknown fields are skipped whatever well-formed value they hold, nested ones included, and are
  // lost at the next write.
  const auto unknown = decoded(R"((colour:"red",extra:Some([1,{"x":(a:2)}]),notify:false))");
  EXPECT_FALSE(unknown.notify);
  EXPECT_EQ(encoded(unknown).find("colour"), std::string::npos);

  const auto repeats = decoded(R"((hidden:["a","a"],pinned:["a","a"],dismissed_notices:["b","a","b"]))");
  EXPECT_EQ(repeats.hidden, std::set<std::string>{"a"});
  EXPECT_EQ(repeats.pinned, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(field_of(encoded(repeats), "hidden"), R"(hidden:["a"])");
  // The set is written as ["a","b"]; field_of stops at the comma, so finding "a" first shows the
  // sorted order.
  EXPECT_EQ(field_of(encoded(repeats), "dismissed_notices"), R"(dismissed_notices:["a")");
}

TEST(SettingsRecord, EveryWayReadingFails) {
  // 130 brackets exceed the limit of 128. They sit in an unknown field, so the limit must hold for
  // skipped values as well.
  const std::string deep = "(extra:" + std::string(130, '[') + std::string(130, ']') + ")";
  struct Case {
    const char* why;
    std::string text;
  };
  // The number cases lie just past a limit where one matters: 65536 for size, 4294967296 for a
  // launch count, and 9223372036854775808 for last_check, one above the largest signed 64-bit
  // value.
  const Case cases[] = {
      {"a field twice", "(filter:All,filter:All)"},
      {"an install_locations field twice", "(install_locations:(root:None,root:None))"},
      {"a fonts field twice", "(fonts:(size:1,size:1))"},
      {"an unknown variant", "(theme:Blue)"},
      {"variant names are case-sensitive", "(view:grid)"},
      {"an unknown package kind", "(preferred_kinds:[Zip])"},
      {"an unknown track", "(launcher_version:Beta)"},
      {"a pin without a version", "(launcher_version:Pinned())"},
      {"a pin that is not a text", "(versions:{\"a\":Pinned(1)})"},
      {"a text where a boolean belongs", "(notify:\"yes\")"},
      {"a list where a map belongs", "(versions:[])"},
      {"a map where a list belongs", "(pinned:{})"},
      {"a bare value where an option belongs", "(last_check:5)"},
      {"a number where a text belongs", "(language:5)"},
      {"a map key that is not a text", "(notified:{a:\"b\"})"},
      {"a float where a count belongs", "(simultaneous_downloads:1.0)"},
      {"simultaneous_downloads above 255", "(simultaneous_downloads:300)"},
      {"a negative count", "(simultaneous_downloads:-1)"},
      {"size above 65535", "(fonts:(size:65536))"},
      {"a launch count above 4294967295", "(launches:{\"a\":4294967296})"},
      {"last_check above the signed range", "(last_check:Some(9223372036854775808))"},
      {"another record's name", "Fonts(view:Grid)"},
      {"another record's name inside", "(fonts:Settings(size:1))"},
      {"not a record", "[]"},
      {"a bare word", "Settings"},
      {"an unknown field that is malformed", "(colour:[)"},
      {"a syntax error", "(view:Grid"},
      {"a missing colon", "(view Grid)"},
      {"text after the record", "(view:Grid) x"},
      {"a second record", "()()"},
      {"nesting deeper than 128", deep},
      {"an empty text", ""},
  };
  for (const auto& c : cases) {
    auto result = s::decode(c.text);
    EXPECT_FALSE(result.has_value()) << c.why << ": " << c.text;
    if (!result) {
      EXPECT_FALSE(result.error().message.empty()) << c.why;
    }
  }
}

TEST(SettingsRecord, SyntaxErrorsCarryTheirPosition) {
  auto result = s::decode("(view:Grid,\n notify:)");
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().message.find("line 2"), std::string::npos) << result.error().message;
}

// How many members an aggregate has: as many as it takes values of this.
struct AnyMember {
  // The conversions have no bodies because they are used only inside a requires expression, which
  // checks types without running anything.
  template <class T>
  operator T&() const noexcept;
  template <class T>
  operator T&&() const noexcept;
};
// True if T can be brace-initialised from as many values as there are indices. The index itself is
// discarded; it only repeats AnyMember{} once per position.
template <class T, std::size_t... I>
constexpr bool takes(std::index_sequence<I...>) {
  return requires { T{(void(I), AnyMember{})...}; };
}
// Tries one value more at a time until T refuses. For a struct of three members, 1, 2 and 3 values
// are taken and 4 are not, so N stops at 3.
template <class T, std::size_t N = 0>
constexpr std::size_t members() {
  if constexpr (takes<T>(std::make_index_sequence<N + 1>{})) {
    return members<T, N + 1>();
  } else {
    return N;
  }
}

// A value for the field's codec other than `v`, so that a field left out of writing or reading
// shows.
bool other(fields::Boolean, bool v) { return !v; }
// The addition brings a non-ASCII letter, a space and quotes, so escaping is exercised too.
std::string other(fields::Text, const std::string& v) { return v + "é \"x\""; }
protocol::VersionTrack other(fields::Track, const protocol::VersionTrack& v) {
  if (v.is_stable()) return protocol::Pinned{"v9.8.7"};
  return protocol::Stable{};
}
std::int64_t other(fields::Signed, std::int64_t v) { return v == -7 ? 7 : -7; }
// The type's largest value also shows a codec that reads or writes too narrow a range.
template <class T>
T other(fields::Unsigned<T>, T v) {
  return v == std::numeric_limits<T>::max() ? T{0} : std::numeric_limits<T>::max();
}
// Steps to the next variant and wraps around: with N = 3, value 2 gives 0. This relies on the
// enum's values running from 0 to N - 1.
template <class E, std::size_t N>
E other(const fields::Variant<E, N>&, E v) {
  return static_cast<E>((static_cast<std::size_t>(v) + 1) % N);
}
template <class C, class T>
std::optional<T> other(const fields::Optional<C>& codec, const std::optional<T>& v) {
  if (v) return std::nullopt;
  return other(codec.inner, T{});
}
// Inserting at the end works for both vectors and sets; for a set the position is just a hint.
template <class C, class L>
L other(const fields::List<C>& codec, L v) {
  v.insert(v.end(), other(codec.item, typename L::value_type{}));
  return v;
}
template <class C, class M>
M other(const fields::Map<C>& codec, M v) {
  v.insert_or_assign("an-app", other(codec.value, typename M::mapped_type{}));
  return v;
}
// Changes all listed members of a nested record at once. It must stay below the other overloads: a
// call inside a template finds, by ordinary lookup, only those declared before it, and the codecs'
// own namespace doesn't contain these functions.
template <class R, class Fs>
R other(const fields::Record<R, Fs>& codec, R v) {
  fields::each(codec, [&](const auto& f) { v.*f.member = other(f.codec, v.*f.member); });
  return v;
}

TEST(SettingsFields, EveryMemberHasItsEntryInDeclarationOrder) {
  const auto in_order = [](const auto& record, std::size_t count) {
    const typename std::decay_t<decltype(record)>::Value r{};
    const auto* base = reinterpret_cast<const char*>(&r);
    std::vector<std::ptrdiff_t> offsets;
    fields::each(record,
                 [&](const auto& f) { offsets.push_back(reinterpret_cast<const char*>(&(r.*f.member)) - base); });
    // An equal count and strictly rising offsets together prove that no member is missing and none
    // is listed twice.
    EXPECT_EQ(offsets.size(), count) << record.type << ": a member without its entry, or an entry too many";
    for (std::size_t i = 1; i < offsets.size(); ++i)
      EXPECT_LT(offsets[i - 1], offsets[i]) << record.type << ": entry " << i << " is out of the members' order";
  };
  in_order(fields::SETTINGS, members<s::Settings>());
  in_order(fields::INSTALL_LOCATIONS, members<protocol::InstallLocations>());
  in_order(fields::FONTS, members<s::FontSettings>());
}

// Changing one field at a time ties a difference in the text or the options to that field.
TEST(SettingsFields, EachFieldSetAloneIsStoredReadBackAndSentAsItsOption) {
  const palevo_launcher_core::protocol::BackendOptions untouched = palevo_launcher_ui::app::backend_options({});
  const palevo_launcher_core::protocol::BackendOptions nightly_untouched =
      palevo_launcher_ui::nightly::nightly_options({}, true);
  fields::each(fields::SETTINGS, [&](const auto& f) {
    s::Settings changed;
    changed.*f.member = other(f.codec, changed.*f.member);
    // Guards the checks below, which would prove nothing if the value had not changed. ASSERT
    // leaves only this call of the lambda, so the remaining fields are still tested.
    ASSERT_NE(changed, s::Settings{}) << f.name;
    const std::string text = encoded(changed);
    EXPECT_NE(text, DEFAULT_TEXT) << f.name << " is not written";
    EXPECT_EQ(decoded(text), changed) << f.name << " does not read back from " << text;
    const auto options = palevo_launcher_ui::app::backend_options(changed);
    if (f.option != nullptr) {
      EXPECT_EQ(options.*f.option, changed.*f.member) << f.name;
    } else {
      // Comparing the whole options object catches a field that changes any option without
      // declaring it in its entry.
      EXPECT_EQ(options, untouched) << f.name << " reaches the back end's options";
    }
    // The developer back end's column, where developer builds are offered.
    const auto nightly = palevo_launcher_ui::nightly::nightly_options(changed, true);
    // A null nightly_when means the option applies unconditionally. If the condition is false for
    // the changed record, the options must equal the untouched ones.
    if (f.nightly_option != nullptr && (f.nightly_when == nullptr || f.nightly_when(changed))) {
      EXPECT_EQ(nightly.*f.nightly_option, changed.*f.member) << f.name;
    } else {
      EXPECT_EQ(nightly, nightly_untouched) << f.name << " reaches the developer back end's options";
    }
  });
}

// GoogleTest builds a new fixture for each test, so the store starts empty and the line counts
// below are exact.
class SettingsStorage : public ::testing::Test {
 protected:
  tovrin_test_support::LogCapture log_;
  gui::MemoryStorage storage_;
};

TEST_F(SettingsStorage, NothingStoredReadsAsNoneSilently) {
  EXPECT_EQ(s::read_from(storage_), std::nullopt);
  EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsStorage, WrittenRecordsReadBack) {
  s::Settings r;
  r.language = "de";
  s::write_to(storage_, r);
  EXPECT_EQ(storage_.get_string("settings"), encoded(r));
  EXPECT_EQ(s::read_from(storage_), r);
}

// The unreadable text must end up under its own key, since the write puts a new record in its
// place. The failed read itself returns nothing and logs one Debug line naming the bad variant.
TEST_F(SettingsStorage, AnUndecodableTextIsKeptAsideBeforeItIsReplaced) {
  storage_.set_string("settings", "(theme:Blue)");
  EXPECT_EQ(s::read_from(storage_), std::nullopt);
  ASSERT_EQ(log_.lines().size(), 1U);
  EXPECT_EQ(log_.lines()[0].level, tovrin_log::Level::Debug);
  EXPECT_NE(log_.lines()[0].message.find("Blue"), std::string::npos) << log_.lines()[0].message;
  s::write_to(storage_, s::Settings{});
  EXPECT_EQ(storage_.get_string("settings"), DEFAULT_TEXT);
  EXPECT_EQ(storage_.get_string("settings_unreadable"), "(theme:Blue)");
}

TEST_F(SettingsStorage, AnEncodingFailureLeavesTheStoredTextAlone) {
  storage_.set_string("settings", "(view:Table)");
  s::Settings r;
  // The byte ff can't occur in UTF-8, so the encoder must refuse the record.
  r.language = "\xff";
  const auto refused = s::encode(r);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, s::EncodeErrorKind::NotUtf8);
  s::write_to(storage_, r);
  // A refused write must not clear or shorten what was stored before.
  EXPECT_EQ(storage_.get_string("settings"), "(view:Table)");
  ASSERT_EQ(log_.lines().size(), 1U);
  EXPECT_EQ(log_.lines()[0].level, tovrin_log::Level::Error);
  EXPECT_TRUE(log_.lines()[0].message.starts_with("gui failed to encode data using tovrin_notation: "));
}

}  // namespace

}  // namespace settings_record_test
