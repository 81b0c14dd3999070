#pragma once
// The notice: a message with a tone — an icon by the tone, a title, a byline (empty views only), up
// to eight detail lines and a count of the rest, actions drawn as buttons or links, hosted content
// pieces and a dismiss button — in five kinds: inline, banner, toast, inverse toast and the
// centred empty view. A fresh value every pass; its output says which action or the dismiss button
// was activated.

#include <gui/ui.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>

#include <tovrin_behavior/sense.hpp>
#include <tovrin_keymap/command.hpp>
#include <tovrin_theme/variant.hpp>

#include <tovrin_ui_contract/widget.hpp>

namespace tovrin_ui_widgets::notices::notice {

using namespace tovrin_ui_contract::widget;

namespace contract = tovrin_ui_contract::contract;
namespace look = tovrin_ui_contract::style::look;
namespace text = tovrin_ui_contract::primitives::text;
using tovrin_keymap::command::CommandRef;
using tovrin_theme::variant::Tone;
using Live = tovrin_ui_contract::runtime::access::Live;

enum class NoticeKind : std::uint8_t { Inline = 0, Banner = 1, Toast = 2, InverseToast = 3, Empty = 4 };

// Which icon a notice shows: the tone's, none, or one of the caller's drawn unchanged.
struct NoticeIcon {
  struct ByTone {
    friend bool operator==(ByTone, ByTone) = default;
  };
  struct Hidden {
    friend bool operator==(Hidden, Hidden) = default;
  };
  struct Custom {
    IconSpec spec{};
    friend bool operator==(const Custom&, const Custom&) = default;
  };
  std::variant<ByTone, Hidden, Custom> kind{};

  static NoticeIcon by_tone() { return {}; }
  static NoticeIcon hidden() { return {Hidden{}}; }
  static NoticeIcon custom(IconSpec spec) { return {Custom{std::move(spec)}}; }
  friend bool operator==(const NoticeIcon&, const NoticeIcon&) = default;
};

struct NoticeAction {
  Label label{};                        // shown when there is no command
  std::optional<CommandRef> command{};  // shows the command's label as the board resolves it
  bool default_ = false;
};

// The texts of one pass; they borrow the notice's labels, the words and `holds`.
struct Texts {
  absl::InlinedVector<std::string_view, 8> lines{};
  std::optional<std::string_view> title{};
  std::optional<std::string_view> byline{};
  std::optional<std::string> more{};
  std::string_view message{};
  absl::InlinedVector<std::shared_ptr<const std::string>, 2> holds{};
};

inline constexpr std::size_t SHOWN_LINES = 8;

// The seven text looks, in the style's order.
enum class TextSlot : std::uint8_t { Title = 0, Headline, Byline, Lead, Body, Line, More };

struct NoticeStyleKey {
  NoticeKind kind = NoticeKind::Inline;
  Tone tone = Tone::Neutral;
  friend bool operator==(const NoticeStyleKey&, const NoticeStyleKey&) = default;
  template <class H>
  friend H AbslHashValue(H h, const NoticeStyleKey& k) {
    return H::combine(std::move(h), static_cast<std::uint8_t>(k.kind), static_cast<std::uint8_t>(k.tone));
  }
};

struct NoticeStyle final : StyleOf<NoticeStyle> {
  SurfaceLook surface_look{};
  bool has_surface = false;  // inline and empty views paint no surface
  std::array<TextLook, 7> text_looks{};
  IconLook icon{};
  float gap = 0.0F;
  float stack_gap = 0.0F;
  float row_gap = 0.0F;
  float max_width = 0.0F;
  StyleMetrics block{};

