#include "fonts/on_demand.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/uscript.h>

#include <gui/context.hpp>
#include <gui/shape.hpp>
#include <tovrin_glyph_work/cost.hpp>
#include <tovrin_log/log.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <tovrin_utf8/decode.hpp>

#include "fonts/reader.hpp"
#include "tovrin_ui_contract/fonts/stack/chain.hpp"
#include "tovrin_ui_contract/runtime/toolkit/memory.hpp"
#include "runtime/toolkit/text_layout.hpp"

namespace tovrin_ui_contract::fonts::on_demand {

namespace {

const tovrin_log::Logger ON_DEMAND_LOG{"tovrin_ui_contract::fonts::on_demand"};

struct ScriptRange {
  char32_t first;
  char32_t last;
  std::string_view script;
};

// Scripts by range, sorted by start.
constexpr std::array SCRIPT_RANGES{
    ScriptRange{0x0020, 0x036F, "Latn"},   ScriptRange{0x0370, 0x03FF, "Grek"},   ScriptRange{0x0400, 0x052F, "Cyrl"},
    ScriptRange{0x0530, 0x058F, "Armn"},   ScriptRange{0x0590, 0x05FF, "Hebr"},   ScriptRange{0x0600, 0x06FF, "Arab"},
    ScriptRange{0x0700, 0x074F, "Syrc"},   ScriptRange{0x0750, 0x077F, "Arab"},   ScriptRange{0x0780, 0x07BF, "Thaa"},
    ScriptRange{0x0860, 0x086F, "Syrc"},   ScriptRange{0x0870, 0x08FF, "Arab"},   ScriptRange{0x0900, 0x097F, "Deva"},
    ScriptRange{0x0980, 0x09FF, "Beng"},   ScriptRange{0x0A00, 0x0A7F, "Guru"},   ScriptRange{0x0A80, 0x0AFF, "Gujr"},
    ScriptRange{0x0B00, 0x0B7F, "Orya"},   ScriptRange{0x0B80, 0x0BFF, "Taml"},   ScriptRange{0x0C00, 0x0C7F, "Telu"},
    ScriptRange{0x0C80, 0x0CFF, "Knda"},   ScriptRange{0x0D00, 0x0D7F, "Mlym"},   ScriptRange{0x0D80, 0x0DFF, "Sinh"},
    ScriptRange{0x0E00, 0x0E7F, "Thai"},   ScriptRange{0x0E80, 0x0EFF, "Laoo"},   ScriptRange{0x0F00, 0x0FFF, "Tibt"},
    ScriptRange{0x1000, 0x109F, "Mymr"},   ScriptRange{0x10A0, 0x10FF, "Geor"},   ScriptRange{0x1100, 0x11FF, "Hang"},
    ScriptRange{0x1200, 0x139F, "Ethi"},   ScriptRange{0x1780, 0x17FF, "Khmr"},   ScriptRange{0x1800, 0x18AF, "Mong"},
    ScriptRange{0x19E0, 0x19FF, "Khmr"},   ScriptRange{0x1C80, 0x1C8F, "Cyrl"},   ScriptRange{0x1C90, 0x1CBF, "Geor"},
    ScriptRange{0x1D00, 0x1EFF, "Latn"},   ScriptRange{0x1F00, 0x1FFF, "Grek"},   ScriptRange{0x2000, 0x20CF, "Latn"},
    ScriptRange{0x2100, 0x214F, "Zsym"},   ScriptRange{0x2150, 0x218F, "Latn"},   ScriptRange{0x2190, 0x21FF, "Zsym"},
    ScriptRange{0x2200, 0x22FF, "Zmth"},   ScriptRange{0x2300, 0x27BF, "Zsym"},   ScriptRange{0x27C0, 0x27EF, "Zmth"},
    ScriptRange{0x27F0, 0x297F, "Zsym"},   ScriptRange{0x2980, 0x2AFF, "Zmth"},   ScriptRange{0x2B00, 0x2BFF, "Zsym"},
    ScriptRange{0x2C60, 0x2C7F, "Latn"},   ScriptRange{0x2D00, 0x2D2F, "Geor"},   ScriptRange{0x2D80, 0x2DDF, "Ethi"},
    ScriptRange{0x2DE0, 0x2DFF, "Cyrl"},   ScriptRange{0x2E00, 0x2E7F, "Latn"},   ScriptRange{0x2E80, 0x303F, "Hani"},
    ScriptRange{0x3040, 0x309F, "Hira"},   ScriptRange{0x30A0, 0x30FF, "Kana"},   ScriptRange{0x3100, 0x312F, "Bopo"},
    ScriptRange{0x3130, 0x318F, "Hang"},   ScriptRange{0x31A0, 0x31BF, "Bopo"},   ScriptRange{0x31C0, 0x31EF, "Hani"},
    ScriptRange{0x31F0, 0x31FF, "Kana"},   ScriptRange{0x3200, 0x9FFF, "Hani"},   ScriptRange{0xA640, 0xA69F, "Cyrl"},
    ScriptRange{0xA720, 0xA7FF, "Latn"},   ScriptRange{0xA8E0, 0xA8FF, "Deva"},   ScriptRange{0xA960, 0xA97F, "Hang"},
    ScriptRange{0xA9E0, 0xA9FF, "Mymr"},   ScriptRange{0xAA60, 0xAA7F, "Mymr"},   ScriptRange{0xAB00, 0xAB2F, "Ethi"},
    ScriptRange{0xAB30, 0xAB6F, "Latn"},   ScriptRange{0xAC00, 0xD7FF, "Hang"},   ScriptRange{0xF900, 0xFAFF, "Hani"},
    ScriptRange{0xFB00, 0xFB06, "Latn"},   ScriptRange{0xFB13, 0xFB17, "Armn"},   ScriptRange{0xFB1D, 0xFB4F, "Hebr"},
    ScriptRange{0xFB50, 0xFDFF, "Arab"},   ScriptRange{0xFE30, 0xFE4F, "Hani"},   ScriptRange{0xFE70, 0xFEFF, "Arab"},
    ScriptRange{0xFF00, 0xFF65, "Hani"},   ScriptRange{0xFF66, 0xFF9F, "Kana"},   ScriptRange{0xFFA0, 0xFFDC, "Hang"},
    ScriptRange{0xFFE0, 0xFFEF, "Hani"},   ScriptRange{0x1B000, 0x1B16F, "Kana"}, ScriptRange{0x1D400, 0x1D7FF, "Zmth"},
    ScriptRange{0x1F000, 0x1FAFF, "Zsye"}, ScriptRange{0x1FB00, 0x1FBFF, "Zsym"}, ScriptRange{0x20000, 0x3FFFF, "Hani"},
};

struct Range {
  char32_t first;
  char32_t last;
};

// Symbols drawn as emoji by default.
constexpr std::array EMOJI_SYMBOLS{
    Range{0x231A, 0x231B}, Range{0x23E9, 0x23EC}, Range{0x23F0, 0x23F0}, Range{0x23F3, 0x23F3}, Range{0x25FD, 0x25FE},
    Range{0x2614, 0x2615}, Range{0x2648, 0x2653}, Range{0x267F, 0x267F}, Range{0x2693, 0x2693}, Range{0x26A1, 0x26A1},
    Range{0x26AA, 0x26AB}, Range{0x26BD, 0x26BE}, Range{0x26C4, 0x26C5}, Range{0x26CE, 0x26CE}, Range{0x26D4, 0x26D4},
    Range{0x26EA, 0x26EA}, Range{0x26F2, 0x26F3}, Range{0x26F5, 0x26F5}, Range{0x26FA, 0x26FA}, Range{0x26FD, 0x26FD},
    Range{0x2705, 0x2705}, Range{0x270A, 0x270B}, Range{0x2728, 0x2728}, Range{0x274C, 0x274C}, Range{0x274E, 0x274E},
    Range{0x2753, 0x2755}, Range{0x2757, 0x2757}, Range{0x2795, 0x2797}, Range{0x27B0, 0x27B0}, Range{0x27BF, 0x27BF},
    Range{0x2B1B, 0x2B1C}, Range{0x2B50, 0x2B50}, Range{0x2B55, 0x2B55},
};

// Characters of the emoji blocks drawn as text by default.
constexpr std::array TEXT_SYMBOLS{
    Range{0x1F000, 0x1F003}, Range{0x1F005, 0x1F0CE}, Range{0x1F0D0, 0x1F18D}, Range{0x1F18F, 0x1F190},
    Range{0x1F19B, 0x1F1E5}, Range{0x1F650, 0x1F67F}, Range{0x1F780, 0x1F7DF}, Range{0x1F800, 0x1F8FF},
    Range{0x1FA00, 0x1FA6F},
};

template <class R, std::size_t N>
constexpr bool sorted_apart(const std::array<R, N>& ranges) {
  for (std::size_t i = 0; i < N; ++i) {
    if (ranges[i].first > ranges[i].last) return false;
    if (i > 0 && ranges[i - 1].last >= ranges[i].first) return false;
  }
  return true;
}
static_assert(SCRIPT_RANGES.size() == 84 && sorted_apart(SCRIPT_RANGES), "script ranges: 84, sorted, apart");
static_assert(EMOJI_SYMBOLS.size() == 33 && sorted_apart(EMOJI_SYMBOLS), "emoji symbols: 33, sorted, apart");
static_assert(TEXT_SYMBOLS.size() == 9 && sorted_apart(TEXT_SYMBOLS), "text symbols: 9, sorted, apart");

// The last range starting at or before c, when it reaches c.
template <class R, std::size_t N>
const R* range_of(const std::array<R, N>& ranges, char32_t c) {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c, [](char32_t v, const R& r) { return v < r.first; });
  if (it == ranges.begin()) return nullptr;
  --it;
  return c <= it->last ? &*it : nullptr;
}

constexpr std::string_view REGION_SUFFIX[] = {"SC", "TC", "HK", "JP", "KR"};

std::uint8_t region_for(std::string_view script, std::uint8_t han) {
  if (script == "Kana") return 3;
  if (script == "Hang") return 4;
  if (script == "Bopo") return 1;
  return han;
}

// A font file's first bytes: a collection with its face count, or a single font.
struct Header {
  bool collection = false;
  std::uint32_t faces = 0;
};

std::optional<Header> read_header(std::span<const std::uint8_t> b) {
  if (b.size() < 12) return std::nullopt;
  auto is = [&](const char* four) { return std::memcmp(b.data(), four, 4) == 0; };
  if (is("ttcf")) {
    const std::uint32_t count = (std::uint32_t{b[8]} << 24) | (std::uint32_t{b[9]} << 16) | (std::uint32_t{b[10]} << 8) | b[11];
    if (count == 0 || 12 + std::uint64_t{4} * count > b.size()) return std::nullopt;
    return Header{true, count};
  }
  static constexpr std::uint8_t TRUE_TYPE[] = {0x00, 0x01, 0x00, 0x00};
  if (std::memcmp(b.data(), TRUE_TYPE, 4) == 0 || is("true") || is("OTTO")) return Header{false, 1};
  return std::nullopt;
}

// The whole regular file when it is non-empty and within the size limit. Opened without waiting, so
// that a pipe or device named as a font never blocks the UI thread.
std::optional<std::vector<std::uint8_t>> read_font_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct ::stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<std::uint64_t>(st.st_size) > MAX_FILE_SIZE)
    return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;  // an error, or the file shrank under us
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

