#pragma once
// The static description of a component's editable text, and the completions it may offer.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tovrin_ui_contract/runtime/env/label.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"

namespace tovrin_ui_contract::primitives::text_input {

// One offered completion; `insert` replaces the range the source reported. The list shows its
// label, with an optional detail beside it and a description below.
struct Completion {
  std::string insert{};
  runtime::env::label::Label label{};
  std::optional<runtime::env::label::Label> detail{};
  std::optional<runtime::env::label::Label> description{};
  friend bool operator==(const Completion&, const Completion&) = default;
};

// Fills `out` with candidates for the text at the caret (a byte offset) and answers the byte range
// they would replace; none offers nothing.
using CompletionSource =
    std::function<std::optional<std::pair<std::size_t, std::size_t>>(std::string_view text, std::size_t caret,
                                                                      std::vector<Completion>& out)>;
// Whether a pasted text replaces the whole text.
using PasteReplaces = std::function<bool(std::string_view pasted)>;

// What Tab does in the input: left to the focus order, ends the edit, or reported to the component.
enum class TabMode : std::uint8_t { Leave = 0, EndsEdit = 2, Reported = 3 };
// The theme text colour the text is drawn in.
enum class TextInk : std::uint8_t { Normal = 0, Muted = 1, Faint = 2 };

struct TextOptions {
  std::optional<std::uint32_t> rows{};
  std::optional<std::size_t> char_limit{};
  std::optional<runtime::env::label::Label> placeholder{};
  std::optional<runtime::env::label::Message> message{};
  std::optional<std::string> insert{};
  std::optional<std::string> idle_text{};
  std::vector<char32_t> commit_chars{};
  std::shared_ptr<const CompletionSource> completion_source{};
  std::shared_ptr<const PasteReplaces> paste_replaces{};
  bool password = false;
  bool escape_clears = false;
  bool escape_forced = false;
  bool monospace = false;
  bool vertical_keys_commit = false;
  bool multiline_submit = false;
  bool centered = false;
  bool align_end = false;
  bool arrows_from_end = false;
  bool plain_enter_submits = false;
  bool keep_on_escape = false;  // Escape leaves the text as it is
  bool no_edit_menu = false;    // no context menu of edit commands
  TabMode tab_mode = TabMode::Leave;
  runtime::theme::TextRole role = runtime::theme::TextRole::Body;

  // Read by the contract's text step.
  std::optional<std::size_t> caret_at{};  // byte offset
  bool editable_option = true;
  bool select_all = false;
  TextInk ink = TextInk::Normal;
  bool interactive = true;
  bool select_all_on_pointer = false;
  bool keep_selection_on_keyboard = false;
  bool caret_to_end = false;

  bool multiline() const { return rows && *rows >= 2; }
};

}  // namespace tovrin_ui_contract::primitives::text_input
