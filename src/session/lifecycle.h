// A session's life: the gate before it (limits, confirmation, tailored room), its
// beginning, its once-a-second tick, its five ends with their aftermaths, the
// dialogue around its end, and the extend prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/toolkit.h"

namespace hushden {

void handle_duration(const std::string& intention, long long minutes,
                     std::optional<int64_t> continued_from = std::nullopt, bool confirmed = false);
void handle_confirm_answer(bool yes);
// A planned block's session: the plan is the person's confirmation, so it never waits
// on a question. Over the maximum it runs for the maximum; an intention nothing
// explains runs with the essentials (each logged).
void begin_planned_session(const std::string& intention, long long minutes);
void begin_session(const std::string& intention, long long minutes,
                   std::optional<int64_t> continued_from = std::nullopt);
// The running session's share of the tick; now in local microseconds (absent: now).
void session_tick(std::optional<int64_t> now_us = std::nullopt);
// reason: "timer", "max_duration_safety", "manual_release", "manual_finished", "itinerary".
void end_session(const std::string& reason);

void start_duration_entry(const std::string& intention, std::optional<int64_t> continued_from);
void start_session_end_choice();
void handle_session_end_choice(bool continue_same);
// Shows the question window in front with the keyboard in its field.
void raise_question_window();
// Records the e-mails still open in their own windows.
void note_what_is_left_open(std::optional<int64_t> session_id);

// The extend prompt; answers its window.
tk::WindowId prompt_extend_timer();
// What the extend prompt does with the typed text: "" when the session was extended,
// otherwise the error to show.
std::string extend_timer_with(const std::string& typed);

// The monitor tick's steps, in their order.
void install_monitor_tick_steps();

}  // namespace hushden
