#pragma once
// Release notes as the code host publishes them, turned into a compact block: headings, changes
// with a short link to each, plain paragraphs, the changes past the sixth behind a section that
// opens, and the full changelog link last. Nothing but headings and change lines is interpreted.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gui {
class Ui;
}

namespace palevo_launcher_ui::theme {
struct Palette;
}

namespace palevo_launcher_ui::notes {

struct NoteLine {
  enum class Kind : std::uint8_t { Heading, Bullet, Paragraph, Blank };
  Kind kind = Kind::Blank;
  std::string text;
  std::optional<std::string> link;  // bullets only: an https address, checked again before it is shown
  bool operator==(const NoteLine&) const = default;
};

// Bullets shown in place when there are more than `MAX_IN_PLACE + 1`.
inline constexpr std::size_t MAX_IN_PLACE = 6;

struct Parsed {
  std::vector<NoteLine> lines;
  std::vector<std::string> changelog;  // the safe addresses of the "**Full Changelog**: " lines
  std::size_t bullets = 0;
  // Lines from here on go into the section that opens: the 7th bullet's place with 8 bullets or
  // more, else the end.
  std::size_t hidden_from = 0;
  std::size_t trimmed_size = 0;  // bytes of the trimmed notes; names the section's open state
  bool empty() const { return trimmed_size == 0; }
};

// The text without Unicode white space at either end.
std::string_view trim(std::string_view text);

Parsed parse(std::string_view notes);

// The parse of a release's notes, made once per (app, tag) and kept for the context's life; parsed
// again only when the text's size changed under the same tag.
std::shared_ptr<const Parsed> parsed_release(gui::Ui& ui, std::string_view app, std::string_view tag,
                                             std::string_view notes);

// The notes drawn with every text size times `scale`.
void show_scaled(gui::Ui& ui, std::string_view notes, float scale);
void show_parsed(gui::Ui& ui, const Parsed& parsed, float scale);
void show_lines(gui::Ui& ui, std::span<const NoteLine> lines, const theme::Palette& palette, float scale);
void draw(gui::Ui& ui, const NoteLine& line, const theme::Palette& palette, float scale);

}  // namespace palevo_launcher_ui::notes
