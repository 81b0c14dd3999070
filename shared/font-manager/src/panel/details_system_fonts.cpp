/*
 * Works out what a family's system fonts row says and which link it offers, from the panel's state
 * at the moment of the call. The store faces' paths are gathered first, because the availability
 * check takes them. One chain of cases then sets the status, and the link is settled last, when
 * support and running jobs are known.
 */
#include "panel/details_system_fonts.hpp"

#include <tovrin_i18n/message.hpp>
#include <tovrin_i18n/utf8.hpp>

#include "tovrin_font_manager/panel/app.hpp"

namespace tovrin_font_manager::panel::details {

namespace details_system_fonts {
namespace {

std::string path_text(const std::filesystem::path& path) { return tovrin_i18n::utf8::lossy(path.native()); }

word_kinds::Label filled(std::string_view text, std::initializer_list<tovrin_i18n::message::Value> values) {
  return word_kinds::Label::shared(tovrin_i18n::message::fill(text, values, true, false));
}

}  // namespace
}  // namespace details_system_fonts

std::optional<SystemFonts> SystemFonts::read(const app::FontsPanel& panel, const DetailsWords& words,
                                             std::string_view family,
                                             const std::vector<tovrin_font_catalog::scan::FaceInfo>& faces) {
  SystemFonts out;
  for (const auto& face : faces) {
    if (face.source == tovrin_font_catalog::scan::Source::Store && face.path) out.paths.push_back(*face.path);
  }
  if (out.paths.empty()) return std::nullopt;

  Link link = Link::Share;
  // The order decides which status wins: a reason for being unsupported comes before availability,
  // and a recorded copy problem is looked up only when the files are not available to all.
  if (const auto reason = panel.store()->available_to_all_unsupported()) {
    out.status = details_system_fonts::filled(words.only_tovrin_apps, {{"reason", *reason}});
  } else if (panel.store()->is_available_to_all(family, out.paths)) {
    out.status = words.available_to_all;
    out.tone = StatusTone::Good;
    link = Link::Withdraw;
  } else if (const auto it = panel.not_copied().find(tovrin_font_store::index::lowercase(family));
             it != panel.not_copied().end()) {
    out.tone = StatusTone::Warn;
    if (const auto* failed = std::get_if<app::NotCopied::Failed>(&it->second.why)) {
      out.status = details_system_fonts::filled(words.copy_failed, {{"error", failed->error}});
    } else {
      const auto& list = std::get<app::NotCopied::Conflicts>(it->second.why).list;
      // Only the first conflict is named. An empty list gives an empty file name and ends in the
      // copy_in_the_way text, so front() is never reached on it.
      const std::string file = list.empty() ? std::string() : details_system_fonts::path_text(list.front().path);
      if (!list.empty() && list.front().name) {
        out.status = details_system_fonts::filled(words.copy_name_taken, {{"file", file}, {"name", *list.front().name}});
      } else {
        out.status = details_system_fonts::filled(words.copy_in_the_way, {{"file", file}});
      }
    }
  } else {
    out.status = words.kept_in_tovrin_apps;
  }
  const bool busy = panel.jobs().of({}, family) != nullptr;
  // A running job for the family takes the link away but leaves the status standing.
  out.action = !panel.store()->available_to_all_supported() || busy ? Link::None : link;
  return out;
}

}  // namespace tovrin_font_manager::panel::details
