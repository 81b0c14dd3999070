// Application values with their fingerprint, the environment's value types, labels and messages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <tovrin_i18n/words.hpp>

#include "env_support.hpp"
#include "tovrin_ui_contract/runtime/env/app_values.hpp"
#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/env/values.hpp"

namespace env_values_test {
namespace {

using tovrin_ui_contract::runtime::env::app_values::AppValues;
using tovrin_ui_contract::runtime::env::app_values::KeySink;
using tovrin_ui_contract::runtime::env::app_values::type_key;
using tovrin_ui_contract::runtime::env::label::Label;
using tovrin_ui_contract::runtime::env::label::Message;
using namespace tovrin_ui_contract::runtime::env::values;

// Two styling value types of a test, and one that does not style.
struct Tint {
  std::uint64_t v = 0;
  // Returns a value even for v = 0, so a held Tint always counts as styling. The hash is v itself,
  // which lets a test choose it directly.
  static std::optional<std::uint64_t> style_hash(const Tint& t) { return t.v; }
};
struct Floor {
  float v = 0.0F;
  // Floor has a key but no style_hash, so holding it leaves the fingerprint alone. The key is the
  // float's bit pattern in four little-endian bytes.
  static void write_key(const Floor& f, KeySink sink) {
    tovrin_ui_contract::runtime::env::app_values::write_le(sink, std::bit_cast<std::uint32_t>(f.v), 4);
  }
};

// PYTHONHASHSEED=0 python3 -c "import struct; M=2**64-1
// k=<fnv1a of 'tovrin_ui_contract::runtime::env::values::InBar'>=0xff5d5ae35345588c
// print(hex(hash(b'\x01')&M), hex(hash(b'\x00')&M),
//       hex(hash(struct.pack('<QQ',k,hash(b'\x01')&M))&M), hex(hash(struct.pack('<QQ',k,hash(b'\x00')&M))&M))"
constexpr std::uint64_t IN_BAR_KEY = 0xff5d5ae35345588cULL;
constexpr std::uint64_t IN_BAR_TRUE = 0x44bc103b1f8540edULL;
constexpr std::uint64_t IN_BAR_FALSE = 0x68a914128e01e473ULL;
// The fingerprint of a set that holds only InBar: the hash of the type key followed by the value's
// style hash, each packed as eight little-endian bytes.
constexpr std::uint64_t PRINT_TRUE = 0x4152439f3ee05437ULL;
constexpr std::uint64_t PRINT_FALSE = 0xbf7e1a199964510cULL;

TEST(AppValues, FingerprintMatchesPythonAndIgnoresOrder) {
  EXPECT_EQ(type_key<InBar>(), IN_BAR_KEY);
  EXPECT_EQ(InBar::style_hash(InBar{true}), IN_BAR_TRUE);
  EXPECT_EQ(InBar::style_hash(InBar{false}), IN_BAR_FALSE);

  AppValues v;
  // An empty set prints as 0, so it adds nothing when prints are summed.
  EXPECT_EQ(v.fingerprint(), 0U);
  v.set(InBar{true});
  EXPECT_EQ(v.fingerprint(), PRINT_TRUE);
  // Setting a type again replaces its share of the fingerprint. The result is that of a set which
  // only ever held false, with no trace of the earlier true.
  v.set(InBar{false});
  EXPECT_EQ(v.fingerprint(), PRINT_FALSE);

  AppValues a;
  a.set(InBar{true});
  a.set(Tint{7});
  AppValues b;
  b.set(Tint{7});
  b.set(InBar{true});
  EXPECT_EQ(a.fingerprint(), b.fingerprint());
  EXPECT_NE(a.fingerprint(), PRINT_TRUE);

  // A value that does not style keeps the fingerprint, and replaces any style hash of its type.
  const auto before = a.fingerprint();
  a.set(Floor{2.5F});
  EXPECT_EQ(a.fingerprint(), before);
}

TEST(AppValues, CopiesShareUntilOneWrites) {
  AppValues a;
  a.set(Floor{1.0F});
  AppValues b = a;
  // same() tells whether two sets share their storage, not whether their contents are equal. The
  // write to b below ends the sharing and leaves a as it was.
  EXPECT_TRUE(a.same(b));
  b.set(InBar{true});
  EXPECT_FALSE(a.same(b));
  EXPECT_FALSE(a.get<InBar>().value);
  EXPECT_TRUE(b.get<InBar>().value);
  EXPECT_EQ(b.get<Floor>().v, 1.0F);
  // Missing values read as their type's empty value.
  EXPECT_EQ(AppValues{}.get<Floor>().v, 0.0F);
  // get() cannot tell a missing value from an empty one; find() can, by returning null.
  EXPECT_EQ(AppValues{}.find<InBar>(), nullptr);

  std::vector<std::byte> key;
  auto sink = [&](std::span<const std::byte> bytes) { key.insert(key.end(), bytes.begin(), bytes.end()); };
  EXPECT_TRUE(b.write_key(type_key<InBar>(), sink));
  EXPECT_TRUE(b.write_key(type_key<Floor>(), sink));
  // A type the set does not hold writes nothing and returns false, so the caller can tell it from
  // a written key.
  EXPECT_FALSE(b.write_key(type_key<Tint>(), sink));
  // One byte for InBar and four for Floor, in the order of the calls. The first byte is 1 because
  // b holds InBar{true}.
  ASSERT_EQ(key.size(), 5U);
  EXPECT_EQ(key[0], std::byte{1});
}

TEST(AppValues, ExtendReplacesValuesAndTheirStyling) {
  AppValues base;
  base.set(Tint{1});
  AppValues over;
  over.set(InBar{true});
  AppValues merged = base;
  // merged still shares its storage with base at this point, so extend has to copy before it
  // writes. The check on base below would fail otherwise.
  merged.extend(over);
  AppValues direct;
  direct.set(Tint{1});
  direct.set(InBar{true});
  EXPECT_EQ(merged.fingerprint(), direct.fingerprint());
  EXPECT_EQ(base.fingerprint(), AppValues{}.with(Tint{1}).fingerprint());  // the base is untouched
  // Extending with an empty set changes nothing.
  merged.extend(AppValues{});
  EXPECT_EQ(merged.fingerprint(), direct.fingerprint());
}

// A refill writes a held type's value in place, where every set merged from it reads it, and tells
// whether the types or their styling changed; outside a refill a set still copies on write.
TEST(AppValues, ARefillWritesInPlaceAndTellsWhatChanged) {
  // One refill: which types it sets, the Tint value, and whether end_refill() should report the
  // same types and styling as the round before.
  struct Round {
    const char* name;
    bool floor;
    bool tint;
    std::uint64_t tint_value;
    bool same;
  };
  const Round rounds[] = {
      {"first fill", true, false, 0, false},
      {"same types, a new value", true, false, 0, true},
      {"a type added", true, true, 1, false},
      {"same styling", true, true, 1, true},
      {"styling changed", true, true, 2, false},
      {"a type left out", true, false, 0, false},
      {"nothing set", false, false, 0, false},
  };
  AppValues own;
  AppValues merged;
  // Rises by one each round, so a stale Floor in merged cannot pass for the current one. In the
  // second round merged is not rebuilt and still has to read 2.0.
  float next = 1.0F;
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.name);
    // The sets of a round belong between begin_refill() and end_refill(). A type held before but
    // not set in between is gone afterwards, as the last two rounds show.
    own.begin_refill();
    if (r.floor) own.set(Floor{next});
    if (r.tint) own.set(Tint{r.tint_value});
    EXPECT_EQ(own.end_refill(), r.same);
    // Merged sets need rebuilding only when the refill reports a change. Otherwise they already
    // share the values that were written in place.
    if (!r.same) {
      merged = AppValues{}.with(InBar{true});
      merged.extend(own);
    }
    EXPECT_EQ(own.find<Floor>() != nullptr, r.floor);
    EXPECT_EQ(own.find<Tint>() != nullptr, r.tint);
    if (r.floor) {
      EXPECT_EQ(merged.get<Floor>().v, next) << "the merged set reads the value written in place";
    }
    // Prints of single types add up, in wrapping 64-bit arithmetic. With Tint{2} the expected
    // value is the print of InBar{true} plus that of Tint{2}; Floor adds nothing.
    EXPECT_EQ(merged.fingerprint(), AppValues{}.with(InBar{true}).fingerprint() +
                                        (r.tint ? AppValues{}.with(Tint{r.tint_value}).fingerprint() : 0U));
    next += 1.0F;
  }
  // A plain set after a refill copies on write again.
  own.begin_refill();
  own.set(Floor{5.0F});
  // The last round left own empty, so Floor counts as an added type and the refill reports a
  // change.
  ASSERT_FALSE(own.end_refill());
  merged = own;
  AppValues copy = own;
  // Writes to a shared set outside a refill, so copy gets its own 6.0 while own and merged keep
  // 5.0.
  copy.set(Floor{6.0F});
  EXPECT_EQ(own.get<Floor>().v, 5.0F);
  EXPECT_EQ(merged.get<Floor>().v, 5.0F);
}

