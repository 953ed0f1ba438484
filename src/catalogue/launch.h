// Starting apps: a packaged (Store) app through its application identity, any other
// through its launch command, and when that fails straight from its executable
// (through a versioned installer's stub launcher when there is one). A launch command
// is one program, never a command line: it goes to the shell as a file to open, or,
// for a batch file, to cmd.exe as one quoted argument. Failures are only logged.
#pragma once

#include <optional>
#include <string>

namespace hushden {

inline constexpr const char* MANIFEST_IDENTITY_RE = R"re(<Identity [^>]*?Name="([^"]+)")re";
inline constexpr const char* MANIFEST_APPLICATION_RE = R"re(<Application\b[\s\S]*?(?:/>|</Application>))re";
inline constexpr const char* MANIFEST_EXECUTABLE_RE = R"re( Executable="([^"]+)")re";
inline constexpr const char* MANIFEST_APPLICATION_ID_RE = R"re( Id="([^"]+)")re";
inline constexpr const char* MANIFEST_APP_LIST_ENTRY_RE = R"re(AppListEntry="([^"]+)")re";
inline constexpr const char* PUBLISHER_ID_RE = R"re(^[a-z0-9]{13}$)re";

// command: the configured launch command, an absolute executable path, or absent.
void start_app(const std::string& process_name, const std::optional<std::string>& command);
bool launch_app(const std::string& command);
bool launch_without_a_console(const std::string& path);
std::optional<std::string> store_app_id(const std::string& process_name);
std::optional<std::string> store_app_command(const std::string& process_name);
std::string squirrel_launcher(const std::string& exe_path);
// A command of the form "scheme:..." (a protocol or a shell: folder), which is
// opened by the shell and never looked for as a file.
bool is_protocol_command(const std::string& command);

// Forgets the remembered Store identities (tests).
void reset_launching();

}  // namespace hushden