// The first face of a collection that maps the character and whose family name ends with the
// region's suffix.
std::optional<std::uint32_t> regional_face(std::span<const std::uint8_t> bytes, std::uint32_t count, char32_t c,
                                           std::string_view suffix) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto face = reader::Face::open(bytes, i);
    if (!face || !face->has_char_map() || !face->covers(c)) continue;
    const auto name = face->family_name();
    if (name && name->size() >= 2 && name->ends_with(suffix)) return i;
  }
  return std::nullopt;
}

// Faces of a collection past this many are neither measured nor opened.
constexpr std::uint32_t MAX_FACES = 64;

// Whether FreeType may be asked to open any face of the file: a face whose open alone would cost it
// seconds is measured from its own tables and never opened.
bool opens_any(std::span<const std::uint8_t> bytes, const Header& header) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::uint32_t faces = std::min(header.faces, MAX_FACES);
  for (std::uint32_t i = 0; i < faces; ++i) {
    if (tovrin_glyph_work::cost::opens_within(view, i)) return true;
  }
  return false;
}

// The scripts the base faces draw, and symbols, emoji and maths, which are never searched.
bool base_script(std::string_view script) {
  for (const std::string_view base : {"Latn", "Cyrl", "Grek", "Zsye", "Zsym", "Zmth"}) {
    if (script == base) return true;
  }
  return false;
}

