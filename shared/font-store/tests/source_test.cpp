/*
 * Checks how an index document is turned into a source with its families, and that a malformed one
 * is refused with an exact sentence. Most tests edit a valid document from the fixtures, dump it
 * to text and pass it to source::parse, which returns either an index or an IndexError. One test
 * compares decoding the whole JSON with decoding only the members named by the document shape. The
 * rules for folders, paths, versions, slugs and addresses are also tested by calling their
 * functions directly.
 */
#include "fixtures.hpp"
#include "source.hpp"
#include "tovrin_font_store/verify.hpp"

#include <gtest/gtest.h>
#include <tovrin_json/json.hpp>

#include <functional>

namespace source_test {

namespace source = tovrin_font_store::source;
using tovrin_font_store::index::IndexError;
using Kind = IndexError::Kind;
using Doc = nlohmann::ordered_json;

namespace {

// Goes through text, so an edited object passes the JSON reader like any other document. With an
// address the document counts as a user's own: its key starts with `user:` and the host, and it
// isn't curated.
std::expected<tovrin_font_store::index::Index, IndexError> parse(const Doc& d,
                                                                 std::optional<std::string> address = std::nullopt) {
  return source::parse(d.dump(), address);
}

// A document that passes gives `accepted`, which is no refusal's sentence, so an edit without
// effect shows up as a plain difference.
std::string message_of(const Doc& d, std::optional<std::string> address = std::nullopt) {
  auto r = parse(d, std::move(address));
  return r ? std::string("accepted") : r.error().message();
}

}  // namespace

TEST(IndexDocument, ReadsAValidDocumentIntoOneSource) {
  auto doc = fixtures::document();
  doc["families"].push_back(fixtures::family("Beta Mono", "fonts/Beta-Regular.ttf"));
  // A licence that rules out redistribution costs only its own family: the index is still read,
  // one of the two families remains, and a note says why the other is missing.
  doc["families"][1]["license"] = "Proprietary";
  auto r = parse(doc);
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->sources.size(), 1u);
  const auto& s = r->sources[0];
  EXPECT_EQ(s.key, "acme/fonts");
  EXPECT_EQ(s.name, "Acme");
  EXPECT_TRUE(s.curated);
  EXPECT_EQ(s.family_count, 1u);
  ASSERT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.notes[0], "Beta Mono is left out: its licence `Proprietary` doesn't allow redistribution");
  ASSERT_EQ(r->families.size(), 1u);
  EXPECT_EQ(r->families[0].source, "acme/fonts");
  // The folder joins two slugs: `acme/fonts` gives `acme-fonts`, and `Alpha Sans` gives
  // `alpha-sans`.
  EXPECT_EQ(r->families[0].dir, "acme-fonts/alpha-sans");
  EXPECT_TRUE(r->families[0].mirrored);
}

