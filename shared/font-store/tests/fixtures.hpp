/*
 * Builds an index document from nested helpers: document() calls family(), which calls
 * font_file(), and each call returns a fresh value that a test can edit freely.
 */
#pragma once
// A small, valid index document that tests change one value at a time.

#include <nlohmann/json.hpp>

#include <string>

namespace fixtures {

// Right in length for a hex SHA-256 but computed from no bytes, so a test that checks downloads
// must put in real digests.
inline const std::string SHA_A(64, 'a');
inline const std::string SHA_B(64, 'b');
inline const std::string COMMIT(40, 'c');

inline nlohmann::ordered_json font_file(const std::string& path, int weight = 400) {
  return {{"path", path}, {"size", 1000}, {"sha256", SHA_A}, {"weight", weight}, {"postscript", {"Alpha-Regular"}}};
}

inline nlohmann::ordered_json family(const std::string& name, const std::string& path) {
  return {{"family", name}, {"license", "OFL"}, {"languages", {0}}, {"files", {font_file(path)}}};
}

// A user-style document: source_info with one template.
inline nlohmann::ordered_json document() {
  // An extra pair of braces around an object makes a one-element array, as for languages and
  // scripts.
  return {{"version", "1.2"},
          {"source", "acme/fonts"},
          {"commit", COMMIT},
          {"source_info",
           {{"id", "acme/fonts"}, {"name", "Acme"}, {"curated", true}, {"file_urls", {"https://files.example/{path}"}}}},
          {"languages", {{{"id", "en_Latn"}, {"name", "English"}, {"script", "Latn"}}}},
          {"scripts", {{{"id", "Latn"}, {"name", "Latin"}}}},
          {"samples", {{"Latn", {{"text", "Hello"}}}}},
          {"families", {family("Alpha Sans", "fonts/Alpha-Regular.ttf")}}};
}

}  // namespace fixtures
