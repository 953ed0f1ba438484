// What the program puts on the computer outside its data folder: the shortcuts, the
// logon task, the listing among the installed apps, and the removal of its own files.
// Each call answers its outcome and logs its failures; none throws.
#pragma once

#include <optional>
#include <string>

namespace hushden {

inline constexpr const char* APP_NAME = "Hushden";
inline constexpr const char* TASK_NAME = "Hushden";
inline constexpr const char* LOGIN_ARGUMENT = "--login";
inline constexpr const char* UNINSTALL_ARGUMENT = "--uninstall";
inline constexpr int SHORTCUT_TIMEOUT_S = 30;
inline constexpr int TASK_TIMEOUT_MS = 60000;
inline constexpr const char* SHORTCUT_DESCRIPTION = "Decide what you're here to do";
inline constexpr const char* STARTUP_SHORTCUT_DESCRIPTION = "Starts Hushden when you log in";
inline constexpr const char* TASK_DESCRIPTION = "Starts Hushden when you log in.";
// The listing under the current user's installed apps.
inline constexpr const char* UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Calmvault";
inline constexpr const char* LISTED_NAME = "Hushden";

// Whether the account is an administrator (one the elevation prompt can raise).
bool is_administrator();

// ---- shortcuts ------------------------------------------------------------------------
// Makes the shortcut (and its folder); whether the file now exists. The icon is the
// target's first, the working folder the target's.
bool create_shortcut(const std::string& path, const std::string& target, const std::string& arguments = "",
                     const std::string& description = "");
// Whether the shortcut was deleted (false when there was none).
bool remove_shortcut(const std::string& path);
// The Start menu's programs folder: %APPDATA%\Microsoft\Windows\Start Menu\Programs.
std::string programs_folder();
std::string start_menu_shortcut_path();
std::string startup_shortcut_path();
bool startup_shortcut_exists();
bool remove_startup_shortcut();
bool add_startup_shortcut(const std::string& executable);
// The desktop folder as Windows has it, else "Desktop" in the home folder.
std::string desktop_folder();
std::string desktop_shortcut_path();

// ---- the logon task -------------------------------------------------------------------
// The task definition (XML, before its UTF-16 encoding) for this user and executable.
std::string login_task_definition(const std::string& executable);
// "created", "declined" or "failed".
std::string create_login_task(const std::string& executable);
// Yes, no, or absent when Windows could not be asked.
std::optional<bool> login_task_exists();
// The command the task runs, or nothing.
std::optional<std::string> login_task_command();
bool remove_login_task();

// ---- the listing among the installed apps and the program's own files ----------------
bool register_in_installed_apps(const std::string& executable, const std::string& version);
bool remove_from_installed_apps();
// The folder's size in KiB: every file in it and its subfolders (unreadable: 0), /1024.
long long folder_size_kb(const std::string& folder);
// Starts the detached command that deletes the executable, the watchdog, the "_internal" folder
// beside it and then the folder if it is empty, a few seconds after we exit.
bool remove_app_folder_after_exit(const std::string& executable);
// The desktop's watchdog, a program of its own beside the executable.
inline constexpr const char* WATCHDOG_PROGRAM = "HushdenWatchdog.exe";

// Whether two paths name the same file, without regard to case or separators.
bool same_path(const std::string& a, const std::string& b);

}  // namespace hushden
