/*
 * Checks how FileSize turns a byte count into text: choosing the unit, rounding, and taking the
 * wording from Words. Default Words give English, and Words made from an I18n service give the
 * unit and plural texts of its catalogs. The number itself is written by a Format fixed to en-US,
 * so separators stay the same in every language.
 */
#include <gtest/gtest.h>
#include <tovrin_i18n/size.hpp>

#include <string>
#include <vector>

namespace size_test {

namespace {

using namespace tovrin_i18n;
using size::FileSize;
using words::Words;

const std::string LRI = "\u2066";
const std::string PDI = "\u2069";

// Searches from the start again after each removal until no mark is left, erasing the full UTF-8
// length of the mark.
std::string strip_isolates(std::string text) {
  for (const std::string& mark : {LRI, PDI}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, mark.size());
  }
  return text;
}

format::Format us_format() { return format::Format(region::Region::from_tag("en-US")); }

// The unit is chosen after rounding: 1048525 / 1024 is about 1023.9502, which would show as
// 1,024.0 KB, so it moves up to 1.0 MB. TB is the last unit, so the largest 64-bit count becomes
// 2^24 TB.
TEST(FileSize, FontManagerSizesInEnglish) {
  Words words;
  auto format = us_format();
  struct Case {
    std::uint64_t bytes;
    std::string want;
  } cases[] = {
      {0, "0 bytes"},        {1, "1 byte"},           {1023, "1,023 bytes"},
      {1024, "1.0 KB"},      {1536, "1.5 KB"},        {1048525, "1.0 MB"},
      {5ull << 30, "5.0 GB"}, {5000ull << 40, "5,000.0 TB"}, {~0ull, "16,777,216.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(size::FONT_SIZES.text(c.bytes, format, words), c.want) << c.bytes;
  // English text has no right-to-left letters, so no isolate stays.
  EXPECT_EQ(size::FONT_SIZES.text(1536, format, words), "1.5 KB");
}

TEST(FileSize, UnitRulesOfTheCaller) {
  Words words;
  auto format = us_format();
  // With KB as the smallest unit, one byte is about 0.001 KB. It is raised to 0.1, so a file that
  // is not empty never reads as zero.
  FileSize kilo_up{.base = 1024, .smallest = 1};
  EXPECT_EQ(kilo_up.text(1, format, words), "0.1 KB");
  // From 100 upwards the decimal is dropped: 123.4 becomes 123, while 99.4 keeps it.
  FileSize whole{.base = 1000, .whole_from = 100};
  EXPECT_EQ(whole.text(123400, format, words), "123 KB");
  EXPECT_EQ(whole.text(99400, format, words), "99.4 KB");
  FileSize thousand{.base = 1000};
  EXPECT_EQ(thousand.text(999960, format, words), "1.0 MB");
  FileSize binary{.base = 1024, .binary_names = true, .bytes_unit = true};
  EXPECT_EQ(binary.text(12, format, words), "12 B");
  EXPECT_EQ(binary.text(2048, format, words), "2.0 KiB");
  // The cap holds the unit at KB, and the number grows past the base instead: 5 MiB is 5,120 KB.
  FileSize capped{.base = 1024, .largest = 1};
  EXPECT_EQ(capped.text(5ull << 20, format, words), "5,120.0 KB");
  // When smallest lies above largest, largest wins, so the unit is MB.
  FileSize swapped{.base = 1024, .smallest = 3, .largest = 2};
  EXPECT_EQ(swapped.text(1, format, words), "0.1 MB");
}

// The Arabic unit text has right-to-left letters, so the number is wrapped in isolates. In German
// a unit comes from the unit rows, while plain bytes go through the plural row.
TEST(FileSize, TranslatedUnitsKeepTheNumberLeftToRight) {
  static const std::string AR = "unit\t{n} MB\t{n} ميغابايت\n";
  static const std::string DE = "unit\t{n} KB\t{n} kB\n@plural\t{n} byte|{n} bytes\t{n} Byte|{n} Bytes\n";
  I18n::Options options;
  options.preferred_languages = [] { return std::vector<std::string>{}; };
  options.region = region::Region::from_tag("en-US");
  static const std::vector<LocaleSource> SOURCES{{"ar", AR, ""}, {"de", DE, ""}};
  auto i18n = I18n::create(SOURCES, std::vector<std::string_view>{}, options).service;
  auto format = us_format();
  // Indexes 2 and 3 are the two sources in order, after English and the pseudo locale.
  auto arabic = Words::from_i18n(i18n, 2);
  EXPECT_EQ(size::FONT_SIZES.text(3 << 20, format, arabic), LRI + "3.0" + PDI + " ميغابايت");
  auto german = Words::from_i18n(i18n, 3);
  EXPECT_EQ(size::FONT_SIZES.text(2048, format, german), "2.0 kB");
  EXPECT_EQ(size::FONT_SIZES.text(1, format, german), "1 Byte");
  EXPECT_EQ(strip_isolates(size::FONT_SIZES.text(7, format, german)), "7 Bytes");
}

}  // namespace

}  // namespace size_test
