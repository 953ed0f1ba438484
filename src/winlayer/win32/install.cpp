// The real Windows for installing: shell-link files, the desktop's known folder, the
// administrator test, the elevation prompt and messages to another copy's window.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

namespace {

// The system's message for the HRESULT, followed by its hex form such as "0x80070005".
std::string hresult_text(HRESULT hr) {
  char hex[16];
  wsprintfA(hex, "0x%08lX", static_cast<unsigned long>(hr));
  return system_error_text(static_cast<DWORD>(hr)) + " (" + hex + ")";
}

// COM for the calling thread, left as it was found when done.
struct ComForThisThread {
  // When the thread already has COM in another apartment mode, the call fails and nothing is
  // undone at the end. S_FALSE counts as success and is balanced by CoUninitialize.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ~ComForThisThread() {
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

// Text from outside never reaches Windows with a NUL in it.

}  // namespace

// Each setter runs only if every earlier one succeeded. The first failing HRESULT is the one
// reported. The icon is set only when a path is given.
bool write_shell_link(const ShellLink& link, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  ComForThisThread com;
  IShellLinkW* shell_link = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell_link));
  if (FAILED(hr) || !shell_link) return fail(hresult_text(hr));
  hr = shell_link->SetPath(widen(link.target).c_str());
  if (SUCCEEDED(hr)) hr = shell_link->SetArguments(widen(link.arguments).c_str());
  if (SUCCEEDED(hr)) hr = shell_link->SetWorkingDirectory(widen(link.working_folder).c_str());
  if (SUCCEEDED(hr) && !link.icon_path.empty())
    hr = shell_link->SetIconLocation(widen(link.icon_path).c_str(), link.icon_index);
  if (SUCCEEDED(hr)) hr = shell_link->SetDescription(widen(link.description).c_str());
  IPersistFile* file = nullptr;
  if (SUCCEEDED(hr)) hr = shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  // The link is saved to link.path; TRUE makes that file the object's current one.
  if (SUCCEEDED(hr) && file) hr = file->Save(widen(link.path).c_str(), TRUE);
  // Both interfaces are released on every path once they were obtained.
  if (file) file->Release();
  shell_link->Release();
  return SUCCEEDED(hr) || fail(hresult_text(hr));
}

// The buffer is freed even when the call fails, since it may have been set.
std::optional<std::string> desktop_folder_path(std::string* error) {
  PWSTR folder = nullptr;
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &folder);
  std::optional<std::string> out;
  if (SUCCEEDED(hr) && folder)
    out = narrow(folder);
  else if (error)
    *error = hresult_text(hr);
  if (folder) CoTaskMemFree(folder);
  return out;
}

std::optional<bool> account_is_administrator(std::string* error) {
  HANDLE token = nullptr;
  // If the token cannot be opened or read, the result is false rather than empty, and *error is
  // left untouched.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION_TYPE type{};
  DWORD size = 0;
  BOOL read = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size);
  CloseHandle(token);
  if (!read) return false;
  // A full or limited token means a split token, which marks an administrator account whether or
  // not this process is elevated. A default token falls through to the shell's test.
  if (type == TokenElevationTypeFull || type == TokenElevationTypeLimited) return true;
  // The shell's own test, from a library that may be missing or lack it.
  HUSHDEN_LAZY(L"shell32.dll", IsUserAnAdmin);
  if (!IsUserAnAdmin_fn) {
    if (error) *error = "the shell's administrator test is not there: " + system_error_text(GetLastError());
    return std::nullopt;
  }
  return IsUserAnAdmin_fn() != FALSE;
}

// The runas verb brings up the elevation prompt, and a refused prompt gives ERROR_CANCELLED. The
// wait lasts up to timeout_ms, and zero or less only polls. A run still going at the end, or one
// whose exit code cannot be read, counts as Failed and is left running.
ElevatedRun run_elevated(const std::string& program, const std::string& parameters, int timeout_ms) {
  if (holds_nul(program) || holds_nul(parameters)) return ElevatedRun::Failed;
  std::wstring file = widen(program), args = widen(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS returns the process handle that is waited on below.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = L"runas";
  info.lpFile = file.c_str();
  info.lpParameters = args.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) return GetLastError() == ERROR_CANCELLED ? ElevatedRun::Declined : ElevatedRun::Failed;
  if (!info.hProcess) return ElevatedRun::Failed;
  DWORD waited = WaitForSingleObject(info.hProcess, static_cast<DWORD>(timeout_ms > 0 ? timeout_ms : 0));
  DWORD code = 1;
  if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(info.hProcess, &code)) code = 1;
  CloseHandle(info.hProcess);
  return code == 0 ? ElevatedRun::Done : ElevatedRun::Failed;
}

}  // namespace hushden
