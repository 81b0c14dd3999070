/*
 * Decides whether a newly received signed document may replace the one already accepted, so that
 * an old copy with a good signature cannot bring back past content. generated_at reads a
 * document's own time, check_not_older compares two stamped documents, and format_instant writes
 * the times into its refusals.
 */
#include "palevo_launcher_core/freshness.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include "palevo_launcher_core/time.hpp"
#include "toml_text.hpp"

namespace palevo_launcher_core::freshness {

std::expected<void, Error> check_not_older(std::string_view what, const Stamped& kept, const Stamped& fresh) {
  // Without a time on the kept document there is nothing to compare, so any fresh one passes.
  if (!kept.generated_at) return {};
  if (!fresh.generated_at)
    return std::unexpected(Error(ErrorKind::Undated, fmt::format("the signed {} has no time of its own, but the one "
                                                                 "already accepted is of {}, so it was refused",
                                                                 what, format_instant(*kept.generated_at))));
  if (*fresh.generated_at < *kept.generated_at)
    return std::unexpected(Error(ErrorKind::Older, fmt::format("the signed {} of {} is older than the one of {} "
                                                               "already accepted, so it was refused",
                                                               what, format_instant(*fresh.generated_at),
                                                               format_instant(*kept.generated_at))));
  // Equal times pass only for identical text, so fetching the same document again succeeds.
  if (*fresh.generated_at == *kept.generated_at && fresh.document != kept.document)
    return std::unexpected(Error(ErrorKind::Differs, fmt::format("the signed {} of {} differs from the one of the same "
                                                                 "time already accepted, so it was refused",
                                                                 what, format_instant(*fresh.generated_at))));
  return {};
}

std::optional<std::int64_t> generated_at(std::string_view document) {
  auto top = detail::parse_toml(document);
  if (!top) return std::nullopt;
  const toml::node* node = top->get("generated_at");
  // Only a string counts. An unquoted TOML date-time gives none, as do unreadable TOML and a
  // missing key.
  const auto* text = node ? node->as_string() : nullptr;
  if (!text) return std::nullopt;
  return time::parse_rfc3339(text->get());
}

std::string format_instant(std::int64_t t) {
  const time::CivilDate date = time::civil_from_unix(t);
  const time::ClockTime clock = time::clock_from_unix(t);
  // Zero padding keeps the width fixed: 0 gives 1970-01-01T00:00:00Z.
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", date.year, date.month, date.day, unsigned{clock.hour},
                     unsigned{clock.minute}, unsigned{clock.second});
}

}  // namespace palevo_launcher_core::freshness
