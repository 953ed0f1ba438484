// The strip from the keyboard: the key combination that brings the keyboard to it
// during a session, registered with Windows while the strip is shown.
#pragma once

namespace hushden {

inline constexpr const char* STRIP_HOT_KEY_TEXT = "Ctrl+Alt+H";
inline constexpr int STRIP_HOT_KEY_ID = 1;
inline constexpr unsigned STRIP_HOT_KEY_VK = 'H';

// The key combination's work: the strip takes the foreground and the keyboard (its
// "Menu" chip first), remembering the window that had it; Escape on the strip gives
// the keyboard back to that window.
void reach_the_strip_by_keyboard();

}  // namespace hushden
