/*
 * Inflates the font faces built into the program and assembles the toolkit's default font
 * definitions from them. deflated_default_definitions() hands the five constant faces to
 * definitions_of(), which unpacks each through Embedded::bytes() and then builds the family lists
 * from those that worked. An unpacked face stays in memory, so the definitions refer to its bytes
 * and later calls reuse them. A stream that does not unpack yields empty bytes; its face is logged
 * and left out, and the others still load.
 */
#include "tovrin_ui_contract/fonts/defaults.hpp"

#include <zlib.h>

#include <tovrin_log/log.hpp>

#include <array>
#include <memory>

namespace tovrin_ui_contract::fonts::defaults {

// The streams, in the generated source.
namespace deflated {
std::span<const std::uint8_t> inter_regular();
std::span<const std::uint8_t> inter_semibold();
std::span<const std::uint8_t> hack();
std::span<const std::uint8_t> ubuntu_light();
std::span<const std::uint8_t> toolkit_icons();
}  // namespace deflated

namespace {

const tovrin_log::Logger DEFAULTS_LOG{"tovrin_ui_contract::fonts::defaults"};

// 16 MiB, the most one face may unpack to; a longer stream gives no bytes at all, not a cut-off
// font.
constexpr std::size_t MAX_UNPACKED = std::size_t{16} << 20;
constexpr std::size_t READ_BUFFER = 32768;

}  // namespace

// Constant initialization makes the faces usable from other files' static initializers; nothing is
// inflated until bytes() is first called.
constinit const Embedded INTER_REGULAR{"Inter-Regular", 1.0F, &deflated::inter_regular};
constinit const Embedded INTER_SEMIBOLD{"Inter-SemiBold", 1.0F, &deflated::inter_semibold};
constinit const Embedded HACK{"Hack", 1.0F, &deflated::hack};
constinit const Embedded UBUNTU_LIGHT{"Ubuntu-Light", 1.0F, &deflated::ubuntu_light};
constinit const Embedded TOOLKIT_ICONS{"toolkit-icons", 0.9F, &deflated::toolkit_icons};

std::vector<std::uint8_t> inflate(std::span<const std::uint8_t> compressed) {
  z_stream z{};
  // Negative window bits mean raw deflate data with a 32 KB window: a stream with a zlib or gzip
  // header would be rejected as damaged.
  if (inflateInit2(&z, -15) != Z_OK) return {};
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, READ_BUFFER> buffer{};
  z.next_in = const_cast<std::uint8_t*>(compressed.data());
  z.avail_in = static_cast<uInt>(compressed.size());
  bool ended = false;
  // One byte past the limit is enough to know the stream is too long.
  while (out.size() <= MAX_UNPACKED) {
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    const int rc = ::inflate(&z, Z_NO_FLUSH);
    const std::size_t got = buffer.size() - z.avail_out;
    // The clip lets out grow to one byte past the limit and no further: after 512 full buffers it
    // holds exactly 16 MiB, so the next piece adds at most 1 byte, which ends the loop and fails
    // the size check below.
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(std::min(got, MAX_UNPACKED + 1 - out.size())));
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    // Input ran out before the stream's end, or the stream is damaged.
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  if (!ended || out.size() > MAX_UNPACKED) return {};
  return out;
}

std::span<const std::uint8_t> Embedded::bytes() const {
  // Callers that arrive during the first unpack wait for it. A failed unpack is stored as an empty
  // vector, so it is not tried again.
  std::call_once(once_, [this] {
    // Kept for the program's life: font data everywhere points into it.
    unpacked_ = new std::vector<std::uint8_t>(inflate(deflated()));
  });
  return *unpacked_;
}

gui::FontDefinitions definitions_of(const DefaultFaces& f) {
  gui::FontDefinitions defs;
  const std::array<const Embedded*, 5> all{&f.inter_regular, &f.inter_semibold, &f.hack, &f.ubuntu_light,
                                           &f.toolkit_icons};
  for (const Embedded* face : all) (void)face->bytes();
  for (const Embedded* face : all) {
    const auto bytes = face->bytes();
    if (bytes.empty()) {
      DEFAULTS_LOG.error("the default font \"{}\" did not unpack and is unavailable", face->key());
      continue;
    }
    gui::FontData data;
    data.bytes = gui::FontBytes::from_static(bytes);
    data.tweak.scale = face->scale();
    defs.font_data.insert_or_assign(std::string(face->key()), std::make_shared<const gui::FontData>(std::move(data)));
  }
  auto list = [&](std::initializer_list<const Embedded*> faces) {
    std::vector<std::string> names;
    for (const Embedded* face : faces) {
      // A family must not name a font that has no data: if Hack failed, monospace becomes
      // Ubuntu-Light, then toolkit-icons.
      if (defs.font_data.contains(std::string(face->key()))) names.emplace_back(face->key());
    }
    return names;
  };
  defs.families[gui::FontFamily::monospace()] = list({&f.hack, &f.ubuntu_light, &f.toolkit_icons});
  defs.families[gui::FontFamily::proportional()] = list({&f.inter_regular, &f.ubuntu_light, &f.toolkit_icons});
  defs.families[gui::FontFamily::named("semibold")] = list({&f.inter_semibold, &f.ubuntu_light, &f.toolkit_icons});
  return defs;
}

gui::FontDefinitions deflated_default_definitions() {
  return definitions_of({INTER_REGULAR, INTER_SEMIBOLD, HACK, UBUNTU_LIGHT, TOOLKIT_ICONS});
}

}  // namespace tovrin_ui_contract::fonts::defaults
