/*
 * Turns index file records into what the sheet shows: a label, a list of slider axes, and the file
 * that a face on the system came from. Index values are not taken on trust: bounds are rounded and
 * capped, and axes with bad tags or empty ranges are left out. Matching a face tries the most
 * exact evidence first and falls back to weight and slant.
 */
#include "panel/details_styles.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include <tovrin_utf8/decode.hpp>

namespace tovrin_font_manager::panel::details {

namespace details_styles {
namespace {

using tovrin_font_store::index::FontFile;

std::uint64_t rounded_bound(float v) {
  const double r = std::round(static_cast<double>(v));
  // Written as a negation so that NaN gives 0 along with negative values. Both this and the cap
  // come before the cast, which is undefined for values out of range.
  if (!(r > 0.0)) return 0;
  if (r >= 4294967295.0) return 4294967295U;
  return static_cast<std::uint64_t>(r);
}

// Each name covers the hundred around its nominal weight: 449 is Regular and 450 is Medium.
// Anything from 850 up is Black.
std::string_view weight_name(float weight) {
  if (weight < 150) return "Thin";
  if (weight < 250) return "ExtraLight";
  if (weight < 350) return "Light";
  if (weight < 450) return "Regular";
  if (weight < 550) return "Medium";
  if (weight < 650) return "SemiBold";
  if (weight < 750) return "Bold";
  if (weight < 850) return "ExtraBold";
  return "Black";
}

// The last path component as text, ill-formed bytes replaced.
std::string face_file_name(const tovrin_font_catalog::scan::FaceInfo& face) {
  if (!face.path) return {};
  const std::string raw = face.path->filename().native();
  std::string out;
  for (std::size_t at = 0; at < raw.size();) {
    // An ill-formed stretch of d.length bytes becomes a single replacement mark.
    const auto d = tovrin_utf8::decode(raw, at);
    if (d.ok) out.append(raw, at, d.length);
    else out.append("\uFFFD");
    at += d.length;
  }
  return out;
}

std::uint16_t face_weight(float weight) {
  const double r = std::round(static_cast<double>(weight));
  // NaN and negative weights give 0, and the cap below keeps the cast within 16 bits.
  if (!(r > 0.0)) return 0;
  return static_cast<std::uint16_t>(std::min(r, 65535.0));
}

}  // namespace
}  // namespace details_styles

// A wght axis from 100 to 900 gives "Variable 100–900", and a fixed weight of 700 gives "Bold".
std::string file_label(const tovrin_font_store::index::FontFile& file) {
  std::string label;
  const auto wght = std::ranges::find(file.axes, std::string_view("wght"), &tovrin_font_store::index::Axis::tag);
  if (wght != file.axes.end()) {
    label = fmt::format("Variable {}\u2013{}", details_styles::rounded_bound(wght->min),
                        details_styles::rounded_bound(wght->max));
  } else {
    label = details_styles::weight_name(file.weight);
  }
  if (file.is_italic()) {
    // A fixed regular italic is just "Italic", not "Regular Italic"; a file with any axis keeps
    // the longer form.
    if (file.axes.empty() && file.weight >= 350 && file.weight < 450) return "Italic";
    label += " Italic";
  }
  return label;
}

bool valid_tag(std::string_view tag) {
  if (tag.size() != 4 || tag[0] == ' ') return false;
  bool padding = false;
  for (const char c : tag) {
    if (c < 0x20 || c > 0x7E) return false;
    // Once a space is seen only spaces may follow: "abc " passes, "a bc" fails at the b.
    if (c == ' ') padding = true;
    else if (padding) return false;
  }
  return true;
}

std::vector<axes::FontAxis> index_axes(const tovrin_font_store::index::FontFile& file) {
  std::vector<axes::FontAxis> out;
  for (const auto& a : file.axes) {
    // Drops fixed axes (min equal to max), reversed ones and NaN bounds, which also keeps the
    // clamp below valid. The tag check guarantees the four bytes copied next.
    if (!(a.min < a.max) || !valid_tag(a.tag)) continue;
    axes::FontAxis axis;
    std::copy_n(a.tag.begin(), 4, axis.tag.begin());
    axis.min = a.min;
    axis.max = a.max;
    // Other tags start from 0 and are clamped into range, so an axis from 8 to 144 defaults to 8.
    float own = 0.0F;
    if (a.tag == "ital") own = file.is_italic() ? 1.0F : 0.0F;
    else if (a.tag == "wght") own = static_cast<float>(file.weight);
    else if (a.tag == "wdth") own = file.width;
    axis.default_value = std::clamp(own, a.min, a.max);
    out.push_back(std::move(axis));
  }
  return out;
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The result points into files, so it is good only while that vector stays unchanged.
const tovrin_font_store::index::FontFile* owning_file(const std::vector<tovrin_font_store::index::FontFile>& files,
                                                      const tovrin_font_catalog::scan::FaceInfo& face) {
  const std::string name = details_styles::face_file_name(face);
  // Without a path the name is empty and could match an index path ending in a slash, so the test
  // is skipped.
  if (face.path) {
    for (const auto& f : files) {
      if (file_name(f.path) == name) return &f;
    }
  }
  if (face.postscript_name) {
    for (const auto& f : files) {
      if (std::ranges::find(f.postscript, *face.postscript_name) != f.postscript.end()) return &f;
    }
  }
  // The loosest test comes last; where several files offer this weight and slant, the first in
  // index order wins.
  const std::uint16_t weight = details_styles::face_weight(face.weight);
  for (const auto& f : files) {
    if (f.has_weight(weight, face.italic)) return &f;
  }
  return nullptr;
}

}  // namespace tovrin_font_manager::panel::details
