// A stand-in for schtasks.exe where Wine's cannot register a task from a definition.
// It keeps the tasks it was given as files beside itself and answers /Create, /Query
// (also /XML ONE) and /Delete as the real one does. Every run appends its arguments and
// the user variables to schtasks-runs.log beside itself, one line per run.
//
// A file schtasks-answer.txt beside it changes the answer: "refuse" (access denied,
// exit code 1) or "hang" (never answers, for time limits).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring own_folder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

std::string env(const wchar_t* name) {
  wchar_t buffer[1024];
  DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
  return n && n < 1024 ? utf8(std::wstring(buffer, n)) : "";
}

std::string read_all(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::wstring argument_after(const std::vector<std::wstring>& args, const wchar_t* name) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (_wcsicmp(args[i].c_str(), name) == 0) return args[i + 1];
  return L"";
}

bool has(const std::vector<std::wstring>& args, const wchar_t* name) {
  for (const auto& a : args)
    if (_wcsicmp(a.c_str(), name) == 0) return true;
  return false;
}

int answer(const char* text, int code) {
  std::fputs(text, code ? stderr : stdout);
  return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  const std::wstring folder = own_folder();
  {
    std::ofstream log((folder + L"schtasks-runs.log").c_str(), std::ios::app | std::ios::binary);
    for (const auto& a : args) log << "[" << utf8(a) << "] ";
    log << "USERNAME=" << env(L"USERNAME") << " USERDOMAIN=" << env(L"USERDOMAIN") << "\n";
  }
  std::string mode = read_all(folder + L"schtasks-answer.txt");
  if (mode.rfind("hang", 0) == 0) Sleep(INFINITE);
  if (mode.rfind("refuse", 0) == 0) return answer("ERROR: Access is denied.\r\n", 1);

  std::wstring name = argument_after(args, L"/TN");
  if (name.empty()) return answer("ERROR: Invalid syntax.\r\n", 1);
  const std::wstring stored = folder + L"task-" + name + L".xml";
  if (has(args, L"/Create")) {
    std::wstring from = argument_after(args, L"/XML");
    std::string definition = read_all(from);
    if (definition.size() < 2 || definition.compare(0, 2, "\xFF\xFE") != 0)
      return answer("ERROR: The task XML is malformed.\r\n", 1);
    std::ofstream((stored).c_str(), std::ios::binary) << definition;
    return answer(("SUCCESS: The scheduled task \"" + utf8(name) + "\" has successfully been created.\r\n").c_str(),
                  0);
  }
  bool exists = GetFileAttributesW(stored.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (!exists) return answer("ERROR: The system cannot find the file specified.\r\n", 1);
  if (has(args, L"/Delete")) {
    DeleteFileW(stored.c_str());
    return answer(("SUCCESS: The scheduled task \"" + utf8(name) + "\" was successfully deleted.\r\n").c_str(), 0);
  }
  if (has(args, L"/Query")) {
    if (has(args, L"/XML")) {
      // The definition's UTF-16 bytes as they are, without line-end translation.
      _setmode(_fileno(stdout), _O_BINARY);
      std::string definition = read_all(stored);
      std::fwrite(definition.data(), 1, definition.size(), stdout);
      return 0;
    }
    return answer(("TaskName: \\" + utf8(name) + "\r\nStatus: Ready\r\n").c_str(), 0);
  }
  return answer("ERROR: Invalid syntax.\r\n", 1);
}
