#pragma once
// What a paint step draws with past the leaf's kit: inks and data modes, placed shapes and dashes,
// icons, text runs and their layouts, editable text's description, and components stamped at a part.

#include "tovrin_ui_contract/leaf.hpp"
#include "tovrin_ui_contract/primitives/icon.hpp"
#include "tovrin_ui_contract/primitives/kit.hpp"
#include "tovrin_ui_contract/primitives/text/run.hpp"
#include "tovrin_ui_contract/primitives/text/words.hpp"
#include "tovrin_ui_contract/primitives/text_input.hpp"
#include "tovrin_ui_contract/runtime/theme/text_role.hpp"
#include "tovrin_ui_contract/style/span.hpp"

namespace tovrin_ui_contract::widget {

using contract::steps::paint::stamp;  // a component painted at a part of the one painting
using contract::steps::paint::stamp_with;
using primitives::draw::DataMode;
using primitives::draw::Ink;
using primitives::draw::PaintShape;
using primitives::draw::PlacedRect;
using primitives::draw::StrokeWidth;
using primitives::icon::IconSource;
using primitives::icon::IconSpec;
using primitives::kit::DashPattern;
using primitives::kit::dashed;
using primitives::text::Align;
using primitives::text::Overflow;
using primitives::text::RunLook;
using primitives::text::TextLayout;
using primitives::text::TextRun;
using runtime::theme::TextRole;
using style::span::Span;
namespace overflow = primitives::text::overflow;
using primitives::text::words::each_word;
// Editable text's description and the completions it offers.
using primitives::text_input::Completion;
using primitives::text_input::TextOptions;

}  // namespace tovrin_ui_contract::widget
