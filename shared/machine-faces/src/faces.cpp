/*
 * Answers questions about installed fonts from one fontconfig set kept for the process. Each
 * public query takes the set's lock, asks for an up-to-date configuration, and copies what it
 * finds into plain strings and numbers before letting go, so no fontconfig pointer leaves this
 * code. The set is replaced only under that lock, when the environment or the files changed or a
 * renewal was asked for. Files a caller adds live in a separate configuration and meet the
 * machine's set only when families are listed.
 */
#include "tovrin_machine_faces/faces.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace tovrin_machine_faces {

namespace {

// The set. A build may still be inside fontconfig when the process ends: the record itself is never
// destroyed, and at exit the set is closed only when no call holds it.
struct Machine {
  // Held for the whole of a query, not just while the set is fetched: patterns and font sets
  // belong to `config`, and a rebuild destroys it.
  std::mutex lock;
  FcConfig* config = nullptr;
  // The environment the set was built under.
  std::string built_under;
  // Set at exit and never cleared, so a late call gets no set instead of building a new one.
  bool closed = false;
};

struct CloseAtExit {
  Machine* machine;
  ~CloseAtExit() {
    // Only tried, because waiting here would hold up the process's end for as long as a build
    // takes. If the lock is taken, the set is left to the system.
    const std::unique_lock hold(machine->lock, std::try_to_lock);
    if (!hold) return;
    machine->closed = true;
    if (machine->config != nullptr) FcConfigDestroy(machine->config);
    machine->config = nullptr;
  }
};

Machine& machine() {
  // A static pointer has no destructor to run, so the mutex stays usable for calls made during
  // exit. The closer is made along with the record and is what runs at exit.
  static Machine* const one = [] {
    auto* made = new Machine;
    static const CloseAtExit closer{made};
    return made;
  }();
  return *one;
}

// What fontconfig reads its configuration and caches by.
std::string environment() {
  std::string key;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    // The mark keeps unset and empty apart, and the NUL, which no value can hold, ends each entry.
    // HOME=/a gives "=/a", an empty HOME "=", and an unset one "-".
    key += value != nullptr ? "=" : "-";
    if (value != nullptr) key += value;
    key += '\0';
  }
  return key;
}

// The set for this environment, up to date with its configuration and folders; with the lock held.
FcConfig* current(Machine& m, bool anew) {
  if (m.closed) return nullptr;
  std::string under = environment();
  // FcConfigUptoDate comes last because it looks at files and folders, while the other tests only
  // compare memory.
  if (m.config != nullptr && !anew && under == m.built_under && FcConfigUptoDate(m.config) == FcTrue) return m.config;
  FcConfig* built = FcInitLoadConfigAndFonts();
  // A failed rebuild under the same environment keeps the old set, since a stale one still serves.
  // Under another environment the old set answers for the wrong configuration, so it is dropped
  // and the next call tries again.
  if (built == nullptr && under == m.built_under) return m.config;
  if (m.config != nullptr) FcConfigDestroy(m.config);
  m.config = built;
  m.built_under = std::move(under);
  return m.config;
}

// The pointer is good only as long as `s` lives and is unchanged.
const FcChar8* text(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }

// Takes the first value only, and copies it because the pattern owns the string. A missing
// property gives an empty string.
std::string string_of(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

// Formats FreeType reads as outlines; bitmap and Type 1 faces are left to fontconfig's other users.
bool scalable(FcPattern* font) {
  const std::string format = string_of(font, FC_FONTFORMAT);
  return format == "TrueType" || format == "CFF";
}

// Whether the face's languages hold `language`, in any territory.
bool speaks(FcPattern* font, const FcChar8* language) {
  // The language set still belongs to the font and must not be destroyed here. A face that lists
  // "pt" passes for "pt-br": that result is a different territory, not a different language.
  FcLangSet* languages = nullptr;
  return FcPatternGetLangSet(font, FC_LANG, 0, &languages) == FcResultMatch &&
         FcLangSetHasLang(languages, language) != FcLangDifferentLang;
}

// The order of the arguments matters: every wanted character must be in the face, which may hold
// many more.
bool maps(FcPattern* font, const FcCharSet* wanted) {
  FcCharSet* has = nullptr;
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetIsSubset(wanted, has) == FcTrue;
}

// A font without a file is no face a caller could open, so it gives nothing. A missing or negative
// index becomes 0.
std::optional<Face> face_of(FcPattern* font) {
  Face face;
  face.file = string_of(font, FC_FILE);
  if (face.file.empty()) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  face.index = static_cast<std::uint32_t>(std::max(index, 0));
  face.family = string_of(font, FC_FAMILY);
  face.style = string_of(font, FC_STYLE);
  return face;
}

}  // namespace

struct Beside::State {
  // The machine's configuration without its fonts, holding the files added as its own.
  FcConfig* config = nullptr;
  ~State() {
    if (config != nullptr) FcConfigDestroy(config);
  }
};

Beside::Beside() : state_(std::make_unique<State>()) {}
Beside::~Beside() = default;
// A moved-from object has no State, so it may only be assigned to or destroyed: add() would follow
// a null pointer.
Beside::Beside(Beside&&) noexcept = default;
Beside& Beside::operator=(Beside&&) noexcept = default;

