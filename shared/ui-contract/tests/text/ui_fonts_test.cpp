// The UI font set: the script rules, candidate order (Han regions, preferences, style ranks, ties),
// the launcher's four default families, application faces, and the chains of Japanese, Arabic and
// traditional-Chinese interfaces over Debian's Noto CJK, Noto Arabic and BIZ UDPGothic faces,
// installed into a headless context.

#include <gtest/gtest.h>

#include <tovrin_ui_testing/harness.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin_ui_contract/fonts/language.hpp"
#include "tovrin_ui_contract/fonts/stack/chain.hpp"
#include "tovrin_ui_contract/fonts/stack/ui_fonts.hpp"
#include "tovrin_ui_contract/runtime/toolkit/fonts.hpp"
#include "text_support.hpp"

namespace tovrin_ui_contract::fonts::stack {
namespace ui_fonts_test {
namespace {

namespace toolkit_fonts = runtime::toolkit::fonts;
using V = std::vector<std::string>;

const gui::FontFamily PROPORTIONAL = gui::FontFamily::proportional();
const gui::FontFamily MONOSPACE = gui::FontFamily::monospace();
const gui::FontFamily SIGNATURE = gui::FontFamily::named("signature");
const gui::FontFamily SEMIBOLD = gui::FontFamily::named("semibold");

std::shared_ptr<const language::LanguageScripts> i18n() { return std::make_shared<language::I18nScripts>(); }

// Scripts by table, for rules the i18n tables do not reach.
class TableScripts final : public language::LanguageScripts {
 public:
  std::map<std::string, V, std::less<>> table;
  std::vector<std::string> scripts(std::string_view tag) const override {
    auto it = table.find(tag);
    return it == table.end() ? V{"Latn"} : it->second;
  }
  std::uint8_t han(std::string_view) const override { return language::NO_HAN; }
};

// The file's bytes, mapped for the life of the test program as embedded bytes live for the
// program's.
std::span<const std::uint8_t> static_bytes(std::string_view key) {
  static std::map<std::string, std::shared_ptr<const gui::FontBytes>, std::less<>> files;
  auto it = files.find(key);
  if (it == files.end()) {
    auto mapped = gui::FontBytes::map_file(text_support::font_file(key).string());
    it = files.emplace(std::string(key), mapped ? *mapped : std::make_shared<const gui::FontBytes>(std::vector<std::uint8_t>{})).first;
  }
  return it->second->span();
}

constexpr std::string_view JPAN[] = {"Jpan"};
constexpr std::string_view KORE[] = {"Kore"};
constexpr std::string_view HANS[] = {"Hans"};
constexpr std::string_view HANT[] = {"Hant"};
constexpr std::string_view HANT_HK[] = {"Hant-HK"};
constexpr std::string_view ARAB[] = {"Arab"};

// Noto Sans CJK's five regional faces, BIZ UDPGothic regular and bold, Noto Sans Arabic.
std::vector<EmbeddedFace> test_faces() {
  const auto cjk = static_bytes("noto_cjk");
  return {
      {"Noto Sans CJK JP", "Regular", JPAN, cjk, {}, 0},
      {"Noto Sans CJK KR", "Regular", KORE, cjk, {}, 1},
      {"Noto Sans CJK SC", "Regular", HANS, cjk, {}, 2},
      {"Noto Sans CJK TC", "Regular", HANT, cjk, {}, 3},
      {"Noto Sans CJK HK", "Regular", HANT_HK, cjk, {}, 4},
      {"BIZ UDPGothic", "Regular", JPAN, static_bytes("biz_udpgothic"), {}, 0},
      {"BIZ UDPGothic", "Bold", JPAN, static_bytes("biz_udpgothic_bold"), {}, 0},
      {"Noto Sans Arabic", "Regular", ARAB, static_bytes("noto_arabic"), {}, 0},
  };
}

UiFonts with_test_faces(std::string language) {
  UiFonts f(i18n());
  f.embedded = test_faces();
  f.language = std::move(language);
  return f;
}

V face_names(const UiFonts& f, const std::vector<std::size_t>& indices) {
  V out;
  for (const auto i : indices) out.push_back(f.tovrin_face(i).name);
  return out;
}

const V& list_of(const Stack& s, const gui::FontFamily& family) {
  static const V NONE;
  auto it = s.definitions.families.find(family);
  return it == s.definitions.families.end() ? NONE : it->second;
}

// ---- Script rules ----

TEST(ChainRules, ExpandCoversStyleRankAndDedup) {
  EXPECT_EQ(chain::expand(V{"Jpan", "Hani", "Kore"}), (V{"Hani", "Hira", "Kana", "Hang"}));
  EXPECT_EQ(chain::expand(V{"Hant", "Latn", "Hans", "Arab"}), (V{"Hani", "Latn", "Arab"}));

  struct Cover {
    std::vector<std::string_view> entries;
    std::string_view script;
    bool expected;
  };
  for (const auto& c : std::vector<Cover>{{{"Hant-HK"}, "Hani", true},
                                          {{"Hant-HK"}, "Hant", false},
                                          {{"Hant-HK"}, "Bopo", false},
                                          {{"Hant"}, "Bopo", true},
                                          {{"Jpan"}, "Kana", true},
                                          {{"Jpan"}, "Hang", false},
                                          {{"Kore"}, "Hang", true},
                                          {{"Latn", "Hans"}, "Hani", true},
                                          {{"Hans"}, "Hans", true},
                                          {{"Jpan"}, "Jpan-x", false}}) {
    EXPECT_EQ(chain::covers(c.entries, c.script), c.expected) << c.entries.front() << " " << c.script;
  }

  struct Rank {
    std::string_view style;
    std::uint16_t weight;
    std::optional<std::uint8_t> expected;
  };
  for (const auto& r : std::vector<Rank>{{"Bold", 400, std::nullopt},
                                         {"REGULAR", 700, 1},
                                         {"regular", 400, 0},
                                         {"SemiBold", 600, 0},
                                         {"bOLD", 600, 0},
                                         {"Medium", 600, std::nullopt},
                                         {"Regular Italic", 400, std::nullopt}}) {
    EXPECT_EQ(chain::style_rank(r.style, r.weight), r.expected) << r.style << " " << r.weight;
  }

  V names{"a", "b", "a", "c", "b"};
  chain::dedup(names);
  EXPECT_EQ(names, (V{"a", "b", "c"}));
}

// ---- Candidates ----

TEST(Candidates, HanRegionsPreferencesAndTies) {
  UiFonts f = with_test_faces("en");
  const auto hani = [&](std::uint8_t region, std::uint16_t weight = 400) { return face_names(f, f.candidates("Hani", region, weight)); };
  EXPECT_EQ(hani(1), (V{"Noto Sans CJK TC Regular", "Noto Sans CJK HK Regular", "Noto Sans CJK SC Regular",
                        "Noto Sans CJK JP Regular", "Noto Sans CJK KR Regular", "BIZ UDPGothic Regular"}));
  EXPECT_EQ(hani(2).front(), "Noto Sans CJK HK Regular");
  EXPECT_EQ(hani(2)[1], "Noto Sans CJK TC Regular");
  // Japanese: the BIZ face wins among the faces of the best region while nothing is preferred.
  EXPECT_EQ(hani(3), (V{"BIZ UDPGothic Regular", "Noto Sans CJK JP Regular", "Noto Sans CJK KR Regular",
                        "Noto Sans CJK SC Regular", "Noto Sans CJK TC Regular", "Noto Sans CJK HK Regular"}));
  // No region wanted: every Han face ranks alike; BIZ UDPGothic leads, the rest keep their place.
  EXPECT_EQ(hani(language::NO_HAN), (V{"BIZ UDPGothic Regular", "Noto Sans CJK JP Regular", "Noto Sans CJK KR Regular",
                                       "Noto Sans CJK SC Regular", "Noto Sans CJK TC Regular", "Noto Sans CJK HK Regular"}));
  // At weight 600 the bold face ranks before the regular ones of its preference.
  EXPECT_EQ(hani(3, 600)[0], "BIZ UDPGothic Bold");
  EXPECT_EQ(hani(3, 600)[1], "BIZ UDPGothic Regular");
  EXPECT_TRUE(f.candidates("Thai", 1, 400).empty());

  // A preference names the family without its " UI" suffix; the first matching entry counts.
  f.embedded[0].family = "Noto Sans CJK JP UI";
  f.preferred = {{"Hans", "Noto Sans CJK SC"}, {"Jpan", "Noto Sans CJK JP"}};
  EXPECT_EQ(hani(3).front(), "Noto Sans CJK JP UI Regular");
  EXPECT_EQ(hani(language::NO_HAN)[0], "Noto Sans CJK SC Regular");
  EXPECT_EQ(hani(language::NO_HAN)[1], "Noto Sans CJK JP UI Regular");

  // Mono and signature faces are never candidates.
  f.embedded[5].role = "mono";
  const V without_mono = hani(3);
  EXPECT_EQ(std::count(without_mono.begin(), without_mono.end(), "BIZ UDPGothic Regular"), 0);
}

// ---- The stack ----

TEST(UiFontsStack, TheLauncherDefaultsGiveExactlyFourFamilies) {
  UiFonts f(i18n());
  f.split_fallbacks = std::nullopt;
  const Stack s = f.stack_with_system_ui();
  EXPECT_EQ(s.definitions.families.size(), 4U);
  EXPECT_EQ(list_of(s, PROPORTIONAL), (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(list_of(s, MONOSPACE), (V{"Hack", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(list_of(s, SIGNATURE), (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
  EXPECT_EQ(list_of(s, SEMIBOLD), (V{"Inter-SemiBold", "Ubuntu-Light", "toolkit-icons"}));
  for (const auto& [family, tail] : s.faces.chains) EXPECT_TRUE(tail.empty()) << family.to_string();
  EXPECT_TRUE(s.faces.faces.empty());
  EXPECT_TRUE(s.served.empty());
  EXPECT_TRUE(s.downloads.empty());
  EXPECT_TRUE(s.rows.empty());
  EXPECT_FALSE(s.split_fallbacks.has_value());
  EXPECT_EQ(s.languages, (std::vector<std::pair<std::string, V>>{{"en", {"Latn"}}}));
  // Built twice, the same stack.
  const Stack again = f.stack_with_system_ui();
  EXPECT_EQ(again.definitions.families, s.definitions.families);
  ASSERT_EQ(again.definitions.font_data.size(), s.definitions.font_data.size());
  for (const auto& [name, data] : s.definitions.font_data) {
    const auto& other = *again.definitions.font_data.at(name);
    EXPECT_EQ(other.bytes->data(), data->bytes->data()) << name;
    EXPECT_EQ(other.tweak, data->tweak) << name;
  }
  EXPECT_EQ(again.faces, s.faces);
}

TEST(UiFontsStack, AnApplicationFaceOfTheProportionalFamilyLeadsItAndDropsSemibold) {
  UiFonts f(i18n());
  f.app_faces.push_back({"App Sans", {PROPORTIONAL, gui::FontFamily::named("brand")},
                         text_support::data_of(text_support::font_file("dejavu"))});
  const Stack s = f.stack_with_system_ui();
  EXPECT_FALSE(s.definitions.families.contains(SEMIBOLD));
  EXPECT_EQ(list_of(s, PROPORTIONAL), (V{"App Sans"}));
  EXPECT_EQ(s.faces.chains.at(PROPORTIONAL), (V{"Ubuntu-Light", "toolkit-icons"}));
  // A family named only by the application face, and the signature family, which falls back to
  // the proportional application faces.
  EXPECT_EQ(list_of(s, gui::FontFamily::named("brand")), (V{"App Sans"}));
  EXPECT_EQ(list_of(s, SIGNATURE), (V{"App Sans"}));
  EXPECT_EQ(list_of(s, MONOSPACE), (V{"Hack", "Ubuntu-Light", "toolkit-icons"}));
}

TEST(UiFontsStack, PrimaryLanguagesOrderTheirChains) {
  // Arabic first: the Arabic face before the family's own faces, the rest after.
  const Stack ar = with_test_faces("ar").stack_with_system_ui();
  const V& ar_list = list_of(ar, PROPORTIONAL);
  ASSERT_GE(ar_list.size(), 4U);
  EXPECT_EQ((V{ar_list.begin(), ar_list.begin() + 4}), (V{"Noto Sans Arabic Regular", "Inter-Regular", "Ubuntu-Light", "toolkit-icons"}));
  // Monospace stays base-first whatever the language.
  EXPECT_EQ(list_of(ar, MONOSPACE).front(), "Hack");

  // Japanese: the family's faces first, then the Japanese faces, BIZ UDPGothic leading.
  const Stack ja = with_test_faces("ja").stack_with_system_ui();
  EXPECT_EQ(list_of(ja, PROPORTIONAL),
            (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons", "BIZ UDPGothic Regular", "Noto Sans CJK JP Regular",
               "Noto Sans CJK KR Regular", "Noto Sans CJK SC Regular", "Noto Sans CJK TC Regular",
               "Noto Sans CJK HK Regular", "Noto Sans Arabic Regular"}));
  EXPECT_EQ(list_of(ja, SEMIBOLD)[3], "BIZ UDPGothic Bold");
  // A face under two families: one font data, listed once in each family.
  EXPECT_EQ(std::count(list_of(ja, SEMIBOLD).begin(), list_of(ja, SEMIBOLD).end(), "BIZ UDPGothic Regular"), 1);
  EXPECT_EQ(ja.definitions.font_data.count("BIZ UDPGothic Regular"), 1U);
  // The East Asian faces were fitted into the proportional row.
  EXPECT_TRUE(std::find(ja.rows.begin(), ja.rows.end(), "Noto Sans CJK JP Regular") != ja.rows.end());
  EXPECT_FALSE(ja.definitions.font_data.at("Noto Sans CJK JP Regular")->tweak.on_baseline);

  // Traditional Chinese: Taiwan, then Hong Kong, then simplified, then Japanese and Korean.
  const Stack tw = with_test_faces("zh-TW").stack_with_system_ui();
  const V& tw_list = list_of(tw, PROPORTIONAL);
  EXPECT_EQ((V{tw_list.begin() + 3, tw_list.begin() + 8}),
            (V{"Noto Sans CJK TC Regular", "Noto Sans CJK HK Regular", "Noto Sans CJK SC Regular",
               "Noto Sans CJK JP Regular", "Noto Sans CJK KR Regular"}));
}

TEST(UiFontsStack, SplitFallbacksOtherLanguagesRolesAndEmoji) {
  auto scripts = std::make_shared<TableScripts>();
  scripts->table = {{"xx", {"Latn", "Arab"}}, {"yy", {"Kore"}}};
  UiFonts f(scripts);
  f.embedded = test_faces();
  f.embedded.push_back({"Signature Hand", "Regular", {}, static_bytes("dejavu"), "signature", 0});
  f.language = "xx";
  f.languages = {"xx", "yy"};
  f.split_fallbacks = true;
  f.emoji.color = text_support::data_of(text_support::font_file("noto_emoji"));
  const Stack s = f.stack_with_system_ui();
  // Latin leads: base-first; the Arabic face follows the defaults; other faces wait in the tail.
  EXPECT_EQ(list_of(s, PROPORTIONAL), (V{"Inter-Regular", "Ubuntu-Light", "toolkit-icons", "Noto Sans Arabic Regular"}));
  const V& tail = s.faces.chains.at(PROPORTIONAL);
  ASSERT_FALSE(tail.empty());
  // Korean for the second language, then every other face, then emoji.
  EXPECT_EQ(tail.front(), "Noto Sans CJK KR Regular");
  EXPECT_EQ(tail.back(), "emoji-color");
  EXPECT_EQ(std::count(tail.begin(), tail.end(), "Noto Sans Arabic Regular"), 0);
  // The signature family starts with its role face.
  EXPECT_EQ(list_of(s, SIGNATURE).front(), "Signature Hand Regular");
  EXPECT_EQ(std::count(list_of(s, PROPORTIONAL).begin(), list_of(s, PROPORTIONAL).end(), "Signature Hand Regular"), 0);
  EXPECT_EQ(s.languages, (std::vector<std::pair<std::string, V>>{{"xx", {"Latn", "Arab"}}, {"xx", {"Latn", "Arab"}}, {"yy", {"Hang", "Hani"}}}));
}

TEST(UiFontsStack, ServedFacesAreListedAndTheBestOneIsDownloaded) {
  UiFonts f = with_test_faces("ko");
  f.served.resize(f.embedded.size());
  // The Korean face is served, not compiled in.
  f.served[1] = ServedFace{"Noto Sans CJK KR", "Regular", KORE, "Noto Sans CJK KR", "Regular", {}, 1};
  const Stack s = f.stack_with_system_ui();
  EXPECT_EQ(s.downloads, (V{"Noto Sans CJK KR Regular"}));
  ASSERT_EQ(s.served.size(), 1U);
  EXPECT_EQ(face_name(s.served[0]), "Noto Sans CJK KR Regular");
  EXPECT_FALSE(s.definitions.font_data.contains("Noto Sans CJK KR Regular"));
  EXPECT_EQ(list_of(s, PROPORTIONAL)[3], "Noto Sans CJK KR Regular");
}

TEST(UiFontsInstall, JapaneseArabicAndChineseInterfacesDrawTheirScripts) {
  struct Case {
    const char* language;
    char32_t sample;
  };
  for (const auto& c : std::vector<Case>{{"ja", U'あ'}, {"ar", U'ع'}, {"zh-TW", U'體'}}) {
    tovrin_ui_testing::Harness h;
    const Stack s = with_test_faces(c.language).install(h.ctx());
    h.frame([](const gui::Context&) {});
    EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), PROPORTIONAL, c.sample)) << c.language;
    EXPECT_TRUE(toolkit_fonts::has_glyph(h.ctx(), SEMIBOLD, c.sample)) << c.language;
    EXPECT_EQ(toolkit_fonts::definitions(h.ctx()).families.at(PROPORTIONAL), list_of(s, PROPORTIONAL)) << c.language;
  }
}

}  // namespace
}  // namespace ui_fonts_test
}  // namespace tovrin_ui_contract::fonts::stack
