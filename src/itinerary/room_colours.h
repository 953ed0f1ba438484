// The colour a room is drawn in wherever rooms are told apart by colour: the same room
// keeps its colour from week to week.
#pragma once

#include <array>
#include <string>

#include "settings/appconfig.h"

namespace hushden {

inline const std::array<std::string, 8> ROOM_COLOURS = {"#3282F6", "#F2994A", "#27AE60", "#BB6BD9",
                                                        "#F2C94C", "#2EC4B6", "#EB5757", "#A0A0A0"};

// A room of the configuration takes the colour of its place among the rooms; any
// other (a remembered intention) one chosen by its name.
std::string room_colour(const std::string& room, const Json& rooms);

}  // namespace hushden
