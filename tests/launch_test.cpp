// Starting apps against the simulated Windows: Store identities, the launch
// command's routes and their order, the executable fallback, and commands that must
// start nothing but what they name.
#include <gtest/gtest.h>

#include "catalogue/apps.h"
#include "catalogue/launch.h"
#include "common/files.h"
#include "common/text.h"
#include "support/fixture.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

using sim::world;

class Launching : public testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    world().environment["PATH"] = folder("bin");
    world().environment["PATHEXT"] = ".COM;.EXE;.BAT;.CMD";
  }
  // A path in the test's folder, with the platform's separators.
  std::string at(const std::string& relative) const {
    return path_text(to_path(join_path(temp_dir(), relative)).make_preferred());
  }
  std::string folder(const std::string& relative) {
    std::string path = at(relative);
    make_folders(path);
    return path;
  }
  std::string file(const std::string& relative, const std::string& text = "MZ") {
    std::string path = at(relative);
    make_folders(parent_folder(path));
    write_text(path, text);
    return path;
  }
  // The command interpreter, by its full path in the system folder.
  const std::string cmd = "\"C:\\Windows\\System32\\cmd.exe\"";
  // The requests that start something: shell opens and created processes.
  std::vector<std::string> starts() {
    std::vector<std::string> out;
    for (const auto& r : world().requests)
      if (r.starts_with("ShellExecuteExW ") || r.starts_with("CreateProcessW ")) out.push_back(r);
    return out;
  }
  std::string package(const std::string& folder_name, const std::string& manifest) {
    std::string exe = file("WindowsApps/" + folder_name + "/App/Notes.exe");
    write_text(join_path(parent_folder(parent_folder(exe)), "AppxManifest.xml"), manifest);
    store_installed_apps({{"notes.exe", exe}}, {});
    return exe;
  }
};

const std::string NOTES_MANIFEST = R"(<Package>
  <Identity Name="Vendor.Notes" Publisher="CN=x" Version="2.1.0.0"/>
  <Applications>
    <Application Id="Widget" Executable="App\Notes.exe"><uap:VisualElements AppListEntry="none"/></Application>
    <Application AppId="Other" Executable="App\Notes.exe"/>
    <Application Id="App" Executable="App\Notes.exe" EntryPoint="x"><uap:VisualElements/></Application>
  </Applications></Package>)";

TEST_F(Launching, StoreAppsLaunchByIdentityWhateverTheCommandSays) {
  package("Vendor.Notes.Renamed_2.1.0.0_x64__abcdefghjkmnp", NOTES_MANIFEST);
  world().store_app_ids.insert("Vendor.Notes_abcdefghjkmnp!App");
  start_app("notes.exe", "notes-command");
  EXPECT_EQ(starts(), std::vector<std::string>{"ShellExecuteExW shell:AppsFolder\\Vendor.Notes_abcdefghjkmnp!App"});
  EXPECT_EQ(log_messages().back(), "notes.exe is a Store app, launched as Vendor.Notes_abcdefghjkmnp!App");
  // Remembered: the manifest is not read again.
  remove_file(join_path(join_path(temp_dir(), "WindowsApps/Vendor.Notes.Renamed_2.1.0.0_x64__abcdefghjkmnp"),
                        "AppxManifest.xml"));
  EXPECT_EQ(store_app_id("notes.exe").value_or(""), "Vendor.Notes_abcdefghjkmnp!App");
}

TEST_F(Launching, OnlyAHiddenApplicationIsUsedAsTheLastChoice) {
  std::string manifest = NOTES_MANIFEST;
  manifest.erase(manifest.find("<Application Id=\"App\""));
  package("Vendor.Notes_2.1.0.0_x64__abcdefghjkmnp", manifest + "</Applications></Package>");
  EXPECT_EQ(store_app_id("notes.exe").value_or(""), "Vendor.Notes_abcdefghjkmnp!Widget");
  EXPECT_EQ(log_messages().back(),
            "notes.exe is a Store app with no listed entry, launched as Vendor.Notes_abcdefghjkmnp!Widget");
}

TEST_F(Launching, FoldersWithoutAValidPublisherAreNoStoreApps) {
  for (std::string publisher : {"ABCDEFGHJKMNP", "abcdefghjkmn", "abcdefghjkmnpq"}) {
    reset_launching();
    package("Vendor.Notes_2.1.0.0_x64__" + publisher, NOTES_MANIFEST);
    EXPECT_FALSE(store_app_id("notes.exe")) << publisher;
  }
  world().shell_schemes.insert("notes-command");
  world().requests.clear();
  start_app("notes.exe", "notes-command:");
  EXPECT_EQ(starts(), std::vector<std::string>{"ShellExecuteExW notes-command:"});
}

