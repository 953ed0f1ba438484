// The win32 backend's answer to the system's accessibility requests.
#pragma once

#include <windows.h>

#include "toolkit/toolkit.h"

namespace hushden::tk::win32 {

// Answers WM_GETOBJECT for the client area of a window (or of an entry's own control)
// with the accessible object of element e; 0 for other objects and when the
// accessibility library is missing, so that the caller passes the message on.
LRESULT answer_accessibility_request(WindowId w, ElementId e, WPARAM wp, LPARAM lp);

}  // namespace hushden::tk::win32
