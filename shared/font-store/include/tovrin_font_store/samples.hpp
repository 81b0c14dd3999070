#pragma once
// The sample texts shown for a writing: one short sentence per language and the two Chinese forms,
// looked up by language code, script code or language tag. The one home of these texts: the
// built-in index is generated with them, and the fonts panel falls back to them. Header only, as
// the index generator reads it before the library it generates for exists. Every text is static.

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tovrin_font_store::samples {

inline constexpr std::string_view SIMPLIFIED_CHINESE = "天地玄黄，宇宙洪荒。日月盈昃，辰宿列张。";
inline constexpr std::string_view TRADITIONAL_CHINESE = "天地玄黃，宇宙洪荒。日月盈昃，辰宿列張。";
// The English sentence; callers fall back to it.
inline constexpr std::string_view PANGRAM = "The quick brown fox jumps over the lazy dog";

namespace table {

using Entry = std::pair<std::string_view, std::string_view>;

// Sorted by code. The Persian sentence keeps its zero-width non-joiner before "آیند".
inline constexpr std::array<Entry, 26> LANGUAGES{{
    {"ar", "صف خلق خود كمثل الشمس إذ بزغت يحظى الضجيع بها نجلاء معطار"},
    {"bn", "সমস্ত মানুষ স্বাধীনভাবে সমান মর্যাদা এবং অধিকার নিয়ে জন্মগ্রহণ করে"},
    {"cs", "Příliš žluťoučký kůň úpěl ďábelské ódy"},
    {"de", "Victor jagt zwölf Boxkämpfer quer über den großen Sylter Deich"},
    {"el", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία"},
    {"en", PANGRAM},
    {"es", "El veloz murciélago hindú comía feliz cardillo y kiwi"},
    {"fa",
     "همه افراد بشر آزاد به دنیا می"
     "\u200C"
     "آیند"},
    {"fr", "Portez ce vieux whisky au juge blond qui fume"},
    {"he", "דג סקרן שט בים מאוכזב ולפתע מצא חברה"},
    {"hi", "सभी मनुष्यों को गौरव और अधिकारों के मामले में जन्मजात स्वतन्त्रता प्राप्त है"},
    {"hu", "Árvíztűrő tükörfúrógép"},
    {"hy", "Բոլոր մարդիկ ծնվում են ազատ ու հավասար իրենց արժանապատվությամբ ու իրավունքներով"},
    {"it", "Quel vituperabile xenofobo zelante assaggia il whisky ed esclama: alleluja!"},
    {"ja", "いろはにほへと ちりぬるを 色は匂へど 散りぬるを"},
    {"ka", "ყველა ადამიანი იბადება თავისუფალი და თანასწორი თავისი ღირსებითა და უფლებებით"},
    {"ko", "다람쥐 헌 쳇바퀴에 타고파"},
    {"pl", "Pchnąć w tę łódź jeża lub ośm skrzyń fig"},
    {"pt", "Luís argüia à Júlia que «brações, fé, chá, óxido, pôr, zângão» eram palavras do português"},
    {"ru", "Съешь же ещё этих мягких французских булок, да выпей чаю"},
    {"ta", "மனிதப் பிறவியினர் சகலரும் சுதந்திரமாகவே பிறக்கின்றனர்"},
    {"th", "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า"},
    {"tr", "Pijamalı hasta yağız şoföre çabucak güvendi"},
    {"uk", "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!"},
    {"ur", "تمام انسان آزاد اور حقوق و عزت کے اعتبار سے برابر پیدا ہوئے ہیں"},
    {"vi", "Tôi có thể ăn thủy tinh mà không hại gì"},
}};

// Scripts whose sample is their language's; the Chinese ones are looked at first.
inline constexpr std::array<Entry, 16> SCRIPTS{{
    {"Arab", "ar"},
    {"Armn", "hy"},
    {"Beng", "bn"},
    {"Cyrl", "ru"},
    {"Deva", "hi"},
    {"Geor", "ka"},
    {"Grek", "el"},
    {"Hang", "ko"},
    {"Hebr", "he"},
    {"Jpan", "ja"},
    {"Kana", "ja"},
    {"Hira", "ja"},
    {"Kore", "ko"},
    {"Latn", "en"},
    {"Taml", "ta"},
    {"Thai", "th"},
}};

static_assert(std::ranges::is_sorted(LANGUAGES, {}, &Entry::first));

}  // namespace table

// A two-letter language code, matched exactly.
constexpr std::optional<std::string_view> language(std::string_view code) {
  if (code.size() != 2) return std::nullopt;
  const auto it = std::ranges::lower_bound(table::LANGUAGES, code, {}, &table::Entry::first);
  if (it == table::LANGUAGES.end() || it->first != code) return std::nullopt;
  return it->second;
}

// A four-letter script code, matched exactly ("Latn", not "latn").
constexpr std::optional<std::string_view> for_script(std::string_view code) {
  if (code.size() != 4) return std::nullopt;
  if (code == "Hans" || code == "Hani") return SIMPLIFIED_CHINESE;
  if (code == "Hant") return TRADITIONAL_CHINESE;
  for (const auto& [script, lang] : table::SCRIPTS) {
    if (script == code) return language(lang);
  }
  return std::nullopt;
}

// A tag whose parts are joined by "_" (zh_Hant_TW, sr_Cyrl); "-" is not a separator.
constexpr std::optional<std::string_view> for_language(std::string_view tag) {
  const std::size_t cut = tag.find('_');
  const std::string_view lang = tag.substr(0, cut);
  std::optional<std::string_view> second;
  if (cut != std::string_view::npos) {
    const std::string_view rest = tag.substr(cut + 1);
    second = rest.substr(0, rest.find('_'));
  }
  if (lang == "zh") return second == "Hant" ? TRADITIONAL_CHINESE : SIMPLIFIED_CHINESE;
  if (auto own = language(lang)) return own;
  if (!second) return std::nullopt;
  return for_script(*second);
}

}  // namespace tovrin_font_store::samples
