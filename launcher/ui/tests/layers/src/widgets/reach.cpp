// A widget that reaches up into the frame: the layers check names it.
#include "window/frame.hpp"
