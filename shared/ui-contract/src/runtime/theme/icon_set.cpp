/*
 * Looks up bundled icons by name, picks their SVG text for a chosen pack and renders SVG text to
 * pixels. An icon is an index into parallel tables: find() turns a name into that index, and
 * svg(), stroke_width() and mirrorable() read the tables with it. Icons of apps live apart in APPS
 * and are read under its shared lock. draw() parses the text a second time when the stroke width
 * has to be rewritten.
 */
#include "tovrin_ui_contract/runtime/theme/icon_set.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>
#include <tovrin_svg/draw.hpp>
#include <tovrin_utf8/decode.hpp>

#include "runtime/theme/svg_tree.hpp"

namespace tovrin_ui_contract::runtime::theme::svg_set {

// The tables generated from data/icons at configure time.
namespace embedded {
// find() runs a binary search over this, so it must be sorted ascending; the tables below share
// its index order.
extern const std::array<std::string_view, COUNT> NAMES;
extern const std::array<std::uint8_t, COUNT> MIRRORABLE;
extern const std::array<std::uint8_t, COUNT> PHOSPHOR_STROKED;
extern const std::array<std::string_view, COUNT> LUCIDE;
extern const std::array<std::string_view, COUNT> PHOSPHOR;
extern const std::array<std::string_view, COUNT> CARBON;
extern const std::array<std::string_view, COUNT> TABLER;
}  // namespace embedded

namespace {

constexpr float STROKED_PACK_WIDTH = 2.0F;      // Lucide and Tabler, on a 24-unit box
constexpr float PHOSPHOR_STROKE_WIDTH = 16.0F;  // on a 256-unit box
constexpr std::uint64_t ICON_RENDER_LIMIT = 67'108'864;

const std::array<std::string_view, COUNT>& slots_of(IconSet set) {
  switch (set.pack) {
    case IconSet::PHOSPHOR:
      return embedded::PHOSPHOR;
    case IconSet::CARBON:
      return embedded::CARBON;
    case IconSet::TABLER:
      return embedded::TABLER;
    // A pack value without its own case reads the Lucide table, just as to_string and pack_name
    // name it Lucide.
    default:
      return embedded::LUCIDE;
  }
}

std::optional<float> phosphor_stroke(std::size_t icon) {
  return embedded::PHOSPHOR_STROKED[icon] != 0 ? std::optional{PHOSPHOR_STROKE_WIDTH} : std::nullopt;
}

}  // namespace

std::optional<IconSet> IconSet::of_pack(std::string_view pack) {
  static constexpr std::array<std::pair<std::string_view, Pack>, 4> PACKS{{
      {"tovrin.lucide", LUCIDE},
      {"tovrin.phosphor", PHOSPHOR},
      {"tovrin.carbon", CARBON},
      {"tovrin.tabler", TABLER},
  }};
  for (const auto& [id, named] : PACKS) {
    if (id == pack) return IconSet{named};
  }
  return std::nullopt;
}

std::string_view to_string(IconSet set) {
  switch (set.pack) {
    case IconSet::PHOSPHOR:
      return "Phosphor";
    case IconSet::CARBON:
      return "Carbon";
    case IconSet::TABLER:
      return "Tabler";
    default:
      return "Lucide";
  }
}

std::string_view pack_name(IconSet set) {
  switch (set.pack) {
    case IconSet::PHOSPHOR:
      return "phosphor";
    case IconSet::CARBON:
      return "carbon";
    case IconSet::TABLER:
      return "tabler";
    default:
      return "lucide";
  }
}

std::span<const std::string_view> names() { return embedded::NAMES; }

std::optional<std::size_t> find(std::string_view name) {
  const auto it = std::lower_bound(embedded::NAMES.begin(), embedded::NAMES.end(), name);
  if (it == embedded::NAMES.end() || *it != name) return std::nullopt;
  return static_cast<std::size_t>(it - embedded::NAMES.begin());
}

bool mirrorable(std::size_t icon) { return icon < COUNT && embedded::MIRRORABLE[icon] != 0; }

std::string_view own_svg(std::size_t icon, IconSet set) {
  assert(icon < COUNT);
  return slots_of(set)[icon];
}

std::string_view svg(std::size_t icon, IconSet set) {
  const std::string_view own = own_svg(icon, set);
  // An empty slot means the pack lacks this icon, and the Phosphor drawing stands in. stroke_width
  // makes the same choice and has to stay in step, or the stroke would be scaled from the wrong
  // box: 2 on 24 units against 16 on 256.
  return own.empty() ? embedded::PHOSPHOR[icon] : own;
}

std::optional<float> stroke_width(std::size_t icon, IconSet set) {
  if (icon >= COUNT) std::abort();  // a program error: icons come from find()
  switch (set.pack) {
    case IconSet::PHOSPHOR:
      return phosphor_stroke(icon);
    case IconSet::CARBON:
      return own_svg(icon, set).empty() ? phosphor_stroke(icon) : std::nullopt;
    default:  // Lucide, Tabler
      return own_svg(icon, set).empty() ? phosphor_stroke(icon) : std::optional{STROKED_PACK_WIDTH};
  }
}

Apps APPS;

std::optional<App> Apps::find(std::string_view name) const {
  const std::shared_lock read(lock);
  // Binary search: the entries have to stay sorted by their first member.
  const auto it = std::lower_bound(names.begin(), names.end(), name,
                                   [](const auto& entry, std::string_view n) { return entry.first < n; });
  if (it == names.end() || it->first != name) return std::nullopt;
  return App{it->second.first, it->second.second};
}

AppIconData app_icon(std::uint32_t set, std::uint32_t icon) {
  // Held over both the bounds test and the read, so that a writer holding the lock exclusively
  // cannot change the sets in between.
  const std::shared_lock read(APPS.lock);
  if (set >= APPS.sets.size() || icon >= APPS.sets[set].icons.size()) std::abort();  // a program error
  const AppSet& s = APPS.sets[set];
  return {s.icons[icon], s.stroke_width};
}

std::optional<std::string> utf8_error(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto d = tovrin_utf8::decode(text, i);
    if (!d.ok) {
      // A lead byte whose part runs to the end is cut short; anything else is invalid.
      const auto lead = static_cast<unsigned char>(text[i]);
      // 0xC2 to 0xF4 are the lead bytes UTF-8 allows. If E2 82 ends a 5-byte text, i is 3 and a
      // length of 2 reaches the end, which makes it incomplete and not invalid.
      if (lead >= 0xC2 && lead <= 0xF4 && i + d.length == text.size())
        return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      return fmt::format("invalid utf-8 sequence of {} bytes from index {}", d.length, i);
    }
    i += d.length;
  }
  return std::nullopt;
}