// A document holding every member the decoders read, each beside one they don't: read to the
// document's shape it decodes as it does read whole, and the members no decoder reads are not built.
TEST(IndexDocument, TheDocumentShapeNamesEveryMemberTheDecodersRead) {
  // Serves as both the licence and the notice file below. Its `unknown` member, like those added
  // at the other levels, stands for what no decoder reads.
  const Doc license = {{"path", "LICENSE"}, {"size", 5}, {"sha256", fixtures::SHA_B}, {"repo", "a/b"}, {"ref", "main"},
                       {"unknown", {1, 2}}};
  Doc file = fixtures::font_file("fonts/Alpha[wght].ttf");
  // The values also have to satisfy the index rules, because the document is parsed in full at the
  // end: list_instance 0 points at the one instance, Bold, whose weight 700 lies within the axis's
  // 100 to 900.
  file.update({{"style", "Regular"}, {"width", 87.5}, {"list_instance", 0}, {"sample_script", "Latn"},
               {"sample_text", "Hi"}, {"repo", "a/b"}, {"ref", "main"}, {"unknown", {{"x", 1}}},
               {"axes", {{{"tag", "wght"}, {"min", 100}, {"max", 900}, {"unknown", 0}}}},
               {"instances", {{{"name", "Bold"}, {"coordinates", {{"wght", 700}}}, {"unknown", 0}}}}});
  Doc family = fixtures::family("Alpha Sans", "fonts/Alpha[wght].ttf");
  // Replaces the fixture's file list, so the only file is the one with all members set.
  family["files"] = {file};
  family.update({{"source", "acme/fonts"}, {"designer", "D"}, {"categories", {"SANS_SERIF"}}, {"subsets", {"latin"}},
                 {"scripts", {"Latn"}}, {"license_path", "OFL.txt"}, {"license_file", license},
                 {"notice_file", license}, {"tags", {"t"}}, {"sample_script", "Latn"}, {"copyright", "C"},
                 {"reserved_names", {"R"}}, {"upstream", "https://up.example"}, {"repo", "a/b"}, {"ref", "main"},
                 {"unknown", {{"deep", {1, 2, 3}}}}});
  Doc doc = fixtures::document();
  doc["families"] = {family};
  doc.update({{"base_url", "https://base.example/"}, {"fallback_base_url", "https://fallback.example/"},
              {"repo", "a/b"}, {"ref", "main"}, {"unknown", {1, {2, {3}}}}});
  doc["source_info"].update({{"homepage", "https://home.example"}, {"unknown", 1}});
  doc["languages"][0].update({{"autonym", "English"}, {"population", 5}, {"historical", true}, {"unknown", 1}});
  doc["scripts"][0]["unknown"] = 1;
  doc["samples"]["Latn"].update({{"method", "m"}, {"language", "en_Latn"}, {"unknown", 1}});

  const std::string text = doc.dump();
  auto whole = tovrin_json::parse(text);
  // Members outside the shape are dropped while the text is being parsed, before decode_raw sees
  // anything.
  auto shaped = tovrin_json::parse(text, {.shape = &source::document_shape()});
  ASSERT_TRUE(whole && shaped);
  // None of the values set above contains the word, so a hit means the shape let through a member
  // at some level.
  EXPECT_EQ(shaped->dump().find("unknown"), std::string::npos) << shaped->dump();
  auto a = source::decode_raw(*whole);
  auto b = source::decode_raw(*shaped);
  ASSERT_TRUE(a && b) << (a ? b.error() : a.error());
  EXPECT_EQ(a->families, b->families);
  EXPECT_EQ(a->languages, b->languages);
  EXPECT_EQ(a->scripts, b->scripts);
  EXPECT_EQ(a->samples, b->samples);
  // These members are compared one by one, so a member added to the raw document is covered only
  // once it is in both ties.
  EXPECT_EQ(std::tie(a->version, a->source, a->commit, a->base_url, a->fallback_base_url, a->repo, a->ref),
            std::tie(b->version, b->source, b->commit, b->base_url, b->fallback_base_url, b->repo, b->ref));
  ASSERT_TRUE(a->source_info && b->source_info);
  EXPECT_EQ(std::tie(a->source_info->id, a->source_info->name, a->source_info->homepage, a->source_info->curated,
                     a->source_info->file_urls),
            std::tie(b->source_info->id, b->source_info->name, b->source_info->homepage, b->source_info->curated,
                     b->source_info->file_urls));
  // Every field above was given a value, so a member missing from the shape shows as a difference.
  EXPECT_EQ(b->families.at(0).files.at(0).instances.at(0).coordinates.at("wght"), 700.0F);
  // Looked at on the shaped result itself, since two decodings that both lacked the notice would
  // still compare equal.
  EXPECT_TRUE(b->families.at(0).notice_file);
  // And the document reads.
  EXPECT_TRUE(source::parse(text, std::nullopt)) << source::parse(text, std::nullopt).error().message();
}