TEST_F(Launching, CommandRoutesInOrder) {
  std::string batch = file("bin/tool.cmd", "@echo off");
  std::string resolved = file("bin/editor.exe");
  file("bin/msteams:.exe");  // a protocol is never looked for as a file
  std::string registered = file("apps/winword.exe");
  sim::set_registry_text("HKCU\\" + std::string(APP_PATHS_KEY) + "\\winword.exe", "", registered);

  struct Case {
    std::string command;
    bool launched;
    std::vector<std::string> starts;
    std::string log;
  } cases[] = {
      // A NUL would end the command where Windows reads it: "run.cmd\0.bat" is no batch file.
      {batch + std::string("\0.bat", 5), false, {},
       "Could not launch " + hushden::quoted(batch + std::string("\0.bat", 5)) + ": it holds a NUL character"},
      {std::string("winword\0 & calc", 15), false, {}, "Could not launch 'winword\\0 & calc': it holds a NUL"},
      // A batch file on the PATH runs through cmd.exe without a console, never the shell.
      {"tool", true, {"CreateProcessW " + cmd + " /d /s /c \"\"" + batch + "\"\""},
       "Launched " + hushden::quoted(batch) + " without a console window"},
      // The shell first: App Paths names, protocols, full paths.
      {"winword", true, {"ShellExecuteExW winword"}, ""},
      {"mailto:", true, {"ShellExecuteExW mailto:"}, ""},
      {resolved, true, {"ShellExecuteExW " + resolved}, ""},
      // The shell refuses a bare name the PATH knows: opened by its path.
      {"editor", true, {"ShellExecuteExW editor", "ShellExecuteExW " + resolved},
       "Launched 'editor' via PATH (" + resolved + ")"},
      {"msteams:", false, {"ShellExecuteExW msteams:"}, "Could not launch 'msteams:': "},
      {"C:\\Missing\\app.exe", false, {"ShellExecuteExW C:\\Missing\\app.exe"}, "Could not launch 'C:\\\\Missing\\\\app.exe': "},
      // Text that a command line would act on stays one file name the shell cannot find.
      {"editor & calc", false, {"ShellExecuteExW editor & calc"}, "Could not launch 'editor & calc': "},
      {"\"editor\" | calc", false, {"ShellExecuteExW \"editor\" | calc"}, "Could not launch '\"editor\" | calc': "},
      {"%WINDIR%\\notepad.exe", false, {"ShellExecuteExW %WINDIR%\\notepad.exe"},
       "Could not launch '%WINDIR%\\\\notepad.exe': "},
  };
  for (const auto& c : cases) {
    world().requests.clear();
    EXPECT_EQ(launch_app(c.command), c.launched) << c.command;
    EXPECT_EQ(starts(), c.starts) << c.command;
    if (!c.log.empty()) { EXPECT_TRUE(log_messages().back().starts_with(c.log)) << log_messages().back(); }
  }
}

TEST_F(Launching, BatchFilesStayOneArgumentForTheCommandInterpreter) {
  std::string odd = file("bin/a&b (x).bat", "");
  EXPECT_TRUE(launch_without_a_console(odd));
  EXPECT_EQ(starts().back(), "CreateProcessW " + cmd + " /d /s /c \"\"" + odd + "\"\"");
  // The interpreter would expand a percent sign even inside quotes.
  world().requests.clear();
  EXPECT_FALSE(launch_without_a_console(file("bin/%PATH%.bat", "")));
  EXPECT_TRUE(starts().empty());
  EXPECT_TRUE(log_messages().back().starts_with("Could not launch ")) << log_messages().back();
  world().process_creation_fails = true;
  EXPECT_FALSE(launch_without_a_console(odd));
}

TEST_F(Launching, TheExecutableIsTheFallbackThroughTheVersionStub) {
  std::string versioned = file("Local/Chat/app-1.2.3/chat.exe");
  store_installed_apps({{"chat.exe", versioned}}, {});
  // The command fails: the stub one folder up starts when it exists.
  std::string stub = file("Local/Chat/chat.exe");
  start_app("chat.exe", "chat-missing");
  EXPECT_EQ(starts().back(), "ShellExecuteExW " + stub);
  EXPECT_EQ(log_messages().back(), "Launched chat.exe from its exe (" + stub + ")");
  remove_file(stub);
  world().requests.clear();
  // No command at all goes straight to the executable.
  start_app("chat.exe", std::nullopt);
  EXPECT_EQ(starts(), std::vector<std::string>{"ShellExecuteExW " + versioned});
  EXPECT_EQ(world().processes.rbegin()->second.name, "chat.exe");
  // No executable either: nothing happens.
  world().requests.clear();
  start_app("ghost.exe", std::nullopt);
  EXPECT_TRUE(starts().empty());
}

TEST_F(Launching, CommandLineArgumentsReadBackAsThemselves) {
  struct Case {
    std::string argument, written;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"\"&calc", "\"\\\"&calc\""},
      {"x&y|z", "x&y|z"},
      {"100%", "100%"},
      {"\t\\\\\"\\", "\"\t\\\\\\\\\\\"\\\\\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c_runtime_argument(c.argument), c.written) << c.argument;
    // Split as the C runtime splits, it is the one argument again.
    EXPECT_EQ(command_line_arguments("prog " + c_runtime_argument(c.argument)), std::vector<std::string>{c.argument})
        << c.argument;
  }
  EXPECT_EQ(command_line("powershell", {"-Command", "Write-Output 1"}), "powershell -Command \"Write-Output 1\"");
}

TEST_F(Launching, NothingHoldingANulIsHandedToWindows) {
  const std::string nul("a\0b", 3);
  std::string error;
  EXPECT_FALSE(shell_open(nul, &error));
  EXPECT_EQ(error, HOLDS_A_NUL);
  EXPECT_FALSE(start_process_without_console("prog " + nul, &error));
  world().child_answer = [](const sim::ChildRun&) { return std::optional<std::string>("answer"); };
  EXPECT_FALSE(run_hidden_process("prog", {nul}, {}, 1000, &error));
  EXPECT_FALSE(run_hidden_process("prog", {}, {{"NAME", nul}}, 1000, &error));
  EXPECT_TRUE(starts().empty());
  EXPECT_TRUE(world().child_runs.empty());
  // A launch command with a NUL in the settings starts nothing by it.
  file("bin/run.cmd", "@echo off");
  start_app("tool.exe", at("bin/run.cmd") + std::string("\0.bat", 5));
  EXPECT_TRUE(starts().empty());
}

}  // namespace
}  // namespace hushden
