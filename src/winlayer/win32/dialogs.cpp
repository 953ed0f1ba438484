// The system's common dialogues.
#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "winlayer/win32/lazy.h"
#include "winlayer/win32/wide.h"
#include "winlayer/dialogs.h"

namespace hushden {

std::optional<std::string> ask_save_path(const SaveFileRequest& request) {
  // Loaded on first use: the dialogue is seldom asked for.
  HUSHDEN_LAZY(L"comdlg32.dll", GetSaveFileNameW);
  if (!GetSaveFileNameW_fn) return std::nullopt;
  // The filter: pairs of description and pattern, each ended by a NUL, the whole by two.
  std::wstring filter = widen(request.kind_name + " (*." + request.extension + ")");
  filter.push_back(L'\0');
  filter += widen("*." + request.extension);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring suggested = widen(request.suggested_name);
  if (suggested.size() < file.size()) std::copy(suggested.begin(), suggested.end(), file.begin());
  const std::wstring title = widen(request.title);
  const std::wstring extension = widen(request.extension);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = reinterpret_cast<HWND>(request.owner);
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrDefExt = extension.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_HIDEREADONLY;
  if (!GetSaveFileNameW_fn(&ofn)) return std::nullopt;
  return narrow(file.data());
}

}  // namespace hushden