TEST(IndexDocument, UserDocumentKeyAndIdentity) {
  auto doc = fixtures::document();
  auto r = parse(doc, "https://Fonts.Example.ORG/index.json");
  ASSERT_TRUE(r) << r.error().message();
  const auto& s = r->sources[0];
  // The host is lower-cased for the key, while url keeps the address as it was given. Two
  // spellings of one host therefore lead to the same key.
  EXPECT_EQ(s.key, "user:fonts.example.org/acme/fonts");
  EXPECT_FALSE(s.curated);
  EXPECT_EQ(s.url, "https://Fonts.Example.ORG/index.json");
  // The folder comes from the whole user key, host included, and not from `acme/fonts` alone.
  EXPECT_TRUE(r->families[0].dir.starts_with(source::user_slug(s.key) + "/"));
  // The address is checked too: a valid document is refused when it comes from plain http.
  EXPECT_EQ(message_of(doc, "http://fonts.example.org/i.json"),
            "the index has an invalid entry: the source's URL is not https");

  // Neither source nor source_info.id: the built-in default, in the collection layout.
  Doc plain = {{"version", "1.0"}, {"commit", fixtures::COMMIT}, {"base_url", "https://f.example/"},
               {"families", {fixtures::family("Alpha", "ofl/alpha/Alpha-Regular.ttf")}}};
  // A family names its languages by their place in the index's list. This document has no such
  // list, so the reference would be out of range.
  plain["families"][0].erase("languages");
  auto d = parse(plain);
  ASSERT_TRUE(d) << d.error().message();
  EXPECT_EQ(d->sources[0].key, "google/fonts");
  EXPECT_EQ(d->sources[0].name, "Google Fonts");
  // Without templates of its own, the index gets one made from base_url with `{path}` at its end.
  EXPECT_EQ(d->sources[0].file_urls, std::vector<std::string>{"https://f.example/{path}"});
  // In this layout the middle part of `ofl/alpha/Alpha-Regular.ttf` is the folder, with no source
  // slug before it.
  EXPECT_EQ(d->families[0].dir, "alpha");
}

