#pragma once

// The font manager's view of the user's font store.
namespace tovrin_font_manager::store {
}  // namespace tovrin_font_manager::store
