#include "palevo_launcher_core/args.hpp"

#include <optional>

#include "unicode.hpp"

namespace palevo_launcher_core::args {

std::expected<std::vector<std::string>, UnclosedQuote> split(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool started = false;
  std::optional<char> quote;
  for (std::size_t i = 0; i < text.size();) {
    const auto d = detail::decode_utf8(text, i);
    // A malformed byte is carried over as it is.
    const std::size_t len = d ? d->length : 1;
    const std::string_view piece = text.substr(i, len);
    i += len;
    if (quote) {
      if (piece.size() == 1 && piece[0] == *quote) {
        quote.reset();
      } else {
        current += piece;
      }
      continue;
    }
    if (d && detail::is_white_space(d->value)) {
      if (started) {
        out.push_back(std::move(current));
        current.clear();
        started = false;
      }
    } else if (piece == "'" || piece == "\"") {
      quote = piece[0];
      started = true;
    } else {
      current += piece;
      started = true;
    }
  }
  if (quote) return std::unexpected(UnclosedQuote{});
  if (started) out.push_back(std::move(current));
  return out;
}

}  // namespace palevo_launcher_core::args