// Each row makes its edit on a valid document and expects the whole sentence. Where an edit breaks
// more than one rule, the check that runs first decides the sentence, so reordering the checks in
// the parser can change these results.
TEST(IndexDocument, EachRefusalHasItsSentence) {
  using Edit = std::function<void(Doc&)>;
  struct Case {
    const char* what;
    Edit edit;
    std::string message;
  };
  // Starts the refusals of documents that decode but break a rule. A wrong version and JSON that
  // can't be decoded have sentences of their own.
  const std::string bad = "the index has an invalid entry: ";
  // The return type is needed: a lambda without it would return a copy, and the edits would never
  // reach the document.
  auto file0 = [](Doc& d) -> Doc& { return d["families"][0]["files"][0]; };
  // Several rows stand just past a bound: 61 characters of sample text where 60 are allowed, 39
  // commit characters where 40 are needed, and a file size of 268,435,457, which is 256 MiB and
  // one byte.
  const Case cases[] = {
      {"major version 2", [](Doc& d) { d["version"] = "2.0"; }, "the index has version 2.0; this build reads version 1.x"},
      {"no version beats a missing key",
       [](Doc& d) {
         // Both members are missing, yet the sentence speaks only of the version, which shows that
         // it is judged first.
         d.erase("version");
         d.erase("families");
       },
       "the index has version (none); this build reads version 1.x"},
      {"long version is cut", [](Doc& d) { d["version"] = std::string(50, '9'); },
       "the index has version " + std::string(40, '9') + "; this build reads version 1.x"},
      {"missing families", [](Doc& d) { d.erase("families"); }, "the index can't be read: missing field `families`"},
      {"source null", [](Doc& d) { d["source"] = nullptr; },
       "the index can't be read: invalid type: null, expected a string"},
      {"population fraction", [](Doc& d) { d["languages"][0]["population"] = 2.0; },
       "the index can't be read: invalid type: floating point `2`, expected u64"},
      {"population negative", [](Doc& d) { d["languages"][0]["population"] = -1; },
       "the index can't be read: invalid value: integer `-1`, expected u64"},
      {"script without name", [](Doc& d) { d["scripts"][0].erase("name"); },
       "the index can't be read: missing field `name`"},
      {"short commit", [](Doc& d) { d["commit"] = std::string(39, 'a'); },
       bad + "commit `" + std::string(39, 'a') + "` is not 40 hex characters"},
      {"ids differ", [](Doc& d) { d["source"] = "other"; }, bad + "source and source_info.id differ"},
      {"bad id",
       [](Doc& d) {
         // Both places get the same bad ID, because two that differ have a refusal of their own.
         d["source"] = "a//b";
         d["source_info"]["id"] = "a//b";
       },
       bad + "source `a//b` is not a valid ID"},
      {"base url", [](Doc& d) { d["base_url"] = "https://x.example/files"; },
       bad + "base URL `https://x.example/files` is not an https folder URL"},
      {"repo", [](Doc& d) { d["repo"] = "just-a-name"; }, bad + "the index has repo `just-a-name`, not owner/name"},
      {"no templates", [](Doc& d) { d["source_info"]["file_urls"] = Doc::array(); },
       bad + "source_info.file_urls must list 1 to 8 templates"},
      {"unknown placeholder", [](Doc& d) { d["source_info"]["file_urls"][0] = "https://x.example/{version}/{path}"; },
       bad + "file URL template `https://x.example/{version}/{path}` is not an https URL with {path}"},
      {"no source_info nor base_url", [](Doc& d) { d.erase("source_info"); },
       bad + "an index without source_info needs base_url"},
      {"sample control", [](Doc& d) { d["samples"]["Latn"]["text"] = "a\tb"; },
       bad + "the `Latn` sample is too long or has control characters"},
      {"language id control", [](Doc& d) { d["languages"][0]["id"] = "en\u202e"; },
       bad + "language is too long or has control characters"},
      {"family name blank", [](Doc& d) { d["families"][0]["family"] = " \u3000"; }, bad + "a family has no name"},
      {"family of another source", [](Doc& d) { d["families"][0]["source"] = "them"; },
       bad + "`Alpha Sans` is from source `them`, not the index's"},
      {"no files", [](Doc& d) { d["families"][0]["files"] = Doc::array(); }, bad + "`Alpha Sans` has no files"},
      {"language out of range", [](Doc& d) { d["families"][0]["languages"] = {1}; },
       bad + "`Alpha Sans` names a language the index doesn't have"},
      {"upstream", [](Doc& d) { d["families"][0]["upstream"] = "http://x.example"; },
       bad + "the upstream of `Alpha Sans` is not an https URL"},
      {"unsafe path", [&](Doc& d) { file0(d)["path"] = "a/../b.ttf"; }, bad + "`a/../b.ttf` is not a safe relative path"},
      {"not a font name", [&](Doc& d) { file0(d)["path"] = "fonts/a.woff2"; }, bad + "`fonts/a.woff2` is not a font file"},
      {"upper-case digest", [&](Doc& d) { file0(d)["sha256"] = std::string(64, 'A'); },
       bad + "`fonts/Alpha-Regular.ttf` has a bad sha256"},
      {"size", [&](Doc& d) { file0(d)["size"] = 268'435'457; }, bad + "`fonts/Alpha-Regular.ttf` has size 268435457"},
      {"weight", [&](Doc& d) { file0(d)["weight"] = 1001; }, bad + "`fonts/Alpha-Regular.ttf` has weight 1001"},
      {"width", [&](Doc& d) { file0(d)["width"] = 1000.5; }, bad + "`fonts/Alpha-Regular.ttf` has width 1000.5"},
      {"axis", [&](Doc& d) { file0(d)["axes"] = {{{"tag", "wg"}, {"min", 1}, {"max", 2}}}; },
       bad + "`fonts/Alpha-Regular.ttf` has a bad axis"},
      {"list instance without instances", [&](Doc& d) { file0(d)["list_instance"] = 0; },
       bad + "`fonts/Alpha-Regular.ttf` has a bad list instance"},
      {"instance without axes",
       [&](Doc& d) {
         // Only `wght` is declared as an axis, so the `wdth` coordinate below belongs to none,
         // while 400 is within its range.
         file0(d)["axes"] = {{{"tag", "wght"}, {"min", 100}, {"max", 900}}};
         file0(d)["instances"] = {{{"name", "X"}, {"coordinates", {{"wght", 400}, {"wdth", 100}}}}};
       },
       bad + "`fonts/Alpha-Regular.ttf` has an instance without its axes"},
      {"instance out of range",
       [&](Doc& d) {
         file0(d)["axes"] = {{{"tag", "wght"}, {"min", 100}, {"max", 900}}};
         // 950 is above the axis's maximum of 900.
         file0(d)["instances"] = {{{"name", "X"}, {"coordinates", {{"wght", 950}}}}};
       },
       bad + "`fonts/Alpha-Regular.ttf` has an instance outside its axes' ranges"},
      {"sample text 61", [&](Doc& d) { file0(d)["sample_text"] = std::string(61, 'x'); },
       bad + "`fonts/Alpha-Regular.ttf` has a sample text over 60 characters"},
      {"empty postscript", [&](Doc& d) { file0(d)["postscript"] = {""}; },
       bad + "`fonts/Alpha-Regular.ttf` has an empty PostScript name"},
      {"needs a repo",
       [](Doc& d) { d["source_info"]["file_urls"][0] = "https://x.example/{repo}/{path}"; },
       bad + "`fonts/Alpha-Regular.ttf` has no valid {repo} for its URL"},
      {"ref with slash",
       [](Doc& d) {
         d["source_info"]["file_urls"][0] = "https://x.example/{ref}/{path}";
         // The slash would turn the one path segment that `{ref}` fills into two.
         d["families"][0]["ref"] = "release/1.0";
       },
       bad + "Alpha Sans has ref `release/1.0`"},
      {"path listed twice",
       [&](Doc& d) { d["families"][0]["files"].push_back(fixtures::font_file("FONTS/alpha-regular.TTF")); },
       bad + "`FONTS/alpha-regular.TTF` is listed twice"},
      {"licence named like a font", [](Doc& d) { d["families"][0]["license_path"] = "fonts/alpha-regular.ttf"; },
       bad + "the licence of `Alpha Sans` has a font file's name"},
      {"licence file digest",
       [](Doc& d) {
         // The digest is well formed, so it is the size of 2,000,000 bytes that is refused.
         d["families"][0]["license_file"] = {{"path", "OFL.txt"}, {"size", 2'000'000}, {"sha256", fixtures::SHA_B}};
       },
       bad + "the licence of `Alpha Sans` has a bad sha256 or size"},
      {"family twice",
       [](Doc& d) { d["families"].push_back(fixtures::family("alpha sans", "fonts/Other-Regular.ttf")); },
       bad + "family `alpha sans` is listed twice"},
      {"folder twice",
       [](Doc& d) {
         // The names differ, so neither is a repeated family, but the space and the hyphen both
         // become a hyphen in the slug `a-b`, and the two families would share a folder.
         d["families"][0]["family"] = "A B";
         d["families"].push_back(fixtures::family("A-B", "fonts/Other-Regular.ttf"));
       },
       bad + "folder `acme-fonts/a-b` holds more than one family"},
  };
  for (const auto& c : cases) {
    // A fresh document for each row keeps the edits from piling up.
    auto doc = fixtures::document();
    c.edit(doc);
    EXPECT_EQ(message_of(doc), c.message) << c.what;
  }
}

