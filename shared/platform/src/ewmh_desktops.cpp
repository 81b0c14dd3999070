#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tovrin_platform/desktop.hpp"

namespace tovrin_platform::desktop {

bool has_desktops(const std::optional<std::string>& display_name) {
  Display* display = XOpenDisplay(display_name ? display_name->c_str() : nullptr);
  if (display == nullptr) return false;
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom wm_desktop = XInternAtom(display, "_NET_WM_DESKTOP", True);
  bool found = false;
  if (supported != None && wm_desktop != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      if (type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == wm_desktop;
      }
      XFree(data);
    }
  }
  XCloseDisplay(display);
  return found;
}

}  // namespace tovrin_platform::desktop
