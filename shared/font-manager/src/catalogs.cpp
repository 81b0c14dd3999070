/*
 * Returns views of the embedded `ja` and `ar` catalogs without copying them.
 */
#include "tovrin_font_manager/catalogs.hpp"

#include "embedded_catalogs.hpp"

namespace tovrin_font_manager::catalogs {

std::string_view ja() { return embedded::JA; }
std::string_view ar() { return embedded::AR; }

}  // namespace tovrin_font_manager::catalogs
