#include "itinerary/room_colours.h"

#include <cstdint>

namespace hushden {

std::string room_colour(const std::string& room, const Json& rooms) {
  if (rooms.is_object()) {
    size_t place = 0;
    for (auto it = rooms.begin(); it != rooms.end(); ++it, ++place)
      if (it.key() == room) return ROOM_COLOURS[place % ROOM_COLOURS.size()];
  }
  // FNV-1a: the same name gives the same colour on every run and platform.
  uint32_t hash = 2166136261u;
  for (unsigned char c : room) hash = (hash ^ c) * 16777619u;
  return ROOM_COLOURS[hash % ROOM_COLOURS.size()];
}

}  // namespace hushden