void Beside::add(const std::filesystem::path& file) {
  // Loaded on the first file, so an object with none costs no configuration. If loading fails the
  // file is skipped, and the next call tries again.
  if (state_->config == nullptr) state_->config = FcInitLoadConfig();
  if (state_->config != nullptr) FcConfigAppFontAddFile(state_->config, reinterpret_cast<const FcChar8*>(file.c_str()));
}

// Beside names this type as a friend, which lets the listing reach the private configuration. The
// font set it returns belongs to that configuration and must not be destroyed.
struct Listing {
  static FcConfig* config_of(const Beside& beside) { return beside.state_->config; }
  static FcFontSet* of(const Beside& beside) {
    return beside.state_->config != nullptr ? FcConfigGetFonts(beside.state_->config, FcSetApplication) : nullptr;
  }
};

std::vector<Face> faces(const Wanted& wanted) {
  std::vector<Face> out;
  Machine& m = machine();
  const std::lock_guard hold(m.lock);
  FcConfig* config = current(m, false);
  if (config == nullptr) return out;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* characters = nullptr;
  if (!wanted.characters.empty()) {
    characters = FcCharSetCreate();
    for (const char32_t c : wanted.characters) FcCharSetAddChar(characters, static_cast<FcChar32>(c));
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
  }
  const std::string language(wanted.language);
  if (!language.empty()) FcPatternAddString(pattern, FC_LANG, text(language));
  // Fontconfig copies each string it is given, so the temporary may end with the statement. The
  // order of adding is the order of preference, which is why sans-serif comes after the caller's
  // families.
  for (const std::string_view family : wanted.families)
    FcPatternAddString(pattern, FC_FAMILY, text(std::string(family)));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  // The configuration's rules run first and the defaults then fill what is still unset. FcFontSort
  // expects a pattern that has been through both.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off: with it, fontconfig would leave out faces that add no characters
  // to those before them, though they may answer the request too.
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  for (int i = 0; sorted != nullptr && i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    if (!scalable(font)) continue;
    // With characters, coverage alone decides and the language only affects the sorting: Thai
    // letters with "th" keep any face that maps them all. With "th" alone, faces that do not list
    // Thai are dropped. With neither, nothing is dropped here.
    if (characters != nullptr ? !maps(font, characters) : !language.empty() && !speaks(font, text(language))) continue;
    if (auto face = face_of(font); face && std::find(out.begin(), out.end(), *face) == out.end())
      out.push_back(std::move(*face));
  }
  if (sorted != nullptr) FcFontSetDestroy(sorted);
  // The pattern keeps a reference of its own, so this one must be released as well.
  if (characters != nullptr) FcCharSetDestroy(characters);
  FcPatternDestroy(pattern);
  return out;
}

// No outline filter applies here, so the match may be a bitmap or Type 1 face. A pattern that does
// not parse, or a match without a file, gives nothing.
std::optional<Face> matched(std::string_view pattern_text) {
  Machine& m = machine();
  const std::lock_guard hold(m.lock);
  FcConfig* config = current(m, false);
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcNameParse(text(std::string(pattern_text)));
  if (pattern == nullptr) return std::nullopt;
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // The match is a new pattern that the caller owns. face_of copies its strings out before it is
  // destroyed.
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::optional<Face> found = match != nullptr ? face_of(match) : std::nullopt;
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// The lock covers the machine's set alone, so no other thread may add files to `beside` while this
// runs.
Families families(const Beside* beside) {
  Families out;
  Machine& m = machine();
  const std::lock_guard hold(m.lock);
  FcConfig* machine_set = current(m, false);
  // Without the machine's set the fonts beside it are still listed, by their own configuration: no
  // listing may fall back on fontconfig's default one, which would scan every folder.
  FcConfig* config = machine_set != nullptr ? machine_set : beside != nullptr ? Listing::config_of(*beside) : nullptr;
  if (config == nullptr) return out;
  // Only sets that exist are packed to the front, since the listing reads the first `count`
  // entries. With no machine set and some added files, count is 1.
  FcFontSet* sets[3] = {};
  int count = 0;
  for (FcFontSet* set : {machine_set != nullptr ? FcConfigGetFonts(machine_set, FcSetSystem) : nullptr,
                         machine_set != nullptr ? FcConfigGetFonts(machine_set, FcSetApplication) : nullptr,
                         beside != nullptr ? Listing::of(*beside) : nullptr}) {
    if (set != nullptr) sets[count++] = set;
  }
  if (count == 0) return out;
  FcPattern* any = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
  if (FcFontSet* listed = FcFontSetList(config, sets, count, any, objects)) {
    for (int i = 0; i < listed->nfont; ++i) {
      FcPattern* font = listed->fonts[i];
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      const std::pair<std::string, std::uint32_t> where{string_of(font, FC_FILE), static_cast<std::uint32_t>(index)};
      FcChar8* family = nullptr;
      // A font may carry several family names, often in different languages, and is entered under
      // each until the index runs out.
      for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
        auto& fonts = out[reinterpret_cast<const char*>(family)];
        // The same file and face can come from more than one set or listing entry, but counts once
        // for a name.
        if (std::find(fonts.begin(), fonts.end(), where) == fonts.end()) fonts.push_back(where);
      }
    }
    FcFontSetDestroy(listed);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(any);
  return out;
}

// Waits for running queries to end. If the build fails and the environment is unchanged, the old
// set stays in use.
void renew() {
  Machine& m = machine();
  const std::lock_guard hold(m.lock);
  (void)current(m, true);
}

}  // namespace tovrin_machine_faces
