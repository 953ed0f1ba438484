/*
 * Adds the executable's modification time, to the minute and labelled by build kind, to
 * APP_VERSION; without that time the bare version stands.
 */
#include "base/version.h"

#include "base/paths.h"
#include "common/localtime.h"
#include "winlayer/winlayer.h"

namespace hushden {

std::string version_line() {
  auto stamp = file_modified_local_us(own_executable_path());
  if (!stamp) return APP_VERSION;
  std::string when = minute_stamp(*stamp);
  return std::string(APP_VERSION) + (paths().FROZEN ? " (built " + when + ")" : " (from source, " + when + ")");
}

}  // namespace hushden