// A script the table does not list, as Unicode's data classes the character; none for characters
// common to scripts, and for those of none.
std::optional<std::string_view> unlisted_script(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode code = uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status) || code == USCRIPT_COMMON || code == USCRIPT_INHERITED || code == USCRIPT_UNKNOWN)
    return std::nullopt;
  const char* name = uscript_getShortName(code);
  // A script's short name is its four-letter ISO 15924 code.
  constexpr std::size_t SCRIPT_CODE_LENGTH = 4;
  if (name == nullptr || std::strlen(name) != SCRIPT_CODE_LENGTH) return std::nullopt;
  return std::string_view(name, SCRIPT_CODE_LENGTH);
}

bool usable_face(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  if (!reader::tables_within(bytes, index)) return false;
  const auto face = reader::Face::open(bytes, index);
  if (!face) return false;
  auto at_least = [&](const char (&t)[5], std::size_t n) {
    const auto size = face->table_size(reader::tag(t));
    return size && *size >= n;
  };
  return at_least("head", 54) && at_least("hhea", 36) && at_least("maxp", 6) && at_least("cmap", 4);
}

// Whether a text of this length holds only ASCII, looked at a block at a time.
bool all_ascii(std::string_view text) {
  const std::size_t block = text.size() >= 64 ? 64 : 8;
  std::size_t i = 0;
  for (; i + block <= text.size(); i += block) {
    unsigned char any = 0;
    for (std::size_t k = 0; k < block; ++k) any |= static_cast<unsigned char>(text[i + k]);
    if ((any & 0x80U) != 0) return false;
  }
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0x80U) != 0) return false;
  }
  return true;
}

