// A stand-in for powershell.exe (Wine's own prints nothing): it notes each run's
// command line and the ROOM_EMAIL_* variables in the file FAKE_POWERSHELL_LOG names,
// and answers the Outlook scripts as they would answer with Outlook holding one
// message, whose subject FAKE_OUTLOOK_SUBJECT names:
//   the probe (its script prints REACHED or REFUSED)      REACHED
//   the search (reads ROOM_EMAIL_SUBJECTS)                 FOUND {position} 00AB12 00CD34
//   the opening (reads ROOM_EMAIL_ENTRY)                   SHOWN
// FAKE_OUTLOOK=absent answers the probe with REFUSED; FAKE_OUTLOOK=garbage answers
// the search with noise; FAKE_OUTLOOK=hang never answers (the caller's time limit
// ends it). Any other run prints nothing, as Wine's stub does. FAKE_POWERSHELL_WARNING,
// when set, is written to standard error first, as PowerShell writes its warnings.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
  DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return L"";
  std::wstring value(n, L'\0');
  DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  value.resize(got);
  return value;
}

std::string utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Line feeds written as "\n", so that each record stays one line.
std::string one_line(const std::wstring& text) {
  std::string out;
  for (char c : utf8(text)) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

void note(const std::string& line) {
  std::wstring path = variable(L"FAKE_POWERSHELL_LOG");
  if (path.empty()) return;
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(f);
}

void say(const std::string& text) {
  std::fputs((text + "\r\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  // Lines end in CR LF as PowerShell's own do, written as they stand.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::wstring line = GetCommandLineW();
  note("run " + one_line(line));
  for (const wchar_t* name : {L"ROOM_EMAIL_SUBJECTS", L"ROOM_EMAIL_ENTRY", L"ROOM_EMAIL_STORE"}) {
    std::wstring value = variable(name);
    if (!value.empty()) note("env " + utf8(name) + "=" + one_line(value));
  }
  const std::wstring warning = variable(L"FAKE_POWERSHELL_WARNING");
  if (!warning.empty()) {
    std::fputs((utf8(warning) + "\r\n").c_str(), stderr);
    std::fflush(stderr);
  }
  const std::wstring mode = variable(L"FAKE_OUTLOOK");
  const bool probe = line.find(L"REACHED") != std::wstring::npos;
  const bool search = line.find(L"ROOM_EMAIL_SUBJECTS") != std::wstring::npos;
  const bool opening = line.find(L"ROOM_EMAIL_ENTRY") != std::wstring::npos;
  if ((probe || search || opening) && mode == L"hang") {
    Sleep(120000);
    return 0;
  }
  if (probe) {
    say(mode == L"absent" ? "REFUSED" : "REACHED");
  } else if (search) {
    if (mode == L"garbage") {
      say("FOUND one 00AB12 00CD34\r\nAt line:1 char:1 + $session = ...\r\nFOUND 0 00AB12");
      return 1;
    }
    const std::wstring wanted = variable(L"FAKE_OUTLOOK_SUBJECT");
    const std::wstring subjects = variable(L"ROOM_EMAIL_SUBJECTS");
    size_t position = 0, start = 0;
    while (start <= subjects.size()) {
      size_t end = subjects.find(L'\n', start);
      if (end == std::wstring::npos) end = subjects.size();
      if (!wanted.empty() && subjects.substr(start, end - start) == wanted)
        say("FOUND " + std::to_string(position) + " 00AB12 00CD34");
      ++position;
      start = end + 1;
    }
  } else if (opening) {
    say("SHOWN");
  }
  return 0;
}
