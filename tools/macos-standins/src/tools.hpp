#pragma once

#include "common.hpp"
#include "config.hpp"

#include <string_view>

namespace tovrin_macos_standins {

namespace hdiutil {
Result run(const config::Config& c, Args args);
}
namespace ditto {
Result run(const config::Config& c, Args args);
}
namespace codesign {
Result run(const config::Config& c, Args args);
}
namespace spctl {
Result run(const config::Config& c, Args args);
}
namespace scutil {
Result run(const config::Config& c, Args args);
}
namespace lipo {
Result run(const config::Config& c, Args args);
}
namespace open {
Result run(const config::Config& c, Args args);
}
namespace osascript {
// The one script the launcher sends: it asks the desktop AI client to quit and waits for it.
inline constexpr std::string_view RESTART_SCRIPT =
    "if application \"Claude\" is running then\n"
    "  tell application \"Claude\" to quit\n"
    "  repeat 50 times\n"
    "    if application \"Claude\" is not running then exit repeat\n"
    "    delay 0.2\n"
    "  end repeat\n"
    "end if";
Result run(const config::Config& c, Args args);
}  // namespace osascript

// Runs the tool named `tool`; an unknown name is an error.
Result dispatch(std::string_view tool, const config::Config& c, Args args);

}  // namespace tovrin_macos_standins
