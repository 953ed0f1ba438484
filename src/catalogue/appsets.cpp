/*
 * Defines the fixed process-name sets declared alongside it, each built on the first call as a
 * function-local static and then returned by reference. NEVER_KILL adds this program's own
 * executable name at run time. NOT_AN_APP is derived from NEVER_KILL minus WINDOW_IDENTIFIED_APPS,
 * so the first use of either set reads own_executable_path.
 */
#include "catalogue/appsets.h"

#include "common/utf8.h"
#include "winlayer/winlayer.h"

namespace hushden {

// The name is cut after the last backslash or slash, and a path with neither is used whole, so
// "C:\Tools\HushDen.exe" gives "hushden.exe".
std::string OWN_PROCESS_NAME() {
  std::string path = own_executable_path();
  size_t cut = path.find_last_of("\\/");
  return utf8::lower(cut == std::string::npos ? path : path.substr(cut + 1));
}

const std::set<std::string>& NEVER_KILL() {
  static const std::set<std::string> names = [] {
    std::set<std::string> s = {"explorer.exe", "python.exe", "pythonw.exe", "svchost.exe", "csrss.exe",
                               "wininit.exe", "winlogon.exe", "services.exe", "lsass.exe", "smss.exe",
                               "system", "registry", "dwm.exe", "sihost.exe", "shellexperiencehost.exe",
                               "startmenuexperiencehost.exe", "searchhost.exe", "lockapp.exe", "logonui.exe"};
    // The executable name is only known at run time, so it is added here, which still covers a
    // copy of the program under another file name.
    s.insert(OWN_PROCESS_NAME());
    return s;
  }();
  return names;
}

const std::set<std::string>& WINDOW_IDENTIFIED_APPS() {
  static const std::set<std::string> names = {std::string(FILE_BROWSER_PROCESS)};
  return names;
}

const std::set<std::string>& NOT_AN_APP() {
  static const std::set<std::string> names = [] {
    // Starts from a copy of NEVER_KILL and erases every window-identified name, so a process kept
    // from being minimised can still be a room's app through its windows.
    std::set<std::string> s = NEVER_KILL();
    for (const auto& n : WINDOW_IDENTIFIED_APPS()) s.erase(n);
    return s;
  }();
  return names;
}

const std::set<std::string>& ALWAYS_AVAILABLE() {
  static const std::set<std::string> names = {
      "osk.exe", "consent.exe", "magnify.exe", "utilman.exe", "narrator.exe", "screenclip.exe",
      "screensketch.exe", "snippingtool.exe", "textinputhost.exe", "credentialuibroker.exe",
      "screenclippinghost.exe", "securityhealthhost.exe", "securityhealthsystray.exe"};
  return names;
}

const std::set<std::string>& ESCAPE_HATCH_APPS() {
  static const std::set<std::string> names = {"cmd.exe", "pwsh.exe", "conhost.exe", "taskmgr.exe",
                                              "powershell.exe", "openconsole.exe", "windowsterminal.exe"};
  return names;
}

const std::set<std::string>& EMBEDDED_HELPERS() {
  static const std::set<std::string> names = {"msedgewebview2.exe"};
  return names;
}

const std::set<std::string>& SYSTEM_HELPER_PROCESSES() {
  // Both names are also in ESCAPE_HATCH_APPS.
  static const std::set<std::string> names = {"conhost.exe", "openconsole.exe"};
  return names;
}

}  // namespace hushden