// Copies the text through and replaces the number in each double-quoted stroke-width by that
// number times k. With k = 1.125, a width of 2 becomes 2.25; a value that is not wholly a number,
// such as 2px, is copied as it was.
std::string scale_stroke_widths(std::string_view text, double k) {
  static constexpr std::string_view KEY = "stroke-width=\"";
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t pos = 0;
  while (true) {
    const std::size_t at = text.find(KEY, pos);
    if (at == std::string_view::npos) break;
    const std::size_t start = at + KEY.size();
    const std::size_t end = text.find('"', start);
    if (end == std::string_view::npos) break;
    out.append(text.substr(pos, start - pos));
    std::string_view value = text.substr(start, end - start);
    // from_chars does not accept a leading plus sign.
    if (value.starts_with('+')) value.remove_prefix(1);
    float number = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec == std::errc{} && ptr == value.data() + value.size() && !value.empty()) {
      std::array<char, 64> buf{};
      const float scaled = static_cast<float>(static_cast<double>(number) * k);
      const auto printed = std::to_chars(buf.data(), buf.data() + buf.size(), scaled, std::chars_format::fixed);
      if (printed.ec == std::errc{}) {
        out.append(buf.data(), printed.ptr);
      } else {
        out.append(text.substr(start, end - start));
      }
    } else {
      out.append(text.substr(start, end - start));
    }
    // The closing quote is left for the next append, which starts at pos.
    pos = end;
  }
  out.append(text.substr(pos));
  return out;
}

std::expected<gui::ColorImage, std::string> draw(std::string_view text, std::optional<std::string_view> style_sheet,
                                                 std::optional<float> native_stroke, std::optional<float> wanted_stroke,
                                                 std::uint32_t size, bool mirror) {
  // The first parse supplies the width that k needs below.
  auto tree = svg_tree::parse_styled(text, style_sheet);
  if (!tree) return std::unexpected(std::move(tree.error()));
  const double w = tree->width;
  const double h = tree->height;
  if (native_stroke && wanted_stroke) {
    if (auto bad = utf8_error(text)) return std::unexpected(std::move(*bad));
    // k turns the wanted width from pixels into drawing units, relative to the native width. For
    // 1.5 px wanted on a 24-unit icon drawn at 16 px with native 2, k = 1.5 * 24 / 16 / 2 = 1.125,
    // so a stroke of 2 becomes 2.25 units, which is 1.5 px on screen.
    const double k = static_cast<double>(*wanted_stroke) * w / static_cast<double>(size) / static_cast<double>(*native_stroke);
    const std::string rewritten = scale_stroke_widths(text, k);
    tree = svg_tree::parse_styled(rewritten, style_sheet);
    if (!tree) return std::unexpected(std::move(tree.error()));
  }
  const double px = static_cast<double>(size);
  tovrin_svg::tree::Transform t;
  // Mirroring maps x = 0 to px and x = w to 0: the negative scale flips the drawing out to the
  // left and tx moves it back into view.
  t.sx = (mirror ? -px : px) / w;
  t.sy = px / h;
  t.tx = mirror ? px : 0.0;
  auto pixmap = tovrin_svg::tree::draw::render(*tree, t, size, size, 0, ICON_RENDER_LIMIT);
  if (!pixmap) return std::unexpected(std::move(pixmap.error()));
  gui::ColorImage image;
  image.size = {pixmap->width, pixmap->height};
  image.pixels.resize(static_cast<std::size_t>(pixmap->width) * pixmap->height);
  const std::uint8_t* p = pixmap->pixels.data();
  // Reads four bytes per pixel, so the pixmap has to hold width * height * 4 of them, in rows
  // without padding.
  for (auto& c : image.pixels) {
    c = gui::Color32{p[0], p[1], p[2], p[3]};
    p += 4;
  }
  return image;
}

}  // namespace tovrin_ui_contract::runtime::theme::svg_set
