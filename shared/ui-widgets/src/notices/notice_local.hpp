#pragma once
// What the notice's measure, plan and steps share: its part keys, child keys and the stamps of its
// actions and dismiss button.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <tovrin_behavior/part.hpp>

#include "tovrin_ui_widgets/buttons/button.hpp"
#include "tovrin_ui_widgets/buttons/icon_button.hpp"
#include "tovrin_ui_widgets/buttons/link.hpp"
#include "tovrin_ui_widgets/notices/notice.hpp"
#include "notices/words.hpp"
#include "tovrin_ui_contract/widget.hpp"

namespace tovrin_ui_widgets::notices::notice::local {

using namespace tovrin_ui_contract::widget;

namespace button = tovrin_ui_widgets::buttons::button;
namespace link = tovrin_ui_widgets::buttons::link;
namespace icon_button = tovrin_ui_widgets::buttons::icon_button;
using Holds = decltype(Texts::holds);
using tovrin_behavior::part::PartKey;
using tovrin_behavior::part::PartRef;

inline constexpr PartKey ACTION{"action"};
inline constexpr PartKey DISMISS{"dismiss"};
inline constexpr PartKey TITLE{"title"};
inline constexpr PartKey CONTENT{"content"};
inline constexpr PartKey TITLE_TEXT{"title_text"};
inline constexpr PartKey BYLINE{"byline"};
inline constexpr PartKey MESSAGE{"message"};
inline constexpr PartKey LINE{"line"};
inline constexpr PartKey MORE{"more"};

// Child measures under the notice's id: the dismiss button, and action i at ACTION_KEY + i.
inline constexpr std::uint64_t DISMISS_KEY = 0x6e6f746963652d64;  // "notice-d"
inline constexpr std::uint64_t ACTION_KEY = 0x6e6f746963652d61ULL << 8;

inline constexpr std::string_view BULLET = "\u2022";

// A label's text for the pass; a translation is kept alive in `holds`.
std::string_view label_view(const Env& env, const Label& l, Holds& holds);
std::shared_ptr<const words::NoticeWords> words_of(const Env& env);
IconSpec named(std::string_view name);
// Banners and empty views draw their actions as buttons, the other kinds as links.
bool buttons_kind(NoticeKind k);
button::Button action_button(std::size_t i, const Label& label);
link::Link action_link(const Label& label, TextRole role);
// `ink` colours the glyph; none leaves the button's own.
icon_button::IconButton dismiss_button(const words::NoticeWords& w,
                                       std::optional<gui::Color32> ink = std::nullopt);
float clamp0(float v);

}  // namespace tovrin_ui_widgets::notices::notice::local
