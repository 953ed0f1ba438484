// The manifest matchers against the patterns they follow, with std::regex as the
// yardstick: hand-picked manifests first, then many random texts built from the
// patterns' own pieces, where a difference in leftmost-first rules, case folding or
// character classes shows at once.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>

#include "catalogue/launch.h"
#include "catalogue/manifest.h"
#include "icons/icons.h"

namespace hushden {
namespace {

using Matcher = std::optional<std::string> (*)(std::string_view);

// Reference matcher. Each pattern is compiled once, ignoring case, and cached by its pointer; the
// result is the first capture group of the leftmost match, or nullopt.
std::optional<std::string> by_regex(const std::string& text, const char* pattern) {
  static std::map<const char*, std::regex> compiled;
  auto it = compiled.find(pattern);
  if (it == compiled.end()) it = compiled.emplace(pattern, std::regex(pattern, std::regex::icase)).first;
  std::smatch m;
  if (!std::regex_search(text, m, it->second)) return std::nullopt;
  return m[1].str();
}

// The leading space means the attribute name must follow a separator, so a longer name ending in
// "Executable" or "Id" does not match.
std::optional<std::string> executable(std::string_view t) { return manifest::quoted_value(t, " Executable=\""); }
std::optional<std::string> app_id(std::string_view t) { return manifest::quoted_value(t, " Id=\""); }
std::optional<std::string> list_entry(std::string_view t) { return manifest::quoted_value(t, "AppListEntry=\""); }

struct Case {
  const char* name;
  const char* pattern;
  Matcher matcher;
};
// Pairs each matcher with the pattern it must agree with; the name labels failures.
const Case CASES[] = {
    {"identity", MANIFEST_IDENTITY_RE, manifest::identity_name},
    {"executable", MANIFEST_EXECUTABLE_RE, executable},
    {"id", MANIFEST_APPLICATION_ID_RE, app_id},
    {"list entry", MANIFEST_APP_LIST_ENTRY_RE, list_entry},
    {"logo", MANIFEST_LOGO_RE, manifest::square_logo},
    {"fallback logo", MANIFEST_FALLBACK_LOGO_RE, manifest::fallback_logo},
    {"target size", TARGETSIZE_RE, manifest::target_size},
};

// Whole matches of the application pattern, in text order, as the reference for
// application_elements.
std::vector<std::string> regex_elements(const std::string& text) {
  static const std::regex re(MANIFEST_APPLICATION_RE, std::regex::icase);
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back(it->str());
  return out;
}

std::vector<std::string> own_elements(const std::string& text) {
  std::vector<std::string> out;
  for (std::string_view e : manifest::application_elements(text)) out.emplace_back(e);
  return out;
}

// Requires a letter followed by at least one more scheme character before the colon, so "a:" and
// "C:\x.exe" do not count.
bool scheme_by_regex(const std::string& text) {
  return std::regex_search(text, std::regex(R"re(^[A-Za-z][A-Za-z0-9+.\-]+:)re"));
}

// The upper-case APPLICATION must count while ApplicationExtension must not, and the spaces around
// '=' before the logo value must be accepted.
TEST(Manifest, ReadsARealManifestAsThePatternsDo) {
  const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<Package xmlns="http://schemas.microsoft.com/appx/manifest/foundation/windows10">
  <Identity Name="Microsoft.WindowsNotepad" Publisher="CN=Microsoft" Version="11.2410.21.0" />
  <Properties><Logo>Assets\StoreLogo.png</Logo></Properties>
  <Applications>
    <Application Id="App" Executable="Notepad\Notepad.exe" EntryPoint="Windows.FullTrustApplication">
      <uap:VisualElements DisplayName="Notepad" Square44x44Logo = "Assets\AppList.png" AppListEntry="default"/>
    </Application>
    <ApplicationExtension Id="Other"/>
    <APPLICATION Id="Hidden" Executable="helper.exe"><uap:VisualElements AppListEntry="none"/></APPLICATION>
  </Applications>
</Package>)";
  EXPECT_EQ(manifest::identity_name(xml), "Microsoft.WindowsNotepad");
  EXPECT_EQ(manifest::square_logo(xml), "Assets\\AppList.png");
  // The fallback comes from the Properties Logo element.
  EXPECT_EQ(manifest::fallback_logo(xml), "Assets\\StoreLogo.png");
  auto elements = own_elements(xml);
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(app_id(elements[1]), "Hidden");
  EXPECT_EQ(list_entry(elements[1]), "none");
  EXPECT_EQ(elements, regex_elements(xml));
  for (const Case& c : CASES) EXPECT_EQ(c.matcher(xml), by_regex(xml, c.pattern)) << c.name;
}

TEST(Manifest, SmallCasesMatchThePatterns) {
  // Each text tests one edge case, noted beside it; the empty text is included too.
  const char* const texts[] = {
      "<Identity Name=\"\" Name=\"second\">",       // an empty value is passed over
      "<Identity >Name=\"after the tag\"",           // not past the element's end
      "<Identity PublisherName=\"P\" Name=\"N\">",  // the first name=" of any attribute
      "<identity name=\"a>b\"",                     // '>' inside the value is fine
      "<Identity\tName=\"tab\">",                   // the space is a space
      "Square44x44Logo\n=\t\"x\"", "Square44x44Logo = \"\" Square44x44Logo=\"y\"", "<Logo></Logo><LOGO>z</logo>",
      "<Logo>a<b</Logo>", "icon.targetsize-.png icon.TargetSize-48_altform.png", "targetsize-0123456789012",
      " Executable=\"a\"\" Executable=\"b\"", "<Application/><Application_x/><application>x</Application>",
      "<Application", "<Application Id=\"a\">/>", "",
  };
  for (const char* text : texts) {
    std::string t = text;
    for (const Case& c : CASES) EXPECT_EQ(c.matcher(t), by_regex(t, c.pattern)) << c.name << " on " << t;
    EXPECT_EQ(own_elements(t), regex_elements(t)) << t;
  }
}

TEST(Manifest, RandomTextsMatchThePatterns) {
  static const char* const PIECES[] = {
      "<Identity ", "<identity", "Name=\"", "NAME=\"", "\"", ">", "<", "/", "/>", "</Application>", "<Application",
      "<APPLICATION", "_", "x", "7", " ", "\n", "=", " Executable=\"", " id=\"", "AppListEntry=\"", "Square44x44Logo",
      "<Logo>", "</LOGO>", "targetsize-", "TARGETSIZE-", "\t", "\xC3\x89", "\xFF",
  };
  // The fixed seed makes any failure replay. Texts of up to 14 pieces, including non-ASCII bytes,
  // are tested 3000 times, and ASSERT stops at the first mismatch.
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<size_t> pick(0, std::size(PIECES) - 1);
  std::uniform_int_distribution<int> count(0, 14);
  for (int round = 0; round < 3000; ++round) {
    std::string t;
    for (int n = count(rng); n > 0; --n) t += PIECES[pick(rng)];
    for (const Case& c : CASES) ASSERT_EQ(c.matcher(t), by_regex(t, c.pattern)) << c.name << " on " << t;
    ASSERT_EQ(own_elements(t), regex_elements(t)) << t;
  }
}

TEST(Manifest, PublisherIdsAndSchemes) {
  const std::regex publisher(PUBLISHER_ID_RE);
  // The whole id is compared with regex_match, so the short, long, hyphenated and empty ids must
  // all be judged alike.
  for (const char* id : {"8wekyb3d8bbwe", "8WEKYB3D8BBWE", "8wekyb3d8bbw", "8wekyb3d8bbwe1", "8wekyb3d8bb-e", ""})
    EXPECT_EQ(manifest::is_publisher_id(id), std::regex_match(std::string(id), publisher)) << id;
  for (const char* command : {"msteams:", "ms-settings:display", "a:", "ab:", "shell:::{123}", "C:\\x.exe", "1a:",
                              "a+b.c-d:x", "chrome", "x y:", ":", "zz"})
    EXPECT_EQ(manifest::starts_with_scheme(command), scheme_by_regex(command)) << command;
  // Commands starting with a scheme count as protocols; drive-letter paths do not.
  EXPECT_TRUE(is_protocol_command("ms-settings:"));
  EXPECT_FALSE(is_protocol_command("C:\\Windows\\notepad.exe"));
}

}  // namespace
}  // namespace hushden
