// The app catalogue on the real Windows layer: shortcuts made by the shell and read
// by the program's own reader, the Start menu, App Paths and packaged apps in the
// registry, version resources.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>

#include "catalogue/apps.h"
#include "catalogue/lnk.h"
#include "common/files.h"
#include "fakeapp_launch.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {
namespace {

namespace fs = std::filesystem;

// Makes a shortcut with the shell's own IShellLinkW; true when it was saved.
bool make_shortcut(const std::string& lnk_path, const std::string& target) {
  bool saved = false;
  // CoInitializeEx returns S_FALSE when the thread is already initialised, and that still counts
  // as SUCCEEDED. The CoUninitialize below then balances it, while a failed call such as
  // RPC_E_CHANGED_MODE skips it.
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->SetPath(widen(target).c_str())) &&
        SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      // The shortcut is only written to disk by IPersistFile::Save. SetPath alone changes nothing
      // on disk.
      saved = SUCCEEDED(file->Save(widen(lnk_path).c_str(), TRUE));
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(init)) CoUninitialize();
  return saved;
}

std::string own_folder() { return narrow(fakeapp::own_folder()); }

// A temporary folder, removed afterwards.
struct TempFolder {
  std::string path;
  // Anything already under this name in the temp folder is removed first, so each test starts from
  // an empty folder.
  explicit TempFolder(const std::string& name) : path(path_text(fs::temp_directory_path() / to_path(name))) {
    std::error_code ec;
    fs::remove_all(to_path(path), ec);
    make_folders(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(to_path(path), ec);
  }
  // By default each file holds just the two bytes "MZ" that begin a Windows executable. That is
  // enough for a file that is only looked up by path.
  std::string file(const std::string& name, const std::string& bytes = "MZ") const {
    std::string p = join_path(path, name);
    write_file_durably(p, bytes, nullptr);
    return p;
  }
};

// Registry keys under HKEY_CURRENT_USER, deleted afterwards.
struct UserKeys {
  std::vector<std::wstring> made;
  HKEY make(const std::string& path) {
    HKEY key = nullptr;
    // The path is recorded whether or not the key was created, so the destructor tries to delete
    // it. The caller must close the returned key.
    RegCreateKeyExW(HKEY_CURRENT_USER, widen(path).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    made.push_back(widen(path));
    return key;
  }
  void text(const std::string& path, const std::string& name, const std::string& value, DWORD type = REG_SZ) {
    HKEY key = make(path);
    std::wstring w = widen(value);
    // An empty name writes the key's default value. The size counts the closing null: "C:\x.exe"
    // is 8 wide characters plus 1, which is 18 bytes.
    RegSetValueExW(key, name.empty() ? nullptr : widen(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(w.c_str()),
                   static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  ~UserKeys() {
    // RegDeleteTreeW clears the key's subkeys and values, then RegDeleteKeyW removes the key
    // itself. A key that was already deleted as part of its parent's tree just fails quietly.
    for (const auto& k : made)
      RegDeleteTreeW(HKEY_CURRENT_USER, k.c_str()), RegDeleteKeyW(HKEY_CURRENT_USER, k.c_str());
  }
};

TEST(ShellLinks, ShortcutsMadeByTheShellReadBackThroughTheProgramsReader) {
  TempFolder dir("hushden-lnk-test");
  std::vector<std::string> targets = {dir.file("plain.exe"), join_path(own_folder(), "fakeapp.exe")};
  // The third target's name is UTF-8 for "Café app.exe". It is tried only when the ANSI code page
  // is 1252.
  if (GetACP() == 1252) targets.push_back(dir.file("Caf\xc3\xa9 app.exe"));
  int n = 0;
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    std::string lnk = join_path(dir.path, "link" + std::to_string(n++) + ".lnk");
    ASSERT_TRUE(make_shortcut(lnk, target));
    auto read = parse_lnk_target(lnk);
    ASSERT_TRUE(read.has_value());
    // The comparison ignores case, so the reader may return the path in a different case than the
    // one it was saved with.
    EXPECT_EQ(CompareStringOrdinal(widen(*read).c_str(), -1, widen(target).c_str(), -1, TRUE), CSTR_EQUAL) << *read;
  }
}

TEST(InstalledApps, TheScanFindsTheStartMenuAppPathsAndPackagedApps) {
  reset_catalogue();  // a scan cached by an earlier test knows nothing of this one's apps
  // A copy of the fake app behind a shortcut in the user's Start menu.
  std::string exe = join_path(own_folder(), "hushdenfake.exe");
  ASSERT_TRUE(CopyFileW(widen(join_path(own_folder(), "fakeapp.exe")).c_str(), widen(exe).c_str(), FALSE));
  auto dirs = START_MENU_DIRS();
  // The test expects exactly two Start menu folders and puts its shortcut in the second.
  ASSERT_EQ(dirs.size(), 2u);
  std::string folder = join_path(dirs[1], "Hushden catalogue test");
  make_folders(folder);
  ASSERT_TRUE(make_shortcut(join_path(folder, "Hushden Fake.lnk"), exe));
  // An empty .lnk sits beside the real shortcut. The expectations below still require the real one
  // to be found despite it.
  write_file_durably(join_path(folder, "Empty.lnk"), "", nullptr);

  TempFolder package("hushden-package-test");
  std::string packaged = package.file("PkgApp.exe");
  UserKeys keys;
  const std::string app_paths = std::string(APP_PATHS_KEY);
  // The App Paths default value is quoted here. The expectation below wants it back without the
  // quotes.
  keys.text(app_paths + "\\hushden-probe.exe", "", "\"C:\\Probe\\probe.exe\"");
  HKEY typed = keys.make(app_paths + "\\hushden-dword.exe");
  DWORD five = 5;
  RegSetValueExW(typed, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&five), sizeof five);
  RegCloseKey(typed);
  keys.text(std::string(STORE_PACKAGES_KEY) + "\\Hushden.Test_1.0_x64", "PackageRootFolder", package.path);

  InstalledAppsScan scan = scan_installed_apps();
  EXPECT_TRUE(scan.start_menu.count("hushdenfake.exe"));
  // Scan results are keyed by lower-case file name and map to the full path. "PkgApp.exe" is
  // looked up as "pkgapp.exe" for the same reason.
  EXPECT_EQ(scan.paths["hushdenfake.exe"], exe);
  EXPECT_EQ(scan.paths["hushden-probe.exe"], "C:\\Probe\\probe.exe");
  EXPECT_EQ(scan.paths["hushden-dword.exe"], "hushden-dword.exe");  // the value of the wrong type is skipped
  EXPECT_EQ(scan.paths["pkgapp.exe"], packaged);
  EXPECT_TRUE(scan.paths.count("windows_tests.exe"));  // a running process

  auto discovered = discovered_apps();
  EXPECT_EQ(discovered["hushdenfake.exe"], exe);
  // "Fake App" is the description in fakeapp.exe's version resource, which the copy carries.
  EXPECT_EQ(app_display_name("hushdenfake.exe"), "Fake App");
  EXPECT_EQ(find_exe_via_start_menu("hushdenfake.exe"), exe);

  std::error_code ec;
  // The shortcut folder and the copied exe are not owned by TempFolder, so they are removed by
  // hand. A failed ASSERT above leaves them behind.
  fs::remove_all(to_path(folder), ec);
  DeleteFileW(widen(exe).c_str());
}

TEST(InstalledApps, RegistryTextsOfEachType) {
  UserKeys keys;
  const std::string path = "Software\\Hushden catalogue test";
  keys.text(path, "plain", "C:\\x.exe");
  keys.text(path, "expanded", "%WINDIR%\\x.exe", REG_EXPAND_SZ);
  HKEY key = keys.make(path + "\\Sub");
  DWORD one = 1;
  RegSetValueExW(key, L"number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);

  RegistryKey open = open_registry_key(RegistryHive::CURRENT_USER, path);
  ASSERT_TRUE(open);
  EXPECT_EQ(registry_text(open, "plain"), "C:\\x.exe");
  // A REG_EXPAND_SZ value comes back with its variables expanded, using the process's own WINDIR.
  EXPECT_EQ(registry_text(open, "expanded"), env_var("WINDIR").value_or("") + "\\x.exe");
  EXPECT_EQ(registry_text(open, "missing"), std::nullopt);
  EXPECT_EQ(registry_subkeys(open), std::vector<std::string>{"Sub"});
  RegistryKey sub = open_registry_key(open, "Sub");
  // A REG_DWORD value is not text, so it reads as nullopt just like a missing value.
  EXPECT_EQ(registry_text(sub, "number"), std::nullopt);
  // A RegistryKey tests false when the key could not be opened.
  EXPECT_FALSE(open_registry_key(open, "Nothing"));
}

TEST(InstalledApps, FileDescriptionComesFromTheVersionResource) {
  EXPECT_EQ(file_description(join_path(own_folder(), "fakeapp.exe")), "Fake App");
  EXPECT_EQ(file_description(join_path(own_folder(), "keeper.exe")), std::nullopt);  // has none
  EXPECT_EQ(file_description(join_path(own_folder(), "no-such-program.exe")), std::nullopt);
}

}  // namespace
}  // namespace hushden
