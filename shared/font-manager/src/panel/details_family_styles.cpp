/*
 * Turns a family's faces and index files into the ordered lines of the style list, and finds which
 * variable files get sliders. Installed faces come first, then each index file not yet installed,
 * shown by its previewed faces, by a detail subset or by its label alone. The positions that
 * lines() reports have to be passed on to file_axes(), which looks at no other files. Labels are
 * told apart last, once the whole list is known. A file's SHA-256 text ties its adjustable line to
 * its slider values.
 */
#include "panel/details_family_styles.hpp"

#include <absl/container/inlined_vector.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <tovrin_i18n/utf8.hpp>

#include "axes_sliders.hpp"

namespace tovrin_font_manager::panel::details {

namespace details_family_styles {
namespace {

using tovrin_font_catalog::scan::FaceInfo;
using tovrin_font_catalog::scan::Source;
using tovrin_font_store::index::FontFile;

// No translations: the words' own English. Kept on the thread, since a set of words allocates.
std::string text_of(const word_kinds::Label& label) {
  thread_local const tovrin_i18n::words::Words NONE;
  return label.text(NONE);
}

std::string path_text(const std::filesystem::path& path) { return tovrin_i18n::utf8::lossy(path.native()); }

std::optional<float> progress_of(const jobs::Running& job) {
  // A total of zero means the fraction cannot be told, and leaving here also avoids dividing by
  // it.
  if (job.total == 0) return std::nullopt;
  // Divided as doubles, so whole counts are not truncated: 30 of 120 gives 0.25. The clamp holds a
  // count past the total at 1.
  return std::clamp(static_cast<float>(static_cast<double>(job.done) / static_cast<double>(job.total)), 0.0F, 1.0F);
}

rows::Action with_face(FaceInfo face) { return {rows::Action::Remove{std::move(face)}}; }

// An instance's coordinates in the byte order of their tags, invalid tags dropped.
axes::AxisValues instance_values(const tovrin_font_store::index::Instance& instance) {
  axes::AxisValues out;
  for (const auto& [tag, value] : instance.coordinates) {
    // The copy below reads exactly four bytes, so it relies on a bad tag being skipped here.
    if (!valid_tag(tag)) continue;
    std::array<char, 4> t{};
    std::copy_n(tag.begin(), 4, t.begin());
    out.emplace_back(t, value);
  }
  return out;
}

specimen::HeldFace held_subset(const subsets::service::SubsetFont& font) {
  return {specimen::HeldFace::Subset{font.path, font.bytes}};
}

}  // namespace
}  // namespace details_family_styles

rows::StyleLine FamilyStyles::line(const app::FontsPanel& panel, const app::FontsPanelWords& words, bool preview,
                                   const tovrin_font_catalog::scan::FaceInfo& face, rows::Action action) {
  rows::StyleLine out;
  out.label = face.style.empty() ? details_family_styles::text_of(words.regular) : face.style;
  // The line gets its own copy of the face, so it does not depend on the list the face came from.
  // One flag picks both catalog and owner, and the two have to agree.
  out.face = specimen::HeldFace{specimen::HeldFace::Shown{
      std::make_unique<const tovrin_font_catalog::scan::FaceInfo>(face), preview ? panel.preview_catalog() : panel.catalog(),
      preview ? faces::Owner::Preview : faces::Owner::Installed}};
  out.action = std::move(action);
  if (face.path) out.file = details_family_styles::path_text(face.path->filename());
  out.instance = face.variable;
  return out;
}

// Gets a key for this file drawn with the sample, then the font under that key. Previews being
// off, a missing key and a missing font all come back as none, so callers must have something to
// show without it.
std::optional<subsets::service::SubsetFont> FamilyStyles::subset(const tovrin_font_store::index::FontFile& file) const {
  if (!panel.subsets().enabled()) return std::nullopt;
  const auto key = panel.subsets().detail_drawn(index, family, file, sample);
  if (!key) return std::nullopt;
  return panel.subsets().subset_font(*key);
}

std::vector<rows::StyleLine> FamilyStyles::lines(std::vector<std::size_t>& detail_files) const {
  using details_family_styles::path_text;
  std::vector<rows::StyleLine> out;
  for (const auto& face : installed) {
    rows::Action action;
    const bool removing = job && job->kind == jobs::Kind::Remove && job->detail && face.path &&
                          *job->detail == path_text(*face.path);
    // The running removal is tested first, so that the bar takes the place of the remove button.
    // Any other face that is not from the store gets no control at all.
    if (removing) action = {rows::Action::Working{}};
    else if (face.source == tovrin_font_catalog::scan::Source::Store) action = details_family_styles::with_face(face);
    out.push_back(line(panel, panel_words, false, face, std::move(action)));
  }
  // This return skips the end of the method, so the labels have to be told apart here as well.
  if (system_only) {
    rows::tell_apart(out, details_family_styles::text_of(words.variable_style));
    return out;
  }

  for (std::size_t position = 0; position < family.files.size(); ++position) {
    const auto& file = family.files[position];
    const std::string_view name = file_name(file.path);
    // Compared by file name alone, so folders play no part: an installed a/Demo.ttf leaves out the
    // index's b/Demo.ttf.
    const bool installed_file = std::ranges::any_of(store_faces, [&](const auto& face) {
      return face.path && path_text(face.path->filename()) == name;
    });
    if (installed_file) continue;
    rows::Action action{rows::Action::Install{file.path}};
    // Only the file the job names swaps its button for a bar; the family's other files keep
    // theirs.
    if (job && job->kind == jobs::Kind::Install && job->detail == file.path) {
      action = {rows::Action::Working{details_family_styles::progress_of(*job)}};
    }

    std::vector<const tovrin_font_catalog::scan::FaceInfo*> mine;
    if (previewed) {
      for (const auto& face : *previewed) {
        // Compared by address, so owning_file has to be given this same list.
        if (owning_file(family.files, face) == &file) mine.push_back(&face);
      }
    }
    // Previewed faces win over the subset and the plain line. Faces of one file share its action,
    // so the button on each of them installs the same file.
    if (!mine.empty()) {
      for (const auto* face : mine) out.push_back(line(panel, panel_words, true, *face, action));
      continue;
    }
    if (panel.subsets().enabled() && family.mirrored) {
      // Noted even when no subset is there, because file_axes can fall back to the axes in the
      // index.
      detail_files.push_back(position);
      const auto font = subset(file);
      auto face = [&]() -> std::optional<specimen::HeldFace> {
        if (!font) return std::nullopt;
        return details_family_styles::held_subset(*font);
      };
      const std::string name_text(name);
      if (file.axes.empty()) {
        out.push_back({file_label(file), {}, face(), action, false, name_text});
        continue;
      }
      // The adjustable line below has no button, so a file without named instances needs this line
      // to be installable.
      if (file.instances.empty()) {
        out.push_back({details_family_styles::text_of(words.default_style), {}, face(), action, false, name_text, true});
      }
      for (const auto& instance : file.instances) {
        out.push_back(
            {instance.name, details_family_styles::instance_values(instance), face(), action, false, name_text, true});
      }
      // The empty action leaves this line without a control. It is not marked as an instance, so
      // if its label is shared it is told apart by its file's name.
      out.push_back({file_label(file), {}, face(), {}, true, name_text, false, file.sha256});
      continue;
    }
    out.push_back({file_label(file), {}, std::nullopt, action, false, std::string(name)});
  }
  rows::tell_apart(out, details_family_styles::text_of(words.variable_style));
  return out;
}

const axes::AxisValues& rows::shown_values(const StyleLine& line,
                                          const std::unordered_map<std::string, axes::AxisValues>& stored) {
  // Static because a reference to it is returned and has to stay good after the call.
  static const axes::AxisValues NONE;
  if (!line.adjustable) return line.axis_values;
  const auto it = stored.find(line.axes_file);
  return it != stored.end() ? it->second : NONE;
}

// A static Bold from A.ttf beside one variable Bold become "Bold · A.ttf" and "Bold · Variable".
// If a second variable Bold joins from C.ttf, it reads "Bold · Variable · C.ttf", and the first
// variable one gains its own file name too.
void rows::tell_apart(std::vector<StyleLine>& lines, std::string_view variable) {
  const auto shared = [&](std::size_t i, auto&& same) {
    for (std::size_t j = 0; j < lines.size(); ++j)
      if (j != i && lines[j].label == lines[i].label && same(lines[j])) return true;
    return false;
  };
  // Only lines that share a label get a note, so a sheet of distinct styles makes nothing. The
  // notes are decided on the labels as they came, then appended in place.
  enum class Note : std::uint8_t { None, File, Variable, VariableAndFile };
  // Appending during the first loop would break later comparisons: once the first of two Bold
  // lines had its note, the second would no longer find its twin.
  absl::InlinedVector<Note, 64> notes(lines.size(), Note::None);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const StyleLine& l = lines[i];
    if (!shared(i, [](const StyleLine&) { return true; })) continue;
    // "Variable" tells an instance apart only from static lines; among instances the file does.
    const bool another_instance = shared(i, [](const StyleLine& o) { return o.instance; });
    // A static line without a file name stays as it is. An instance without one falls through to
    // the plain "Variable" note even when another instance shares its label.
    if (!l.instance) notes[i] = l.file.empty() ? Note::None : Note::File;
    else if (another_instance && !l.file.empty()) notes[i] = Note::VariableAndFile;
    else notes[i] = variable.empty() ? Note::None : Note::Variable;
  }
  constexpr std::string_view DOT = " \u00B7 ";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& label = lines[i].label;
    switch (notes[i]) {
      case Note::None: break;
      case Note::File: label.append(DOT).append(lines[i].file); break;
      case Note::Variable: label.append(DOT).append(variable); break;
      case Note::VariableAndFile: label.append(DOT).append(variable).append(DOT).append(lines[i].file); break;
    }
  }
}

std::vector<FileAxes> FamilyStyles::file_axes(const std::vector<std::size_t>& detail_files) const {
  std::vector<FileAxes> out;
  for (const std::size_t position : detail_files) {
    // A position past the family's files is skipped, so it is never used to read the list.
    if (position >= family.files.size()) continue;
    const auto& file = family.files[position];
    if (file.axes.empty()) continue;
    std::vector<axes::FontAxis> found;
    if (const auto font = subset(file); font && font->bytes) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(font->bytes->data());
      found = axes::read_axes(std::span(data, font->bytes->size()), 0);
    }
    // Covers a missing subset as well as one whose bytes yield no axes.
    if (found.empty()) found = index_axes(file);
    // One visible axis with finite bounds and room to move is enough; one running from 400 to 400
    // does not count.
    const bool shown = std::ranges::any_of(found, [](const axes::FontAxis& a) {
      return !a.hidden && std::isfinite(a.min) && std::isfinite(a.max) && a.min < a.max;
    });
    // The test decides only whether the file is listed: the full set of axes goes along, hidden
    // ones included.
    if (shown) out.push_back({file.sha256, file_label(file), std::move(found)});
  }
  return out;
}

}  // namespace tovrin_font_manager::panel::details
