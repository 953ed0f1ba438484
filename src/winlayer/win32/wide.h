// UTF-8 <-> UTF-16 at the Win32 boundary (shared by winlayer/win32 and toolkit/win32).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace hushden {

// Two passes: the first call returns the UTF-16 length, the second fills a string of that size.
// The explicit length keeps embedded NULs and adds no terminator; input the first call rejects,
// returning 0, gives an empty string.
inline std::wstring widen(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Same two-pass conversion in the other direction, sizing the UTF-8 result first.
inline std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// FormatMessageW allocates the text, freed with LocalFree; trailing CR, LF and spaces are cut.
// Code 5 becomes "[WinError 5] " plus the system's text, or "system error" when none is found.
inline std::string system_error_text(DWORD code) {
  wchar_t* buf = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n && buf ? std::wstring(buf, n) : L"";
  if (buf) LocalFree(buf);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  std::string s = narrow(text);
  return "[WinError " + std::to_string(code) + "] " + (s.empty() ? std::string("system error") : s);
}

}  // namespace hushden