TEST(IndexDocument, SizeLimitIsTestedBeforeParsing) {
  std::string text = fixtures::document().dump();
  // 33,554,432 bytes are 32 MiB. JSON allows spaces after the document, so padding changes the
  // length and nothing else; one more space then tips it over the limit.
  text.resize(33'554'432, ' ');
  EXPECT_TRUE(source::parse(text));
  text.push_back(' ');
  auto r = source::parse(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IndexError::too_large(33'554'432));
  // A short, broken text passes the size test and fails in the parser, whose line and column end
  // up in the error's text.
  EXPECT_EQ(source::parse("{\"version\":").error().kind, Kind::Read);
  EXPECT_NE(source::parse("{\"version\":").error().text.find(" at line 1 column "), std::string::npos);
}

TEST(IndexDocument, CollectionLayoutFolders) {
  // Sets only the family's name, which the refusals quote, and the file paths.
  auto family = [](std::vector<std::string> paths) {
    tovrin_font_store::index::Family f;
    f.family = "Alpha Sans";
    for (auto& p : paths) f.files.push_back({.path = p});
    return f;
  };
  EXPECT_EQ(source::google_dir(family({"ofl/abc/A.ttf", "ofl/abc/B.ttf"})), "abc");
  // The licence folders may differ as long as the second segment agrees: `ofl/abc` and
  // `apache/abc` both give `abc`, while `abc` and `abd` are refused.
  EXPECT_EQ(source::google_dir(family({"ofl/abc/A.ttf", "apache/abc/B.ttf"})), "abc");
  EXPECT_EQ(source::google_dir(family({"ofl/abc/A.ttf", "apache/abd/B.ttf"})).error().text,
            "the files of `Alpha Sans` are in different folders");
  EXPECT_EQ(source::google_dir(family({"fonts/abc/A.ttf"})).error().text,
            "`fonts/abc/A.ttf` is not <ofl|apache|ufl>/<folder>/<file>");
  // A family without files is refused, as there is no path to take a folder from.
  EXPECT_EQ(source::google_dir(family({})).error().text, "`Alpha Sans` has no files");
}