TEST(EnvValueTypes, Comparisons) {
  const float nan = std::nanf("");
  EXPECT_EQ((RowLine{1.0F, std::nullopt, 3, true, true}), (RowLine{1.0F, std::nullopt, 3, true, true}));
  EXPECT_NE((RowLine{1.0F, std::nullopt, 3, true, true}), (RowLine{std::nullopt, 1.0F, 3, true, true}));
  // Floats compare by value, not by bits, so a line holding NaN differs even from one built the
  // same way.
  EXPECT_NE((RowLine{nan, std::nullopt, 0, false, false}), (RowLine{nan, std::nullopt, 0, false, false}));
  EXPECT_EQ(RowPressed{RowPressed::Keyed{std::string("a")}}, RowPressed{RowPressed::Keyed{std::string("a")}});
  EXPECT_NE(RowPressed{RowPressed::Keyed{1U}}, RowPressed{RowPressed::Own{true}});
  // The default state is a state of its own, not the same as an own press that is false.
  EXPECT_NE(RowPressed{}, RowPressed{RowPressed::Own{false}});
  EXPECT_EQ(ArenaId{42}.debug(), "ArenaId(42)");
}

TEST(Labels, EqualityByVariantThenContent) {
  const auto owned = std::make_shared<const std::string>("Open");
  struct Case {
    Label a, b;
    bool equal;
  };
  // The variant counts before the content: the same "Open" as static and as shared text is
  // unequal. Shared texts compare by content, so two separate strings match, and words compare
  // their context too. from_cow() turns a view into static text and an owned string into shared
  // text, even an empty one, which is why that equals neither Label{} nor text("").
  const std::vector<Case> cases{
      {Label{}, Label{}, true},
      {Label::text("Open"), Label::text("Open"), true},
      {Label::text("Open"), Label::shared(std::string("Open")), false},
      {Label::shared(owned), Label::shared(owned), true},
      {Label::shared(owned), Label::shared(std::string("Open")), true},
      {Label::shared(std::string("Open")), Label::shared(std::string("Opem")), false},
      {Label::word({"a.b", "Open", ""}), Label::word({"a.b", "Open", ""}), true},
      {Label::word({"a.b", "Open", ""}), Label::word({"a.b", "Open", "menu"}), false},
      {Label::from_cow(std::string_view("x")), Label::text("x"), true},
      {Label::from_cow(std::string()), Label::shared(std::string()), true},
      {Label::from_cow(std::string()), Label{}, false},
      {Label::from_cow(std::string()), Label::text(""), false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
}

TEST(Labels, DebugTexts) {
  EXPECT_EQ(Label{}.debug(), "Empty");
  // Quotes and line breaks in the text come out escaped, so the result stays on one line.
  EXPECT_EQ(Label::text("Say \"hi\"\n").debug(), "Static(\"Say \\\"hi\\\"\\n\")");
  EXPECT_EQ(Label::shared(std::string("x")).debug(), "Shared(\"x\")");
  EXPECT_EQ(Label::word({"a.b", "Open", ""}).debug(), "Word(Word { id: \"a.b\", english: \"Open\", context: \"\" })");
  // With true, the debug text is spread over lines, indented by four spaces per level, with a
  // comma after the last field.
  EXPECT_EQ(Label::text("x").debug(true), "Static(\n    \"x\",\n)");
  EXPECT_EQ(Label::word({"a", "B", "c"}).debug(true),
            "Word(\n    Word {\n        id: \"a\",\n        english: \"B\",\n        context: \"c\",\n    },\n)");
}

TEST(Labels, TextsInAnEnvironmentsWords) {
  const auto de = env_support::german();
  // Default-made Words have no catalog behind them, so a word gives its built-in English text.
  const tovrin_i18n::words::Words en;
  const Label cancel = Label::word({"common.cancel", "Cancel", ""});
  EXPECT_EQ(cancel.text(de), "Abbrechen");
  EXPECT_EQ(cancel.text(en), "Cancel");
  // The German catalog lacks this id, so the English text carried in the word is used instead of
  // an empty string or the id.
  EXPECT_EQ(Label::word({"no.such", "Plain", ""}).text(de), "Plain");
  EXPECT_EQ(Label{}.text(de), "");
  const auto texts = tovrin_ui_contract::runtime::env::label::label_texts(de, cancel, std::nullopt);
  EXPECT_EQ(texts.first, "Abbrechen");
  // A missing second label stays missing in the result; it does not become an empty text.
  EXPECT_FALSE(texts.second);
  EXPECT_EQ((Message{Label::text("x")}), (Message{Label::text("x")}));
  EXPECT_NE((Message{Label::text("x")}), (Message{Label::text("y")}));
}

}  // namespace
}  // namespace env_values_test