// The next character of UTF-8 text; malformed bytes read as U+FFFD one at a time.
char32_t next_char(std::string_view s, std::size_t& i) {
  const tovrin_utf8::Decoded d = tovrin_utf8::decode(s, i);
  i += d.ok ? d.length : 1;
  return d.value;
}

// `face_script` of recent characters, so that a frame of text repeating its characters classes
// each once; the answer depends on the character alone.
std::optional<std::string_view> remembered_face_script(char32_t c) {
  struct Slot {
    char32_t c = 0xFFFFFFFF;
    std::optional<std::string_view> script{};
  };
  thread_local std::array<Slot, 256> slots{};
  Slot& slot = slots[c & 0xFFU];
  if (slot.c != c) slot = {c, face_script(c)};
  return slot.script;
}

// False once the characters are all collected.
bool collect_text(std::string_view text, std::vector<char32_t>& out, const OnDemandFonts& record) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_char(text, i);
    // ASCII is Latin or common, never searched.
    if (c < 0x80 || std::find(out.begin(), out.end(), c) != out.end()) continue;
    const auto script = remembered_face_script(c);
    if (!script || record.reads_of(*script) > 5) continue;
    if (out.size() >= MAX_MISSING_CHARS) return false;
    out.push_back(c);
  }
  return true;
}

// The text of the galley's sections drawn in a searched family; the whole text without a job.
void collect_galley(const gui::Galley& galley, std::vector<char32_t>& out, const OnDemandFonts& record,
                    absl::FunctionRef<bool(const gui::FontFamily&)> searched) {
  if (all_ascii(galley.text)) return;
  if (!galley.job || galley.job->sections.empty()) {
    (void)collect_text(galley.text, out, record);
    return;
  }
  const std::string_view text = galley.job->text;
  for (const auto& section : galley.job->sections) {
    const std::size_t begin = std::min(section.byte_begin, text.size());
    const std::size_t end = std::clamp(section.byte_end, begin, text.size());
    const std::string_view part = text.substr(begin, end - begin);
    if (all_ascii(part) || !searched(section.format.font_id.family)) continue;
    if (!collect_text(part, out, record)) return;
  }
}

}  // namespace

std::optional<std::string_view> script_of(char32_t c) {
  const ScriptRange* r = range_of(SCRIPT_RANGES, c);
  if (r == nullptr) return std::nullopt;
  if (r->script == "Zsym" && range_of(EMOJI_SYMBOLS, c) != nullptr) return "Zsye";
  if (r->script == "Zsye" && range_of(TEXT_SYMBOLS, c) != nullptr) return "Zsym";
  return r->script;
}

std::optional<std::string_view> face_script(char32_t c) {
  auto s = script_of(c);
  if (!s) s = unlisted_script(c);
  if (!s || base_script(*s)) return std::nullopt;
  if (*s == "Hira") return "Kana";
  return s;
}

