// What the host services can be told to refuse, as Windows refuses it: renaming a
// file that another program holds open, or making a digest when the digest service
// cannot be loaded. Tests set these to show how the program copes; the program
// itself never does, so both host services only ever read them.
#pragma once

#include <set>
#include <string>

namespace hushden {

struct HostRefusals {
  // Paths held open by another program: a rename from or onto them fails.
  std::set<std::string> files_held_open;
  // Every digest comes out empty.
  bool digests_unavailable = false;
};

inline HostRefusals& host_refusals() {
  static HostRefusals r;
  return r;
}

}  // namespace hushden
