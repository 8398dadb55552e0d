/*
 * Ties one X connection to the object's lifetime; a failed open leaves null, which the destructor
 * skips.
 */
#include "bench/plugin/SessionDisplay.h"

#include <X11/Xlib.h>

namespace runa
{

SessionDisplay::SessionDisplay() : display(XOpenDisplay(nullptr)) {}

SessionDisplay::~SessionDisplay()
{
    if (display != nullptr)
        XCloseDisplay(static_cast<Display*>(display));
}

} // namespace runa