void missing_char::collect(const gui::Shape& shape, std::vector<char32_t>& characters, const OnDemandFonts& record) {
  collect(shape, characters, record, [](const gui::FontFamily&) { return true; });
}

void missing_char::collect(const gui::Shape& shape, std::vector<char32_t>& characters, const OnDemandFonts& record,
                           absl::FunctionRef<bool(const gui::FontFamily&)> searched) {
  if (const auto* list = std::get_if<gui::shape::List>(&shape.v)) {
    for (const auto& member : list->shapes) collect(member, characters, record, searched);
  } else if (const auto* text = std::get_if<gui::shape::Text>(&shape.v)) {
    if (text->galley) collect_galley(*text->galley, characters, record, searched);
  }
}

std::uint64_t OnDemandFonts::reads_of(std::string_view script) const {
  for (const auto& [s, n] : reads) {
    if (s == script) return n;
  }
  return 0;
}

void OnDemandFonts::set_reads(std::string_view script, std::uint64_t count) {
  for (auto& [s, n] : reads) {
    if (s == script) {
      n = count;
      return;
    }
  }
  reads.emplace_back(std::string(script), count);
}

void OnDemandFonts::install(OnDemandFonts record, const gui::Context& ctx) {
  record.fresh = true;
  std::optional<OnDemandFonts> dropped;
  runtime::toolkit::memory::Service<Loader>::run(ctx, [&](Loader& l) noexcept {
    dropped = std::exchange(l.record, std::move(record));
  });
  runtime::toolkit::fonts::ensure_plugin(ctx);
}

std::optional<std::pair<std::string, gui::FontData>> OnDemandFonts::next_face(const gui::Context& ctx, char32_t c,
                                                                              std::string_view script) {
  return next_face(gui::WeakContext(ctx), c, script);
}

std::optional<std::pair<std::string, gui::FontData>> OnDemandFonts::next_face(const gui::WeakContext& ctx, char32_t c,
                                                                              std::string_view script) {
  bool pending = false;
  if (stack::chain::is_cjk(script) && source->preparing()) {
    pending = true;
    if (!waiting) {
      waiting = true;
      source->when_ready([weak = ctx] {
        if (auto live = weak.lock()) runtime::toolkit::fonts::wake(*live);
      });
    }
  } else {
    waiting = false;
  }
  const std::uint64_t before = reads_of(script);
  const std::uint8_t region = region_for(script, han);

  for (const std::string& path : source->files_for(script, c, han)) {
    if (reads_of(script) > 5) break;
    if (std::any_of(registered.begin(), registered.end(), [&](const Registered& r) { return r.path == path; })) continue;
    if (std::find(refused.begin(), refused.end(), path) != refused.end()) continue;
    auto bytes = read_font_file(path);
    if (!bytes) continue;
    const auto header = read_header(*bytes);
    // A file FreeType would spend seconds on takes none of the script's reads: it costs the search
    // its read and measure alone, once.
    if (header && !opens_any(*bytes, *header)) {
      ON_DEMAND_LOG.info("UI font fallback: skipped {} unopened for {}: opening its faces would cost past the budget",
                         path, script);
      refused.push_back(path);
      continue;
    }
    set_reads(script, reads_of(script) + 1);
    if (!header) continue;
    auto index = source->face_covering(*bytes, c);
    if (!index) continue;
    if (stack::chain::is_cjk(script) && region < std::size(REGION_SUFFIX) && header->collection) {
      if (auto better = regional_face(*bytes, header->faces, c, REGION_SUFFIX[region])) index = better;
    }
    if (!usable_face(*bytes, *index)) continue;

    std::string name = fmt::format("on-demand-{}", registered.size());
    ON_DEMAND_LOG.info("UI font fallback: registered {} (face {}) for {} as {}", path, *index, script, name);
    registered.push_back({name, path, *index});
    gui::FontData data = gui::FontData::from_owned(std::move(*bytes));
    data.index = *index;
    // A face of the machine found for a character: nothing vouches for it, so its glyphs are
    // measured by the fonts' checks, off the window's thread, before they are drawn.
    data.untrusted = true;
    return std::pair{std::move(name), std::move(data)};
  }

  if (pending) {
    // Reads made while the source was still preparing do not count.
    set_reads(script, before);
  } else {
    ON_DEMAND_LOG.info("UI font fallback: no installed font covers {}", script);
    set_reads(script, 6);
  }
  return std::nullopt;
}

}  // namespace tovrin_ui_contract::fonts::on_demand
