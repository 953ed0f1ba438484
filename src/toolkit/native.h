// Our toolkit's windows as Windows sees them. The toolkit hands the Windows layer the
// native handle; the Windows layer knows nothing of toolkit windows.
#pragma once

#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden {

// The top-level native window of a toolkit window; 0 when it has none (yet).
inline WindowHandle window_handle(tk::WindowId window) { return top_level_window(tk::native_id(window)); }

inline void round_window_corners(tk::WindowId window) { round_corners(window_handle(window)); }

}  // namespace hushden
