#pragma once

#include <string>
#include <string_view>

namespace palevo_launcher_native::detail {

bool valid_utf8(std::string_view bytes);
// Each invalid sequence becomes U+FFFD, a sequence cut short counting as one.
std::string utf8_lossy(std::string_view bytes);

}  // namespace palevo_launcher_native::detail
