// Faces read from real fonts of Debian's packages agree with fontconfig's fc-scan.
#include "tovrin_font_catalog/scan.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace peers_test {

namespace scan = tovrin_font_catalog::scan;

namespace {

// getline yields no part after a final separator, so the last step adds that empty one: "a,b,"
// gives "a", "b" and "". An empty string gives no parts at all.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Folds only ASCII letters, whatever the locale; bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

struct Pattern {
  // fontconfig packs two numbers here: the face within the file in the low 16 bits and, above
  // them, the named instance, 0 for none.
  std::uint32_t index = 0;
  std::vector<std::string> families, family_langs, styles;
  // True for the pattern that stands for a variable font's whole design space rather than one
  // instance of it.
  bool variable = false;
  double weight = 0;
};

// Runs the installed tool and parses one line per pattern. A failed start returns an empty list,
// which the test rejects with its first assertion, so a missing tool can't pass as agreement.
std::vector<Pattern> fc_scan(const std::string& file) {
  // The doubled backslashes leave a literal \t and \n in the command; fc-scan's own format
  // language turns them into a tab and a newline.
  std::string cmd = "fc-scan --format '%{index}\\t%{family}\\t%{familylang}\\t%{style}\\t%{variable}\\t%{weight}\\n' '" +
                    file + "' 2>/dev/null";
  std::vector<Pattern> out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  ::pclose(p);
  for (const auto& line : split(text, '\n')) {
    auto f = split(line, '\t');
    // The output ends in a newline, so the split ends with an empty line, which has no fields and
    // is dropped here before f[0] is read.
    if (f.size() < 6) continue;
    Pattern pat;
    pat.index = std::uint32_t(std::stoul(f[0]));
    pat.families = split(f[1], ',');
    pat.family_langs = split(f[2], ',');
    pat.styles = split(f[3], ',');
    pat.variable = f[4] == "True";
    // A variable pattern prints its weight as a range in brackets, on which stod would throw, so
    // its weight stays 0.
    if (!pat.variable) pat.weight = std::stod(f[5]);
    out.push_back(pat);
  }
  return out;
}

class FcScanPeer : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(FcScanPeer, FacesFamiliesStylesAndInstancesAgree) {
  const std::string file = GetParam();
  auto ours = scan::file_faces(file, scan::Source::System);
  auto theirs = fc_scan(file);
  ASSERT_FALSE(theirs.empty()) << "fc-scan read nothing from " << file;

  // Both maps point into `ours`, which must therefore stay unmoved and unchanged until the test
  // ends.
  std::map<std::uint32_t, const scan::Face*> defaults;
  std::map<std::uint32_t, std::vector<const scan::Face*>> instances;
  for (const auto& f : ours) {
    // A face without coordinates is the default one of its index; one with coordinates is a named
    // instance.
    if (f.info.coords.empty())
      defaults[f.info.index] = &f;
    else
      instances[f.info.index].push_back(&f);
  }

