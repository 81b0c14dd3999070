#include <tovrin_log/log.hpp>

#include "palevo_launcher_ui/i18n/catalog.hpp"

namespace palevo_launcher_ui::i18n::catalog {

// Kept apart from the reader so that the reader builds without the logging stack.
Catalog Catalog::parse(std::string_view text) {
  static const tovrin_log::Logger LOG{"palevo_launcher_ui::i18n::catalog"};
  return parse(text, [](const std::string& warning) { LOG.warn("{}", warning); });
}

}  // namespace palevo_launcher_ui::i18n::catalog