  const TextLook& text(TextSlot s) const { return text_looks[static_cast<std::size_t>(s)]; }
  const SurfaceLook* surface() const override { return has_surface ? &surface_look : nullptr; }
  std::span<const TextLook> texts() const override { return text_looks; }
  StyleMetrics metrics() const override { return block; }
};

struct ActionRow {
  std::size_t first = 0;
  std::size_t end = 0;  // exclusive
  float height = 0.0F;
  friend bool operator==(const ActionRow&, const ActionRow&) = default;
};

// Where the empty view's byline sits: under the title, beside it, or nowhere.
enum class BylinePlace : std::uint8_t { Under = 0, Beside = 1, None = 2 };

// Every size and decision of the arrangement at one content width.
struct NoticePlan {
  absl::InlinedVector<float, 8> line_heights{};
  absl::InlinedVector<gui::Vec2, 4> action_sizes{};
  absl::InlinedVector<ActionRow, 2> rows{};
  bool has_icon = false;
  float icon_size = 0.0F;
  bool has_more = false;
  float more_height = 0.0F;
  gui::Vec2 message_size{};
  bool has_title = false;
  float title_row_width = 0.0F;
  float title_row_height = 0.0F;
  bool has_dismiss = false;
  gui::Vec2 dismiss_size{};
  gui::Vec2 title_size{};
  gui::Vec2 byline_size{};
  BylinePlace byline_place = BylinePlace::None;
  float bullet_column = 0.0F;
  float lead_height = 0.0F;
  float lead_offset = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
  bool actions_beside = false;
  bool actions_stacked = false;
};

// The rectangles of the last parts step, read by the paint step of the same pass.
struct Placed {
  absl::InlinedVector<std::pair<gui::Rect, gui::Rect>, 8> line_rects{};  // bullet, text
  absl::InlinedVector<gui::Rect, 4> action_rects{};
  absl::InlinedVector<gui::Rect, 2> content_rects{};
  absl::InlinedVector<Label, 4> resolved_labels{};
  std::optional<gui::Rect> icon_rect{};
  std::optional<gui::Rect> title_rect{};
  std::optional<gui::Rect> byline_rect{};
  std::optional<gui::Rect> message_rect{};
  std::optional<gui::Rect> more_rect{};
  std::optional<gui::Rect> dismiss_rect{};
};

struct NoticeOutput {
  Response response;
  std::optional<std::size_t> activated{};  // the highest action index activated this pass
  bool dismissed = false;

  gui::Id id() const { return response.id(); }
  gui::Rect rect() const { return response.rect(); }
};

class Notice;
using Hosted = HostedPiece<Notice>;

class Notice : public Component<Notice> {
 public:
  static constexpr TypeFacts FACTS{.type_name = "tovrin_ui_widgets::notices::notice::Notice",
                                   .role = gui::access::Role::Group};
  using Style = NoticeStyle;
  using StyleKey = NoticeStyleKey;

  Notice(Tone tone, std::string message);
  // A message the caller keeps (a text of the program, a shared text or a word).
  Notice(Tone tone, Label message);

  // ---- What the caller sets ----
  // Notices are built anew every pass: the lines and actions a notice shows are held in place.
  std::optional<Label> title{};
  std::optional<Label> byline{};
  absl::InlinedVector<Label, SHOWN_LINES> lines{};
  absl::InlinedVector<NoticeAction, 4> actions{};
  std::vector<std::unique_ptr<Hosted>> content{};
  NoticeIcon icon{};
  bool dismissible = false;
  bool ungrouped = false;
  std::optional<Live> live{};
  NoticeKind kind = NoticeKind::Inline;
  Tone tone = Tone::Neutral;

  // ---- What the steps write ----
  std::optional<std::size_t> activated{};
  bool dismissed = false;
  mutable std::vector<gui::Vec2> content_sizes{};  // refilled by every measure and parts step
  std::optional<Placed> placed{};

  // ---- Steps ----
  NoticeStyleKey style_key() const { return {kind, tone}; }
  static Styled<NoticeStyle> style(const NoticeStyleKey& key, const StyleCx& cx);
  tovrin_behavior::sense::Sense sense() const { return tovrin_behavior::sense::Sense::HOVER; }
  // Enter and Space activate the focused action or the dismiss button.
  KeyFacts keys() const {
    KeyFacts k;
    k.enter_activates = true;
    k.space_activates = true;
    return k;
  }
  gui::Vec2 measure(MeasureCx<Notice>& m) const;
  void parts(PartsCx& p, Cx<Notice>& cx);
  void update(gui::Ui& ui, Cx<Notice>& cx);
  void paint(PaintUi& p, Cx<Notice>& cx);
  void access(Access& a, Cx<Notice>& cx) const;
  NoticeOutput finish(Cx<Notice>&& cx) &&;

  // ---- The pieces the steps share ----
  // The pass's texts; `more` is the words' template, `format` the language's number format.
  Texts texts(const Env& env, std::string_view more, const tovrin_i18n::format::Format* format,
              std::string_view message) const;
  // One label per action: the command's resolved label (empty when it does not resolve) or the
  // action's own.
  absl::InlinedVector<Label, 4> action_labels(const Env& env, const gui::Context& ctx) const;
  std::optional<IconSpec> icon_spec() const;
  // One wrapping piece in the role (caption caps upper-cased); centred in the empty view.
  TextRun run(std::string_view text, TextRole role) const;
  void measure_content(MeasureCx<Notice>& m) const;
  NoticePlan plan(const MeasureCx<Notice>& m, const Texts& texts, float width) const;
  // Every piece's rectangle in the content rectangle for the plan.
  Placed place(const NoticePlan& plan, const Texts& texts, const NoticeStyle& style, gui::Rect content,
               bool rtl) const;

 private:
  gui::Vec2 measure_with(MeasureCx<Notice>& m, const Texts& texts) const;
};

}  // namespace tovrin_ui_widgets::notices::notice

TOVRIN_UI_COMPONENT(tovrin_ui_widgets::notices::notice::Notice);