  std::map<std::uint32_t, std::set<std::string>> their_instances;
  std::set<std::uint32_t> their_faces;
  for (const auto& pat : theirs) {
    // The pattern for the whole design space has ranges instead of values, so there is no single
    // face to compare it with.
    if (pat.variable) continue;
    // For example, index 0x00030001 is named instance 3 of face 1.
    const std::uint32_t face = pat.index & 0xFFFF;
    auto it = defaults.find(face);
    ASSERT_NE(it, defaults.end()) << file << " face " << face;
    const scan::Face& def = *it->second;
    // Instances are only collected here, by normalised style name, and compared once all patterns
    // are read. The family, language and weight checks below are for default faces.
    if (pat.index >> 16) {
      their_instances[face].insert(scan::norm(pat.styles.at(0)));
      continue;
    }
    their_faces.insert(face);
    SCOPED_TRACE(file + " face " + std::to_string(face));

    // Family: fontconfig's first name is ours; its other names are our legacy and localized names.
    EXPECT_EQ(def.info.family, pat.families.at(0));
    std::set<std::string> names{def.info.family};
    if (def.info.legacy_family) names.insert(*def.info.legacy_family);
    for (const auto& l : def.info.localized_names) names.insert(l.value);
    // Compared as sets, because the order of the names and their repetition don't matter, but a
    // name known to one side only is a failure.
    EXPECT_EQ(names, std::set<std::string>(pat.families.begin(), pat.families.end()));
    // Languages: fontconfig keeps the language and, for Chinese, the region.
    for (const auto& l : def.info.localized_names) {
      for (std::size_t k = 0; k < pat.families.size(); ++k) {
        // fontconfig's two lists run in parallel, so entry k of the languages belongs to family k.
        // The bound covers a language list shorter than the family list.
        if (pat.families[k] != l.value || k >= pat.family_langs.size()) continue;
        ASSERT_TRUE(l.language) << l.value;
        // A prefix is enough: our "en-US" becomes "en-us" and agrees with fontconfig's "en".
        EXPECT_TRUE(lower(*l.language).starts_with(pat.family_langs[k])) << *l.language << " vs " << pat.family_langs[k];
      }
    }
    // Style: fontconfig's first style is ours, and all of its styles are among our style keys.
    EXPECT_EQ(def.info.style, pat.styles.at(0));
    for (const auto& s : pat.styles) {
      auto& keys = def.keys.style_keys;
      auto legacy = def.keys.legacy_pairs;
      // A style may be known only through a legacy family and style pair, whose second half is
      // compared in normalised form.
      bool found = std::find(keys.begin(), keys.end(), scan::norm(s)) != keys.end() ||
                   std::any_of(legacy.begin(), legacy.end(), [&](const auto& p) { return p.second == scan::norm(s); });
      EXPECT_TRUE(found) << s;
    }
    // fontconfig has its own weight scale, on which regular is 80 and bold is 200; the conversion
    // gives OpenType's 400 and 700.
    EXPECT_FLOAT_EQ(def.info.weight, float(FcWeightToOpenTypeDouble(pat.weight)));
  }
  // Each face in their_faces was found in defaults above, so equal sizes mean that the two sides
  // have the same faces.
  EXPECT_EQ(their_faces.size(), defaults.size()) << file;

  // Named instances: every instance fontconfig lists is an instance face of ours or, at the
  // default coordinates, another name of the default face; ours are all among fontconfig's.
  for (const auto& [face, styles] : their_instances) {
    std::set<std::string> mine;
    // Indexing adds an empty list when we have no instance for this face, which is why the last
    // loop accepts empty lists.
    for (const auto* f : instances[face]) mine.insert(scan::norm(f->info.style));
    for (const auto& s : styles) {
      const auto& keys = defaults[face]->keys.style_keys;
      EXPECT_TRUE(mine.contains(s) || std::find(keys.begin(), keys.end(), s) != keys.end()) << file << ": " << s;
    }
    for (const auto& s : mine) EXPECT_TRUE(styles.contains(s)) << file << ": " << s;
  }
  // Catches the opposite case: a face for which we report instances and fontconfig lists none.
  for (const auto& [face, list] : instances) EXPECT_TRUE(their_instances.contains(face) || list.empty()) << file;
}

INSTANTIATE_TEST_SUITE_P(
    DebianFonts, FcScanPeer,
    testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-BoldOblique.ttf",
                    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                    "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf",
                    "/usr/share/fonts/truetype/inter-vf/Inter-italic.var.ttf",
                    "/usr/share/fonts/truetype/inter-vf/InterDisplay.var.ttf",
                    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                    "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc",
                    "/usr/share/fonts/opentype/cantarell/Cantarell-Light.otf",
                    "/usr/share/fonts/opentype/cantarell/Cantarell-ExtraBold.otf",
                    "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"));

}  // namespace peers_test