TEST(IndexRules, SmallChecks) {
  EXPECT_EQ(source::check_path("Family[wdth,wght].ttf"), "Family[wdth,wght].ttf");
  // The result is the file name alone. A space is accepted in a folder but not in the file name,
  // so `a b.ttf` below is refused.
  EXPECT_EQ(source::check_path("dir with space/a.ttf"), "a.ttf");
  // Refused besides the space: a dot at the start or end of the name, a parent folder, an absolute
  // path, an empty segment, a backslash and an empty path.
  for (auto p : {"a b.ttf", ".hidden.ttf", "x.ttf.", "a/../b.ttf", "/a.ttf", "a//b.ttf", "a\\b.ttf", ""})
    EXPECT_FALSE(source::check_path(p)) << p;
  // Each byte outside the plain set is encoded by itself, so the two UTF-8 bytes C3 A9 become
  // `%C3%A9`. The slash stays, as it separates folders.
  EXPECT_EQ(source::encode_path("dir with space/\xC3\xA9.ttf"), "dir%20with%20space/%C3%A9.ttf");

  // The minor number has to fit in 32 bits: 4294967295 is the largest accepted, and 4294967296 is
  // refused. A leading plus passes, a minus doesn't.
  for (auto v : {"1.2", "1.0", "+1.9", "1.4294967295"}) EXPECT_TRUE(source::check_version(v)) << v;
  for (auto v : {"1", "1.", "1.2.3", "2.0", "-1.2", "1.4294967296", ".1"}) EXPECT_FALSE(source::check_version(v)) << v;

  EXPECT_EQ(source::slug("Alpha Sans JP"), "alpha-sans-jp");
  // A run of other characters becomes one hyphen, and none is left at either end.
  EXPECT_EQ(source::slug("  A__B  "), "a-b");
  EXPECT_EQ(source::slug(std::string(70, 'x')), std::string(64, 'x'));
  // A name without ASCII letters or digits would leave nothing, so the first 16 hex characters of
  // its SHA-256 take its place.
  EXPECT_EQ(source::slug("\xE6\x97\xA5\xE6\x9C\xAC"),
            tovrin_font_store::verify::sha256_hex("\xE6\x97\xA5\xE6\x9C\xAC").substr(0, 16));
  // The key has 108 characters, 5 for `user:`, 100 for the host and 3 for `/id`, and has to be
  // shortened to at most 64. The character ninth from the end is the hyphen before an
  // eight-character tail.
  const auto us = source::user_slug("user:" + std::string(100, 'h') + "/id");
  EXPECT_LE(us.size(), 64u);
  EXPECT_EQ(us[us.size() - 9], '-');

  // One or two segments are accepted. Upper case, spaces, a third segment, and a slash at the
  // start or end are refused.
  for (auto d : {"ab", "ab/cd", "a-b_1"}) EXPECT_TRUE(source::safe_dir(d)) << d;
  for (auto d : {"", "a/b/c", "Ab", "a b", "/a", "a/"}) EXPECT_FALSE(source::safe_dir(d)) << d;
  EXPECT_FALSE(source::safe_dir(std::string(65, 'a')));

  // The host is lower-cased and its port kept, even https's default 443, so `example.com` with and
  // without the port are two different hosts.
  EXPECT_EQ(source::https_host("https://Example.COM:443/x?y"), "example.com:443");
  EXPECT_FALSE(source::https_host("https://user@example.com/"));
  // The scheme has to be in lower case, unlike the host.
  EXPECT_FALSE(source::https_host("HTTPS://example.com/"));
  EXPECT_TRUE(source::is_source_url("https://example.com/index.json"));
  EXPECT_FALSE(source::is_source_url("https://example.com/a b"));

  // Gives one address for each template, in their order. The path is encoded, but the slash in
  // `owner/name` stays, and a template without `{repo}` and `{ref}` ignores both values.
  auto urls = source::fill({"https://a.example/{repo}/{ref}/{path}", "https://b.example/{path}"}, "x y/f.ttf",
                           "owner/name", "v1");
  ASSERT_TRUE(urls);
  EXPECT_EQ(*urls, (std::vector<std::string>{"https://a.example/owner/name/v1/x%20y/f.ttf",
                                              "https://b.example/x%20y/f.ttf"}));
  // No templates give an empty list and not an error, even without a repo and a ref.
  EXPECT_TRUE(source::fill({}, "f.ttf", {}, {})->empty());
}

}  // namespace source_test
