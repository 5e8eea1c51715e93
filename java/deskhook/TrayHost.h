#pragma once

#include "java/deskhook/TrayBackend.h"

namespace deskhook {

// The process's tray, chosen by the first call that finds one and kept:
// with DESKHOOK_TRAY_RECORD=<file> the recorder; otherwise, with a display
// (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM set), the Qt module
// libdeskhook_tray.so beside this library, loaded only now. Throws
// wruntime_error "failed to create window: ..." when there is none; the next
// call tries again.
TrayBackend& GetTrayBackend();

}  // namespace deskhook
