// App icons against the simulated Windows: extraction into the disk cache, its
// sizes and grey copies, what the cache answers without a new extraction, packaged
// logos, and requests answered by a worker.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/worker.h"
#include "common/files.h"
#include "icons/icons.h"
#include "support/fixture.h"
#include "toolkit/headless/headless.h"
#include "winlayer/sim/sim.h"

namespace hushden {
namespace {

using sim::world;

constexpr tk::Colour HALF_RED{200, 40, 40, 128};

class Icons : public testing::ProgramTest {
 protected:
  std::string exe(const std::string& relative, std::optional<tk::Colour> icon = HALF_RED) {
    std::string path = join_path(temp_dir(), relative);
    make_folders(parent_folder(path));
    write_text(path, "MZ");
    if (icon) sim::set_file_icon(path, {icon->r, icon->g, icon->b, icon->a});
    return path;
  }
  std::string cached(const std::string& name, const std::string& suffix) { return icon_cache_file(name, suffix); }
  // An icon as the program asks for it: at once when known, else once a worker has
  // extracted it.
  tk::ImageRef icon(const std::string& name, int size = ICON_SIZE, bool grey = true) {
    std::optional<tk::ImageRef> got;
    request_icon(name, size, grey, [&got](tk::ImageRef image) { got = image; });
    for (int i = 0; !got && i < 50; ++i) {
      EXPECT_TRUE(wait_for_workers(30000));
      tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
    }
    EXPECT_TRUE(got.has_value()) << name;
    return got.value_or(nullptr);
  }
  size_t count_log(const std::string& text) {
    size_t n = 0;
    for (const auto& m : log_messages()) n += m == text;
    return n;
  }
};

TEST_F(Icons, FirstRequestWritesFourFilesAndLaterOnesComeFromMemory) {
  sim::add_process("writer.exe", {.executable_path = exe("apps/writer.exe")});

  tk::ImageRef grey = icon("writer.exe");
  ASSERT_TRUE(grey);
  EXPECT_EQ(count_log("Extracted icon for writer.exe (running process)"), 1u);
  for (auto [suffix, size] : {std::pair{"colour", 24}, {"grey", 24}, {"large", 32}, {"large.grey", 32}}) {
    tk::ImageRef file = tk::load_png(cached("writer.exe", suffix));
    ASSERT_TRUE(file) << suffix;
    EXPECT_EQ(file->width, size) << suffix;
    EXPECT_EQ(file->height, size) << suffix;
  }
  // The grey copy: luma of the colour with the colour's transparency.
  const uint8_t* p = &grey->rgba[(12 * 24 + 12) * 4];
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_NEAR(p[0], 0.299 * 200 + 0.587 * 40 + 0.114 * 40, 1.0);
  EXPECT_EQ(p[3], 128);
  tk::ImageRef colour = icon("writer.exe", ICON_SIZE, false);
  EXPECT_EQ(colour->rgba[(12 * 24 + 12) * 4], 200);
  EXPECT_EQ(icon("writer.exe", LIST_ICON_SIZE, false)->width, 16);
  EXPECT_EQ(icon("writer.exe", GRID_ICON_SIZE, false)->width, 32);

  // From memory: the files may go, the same image comes back, nothing is extracted.
  remove_file(cached("writer.exe", "colour"));
  EXPECT_EQ(icon("writer.exe"), grey);
  EXPECT_EQ(count_log("Extracted icon for writer.exe (running process)"), 1u);
}

TEST_F(Icons, TheDiskCacheAnswersAcrossRunsAndIsRewrittenWhenHalfOfItIsMissing) {
  sim::add_process("writer.exe", {.executable_path = exe("apps/writer.exe")});
  ASSERT_TRUE(icon("writer.exe"));
  reset_icon_cache();  // a new run
  ASSERT_TRUE(icon("writer.exe", ICON_SIZE, false));
  EXPECT_EQ(count_log("Extracted icon for writer.exe (running process)"), 1u);

  // Only one of the two strip files left: all four are written again.
  reset_icon_cache();
  remove_file(cached("writer.exe", "grey"));
  remove_file(cached("writer.exe", "large.grey"));
  ASSERT_TRUE(icon("writer.exe", ICON_SIZE, false));
  EXPECT_EQ(count_log("Extracted icon for writer.exe (running process)"), 2u);
  EXPECT_TRUE(file_exists(cached("writer.exe", "grey")));
  EXPECT_TRUE(file_exists(cached("writer.exe", "large.grey")));

  // A grid request with only the large colour file makes its grey copy, no extraction.
  reset_icon_cache();
  remove_file(cached("writer.exe", "large.grey"));
  ASSERT_TRUE(icon("writer.exe", GRID_ICON_SIZE, true));
  EXPECT_TRUE(file_exists(cached("writer.exe", "large.grey")));
  EXPECT_EQ(count_log("Extracted icon for writer.exe (running process)"), 2u);
}

TEST_F(Icons, SourcesAreTriedInOrderAndFailuresAreRememberedForTheRun) {
  // The first running process gives no icon, the second does.
  sim::add_process("chat.exe", {.executable_path = exe("one/chat.exe", std::nullopt)});
  sim::add_process("chat.exe", {.denies_access = true});
  sim::add_process("chat.exe", {.executable_path = exe("two/chat.exe", tk::Colour{0, 0, 255, 255})});
  tk::ImageRef chat = icon("chat.exe", ICON_SIZE, false);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->rgba[2], 255);

  // No source has an icon: absent, logged once, not searched for again.
  sim::add_process("plain.exe", {.executable_path = exe("apps/plain.exe", std::nullopt)});
  EXPECT_FALSE(icon("plain.exe"));
  EXPECT_FALSE(icon("plain.exe"));
  EXPECT_FALSE(icon("plain.exe", LIST_ICON_SIZE, false));
  EXPECT_EQ(count_log("No icon extracted for plain.exe"), 1u);

  // A damaged cache file is no icon, with its reason.
  make_folders(paths().ICON_CACHE_DIR);
  write_text(cached("broken.exe", "colour"), "\x89PNG not really");
  write_text(cached("broken.exe", "grey"), "");
  EXPECT_FALSE(icon("broken.exe", ICON_SIZE, false));
  ASSERT_FALSE(log_messages().empty());
  EXPECT_TRUE(log_messages().back().starts_with("Could not load cached icon for broken.exe: ")) << log_messages().back();
}

TEST_F(Icons, PackagedLogoChoice) {
  auto folder = [&](const std::string& name, std::vector<std::string> files) {
    std::string f = join_path(temp_dir(), name);
    make_folders(f);
    for (const auto& file : files) write_text(join_path(f, file), "");
    return f;
  };
  std::vector<std::string> full;
  for (std::string size : {"16", "24", "32", "48", "256"}) {
    full.push_back("Square44x44Logo.targetsize-" + size + ".png");
    full.push_back("Square44x44Logo.targetsize-" + size + "_altform-unplated.png");
    full.push_back("Square44x44Logo.targetsize-" + size + "_contrast-black.png");
  }
  struct Case {
    std::string name;
    std::vector<std::string> files;
    std::optional<std::string> chosen;
  } cases[] = {
      {"full", full, "Square44x44Logo.targetsize-32.png"},
      {"small", {"Square44x44Logo.targetsize-16.png", "SQUARE44x44LOGO.targetsize-24.png"},
       "SQUARE44x44LOGO.targetsize-24.png"},
      {"unsized", {"Square44x44Logo.scale-200.png", "Square44x44Logo.png", "Square44x44Logo.jpg"},
       "Square44x44Logo.png"},
      {"contrast", {"Square44x44Logo_contrast-white.png", "Square44x44Logo.targetsize-48_contrast-black.png"},
       "Square44x44Logo.targetsize-48_contrast-black.png"},
      {"none", {"Other.png"}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = pick_packaged_logo(folder(c.name, c.files), "Square44x44Logo.png");
    if (!c.chosen)
      EXPECT_FALSE(got) << c.name;
    else
      EXPECT_EQ(got.value_or(""), join_path(join_path(temp_dir(), c.name), *c.chosen)) << c.name;
  }
}

TEST_F(Icons, PackagedAppWithoutIconInItsExeUsesTheManifestLogo) {
  std::string root = join_path(temp_dir(), "Vendor.Notes_1.0_x64__abcdefghjkmnp");
  std::string notes = exe("Vendor.Notes_1.0_x64__abcdefghjkmnp/App/bin/Notes.exe", std::nullopt);
  // No Square44x44Logo attribute: the Logo element names the file.
  write_text(join_path(root, "AppxManifest.xml"),
             "<Package><Properties><Logo>Assets\\StoreLogo.png</Logo></Properties></Package>");
  make_folders(join_path(root, "Assets"));
  tk::Image green{40, 40, {}};
  for (int i = 0; i < 40 * 40; ++i) green.rgba.insert(green.rgba.end(), {0, 180, 0, 255});
  ASSERT_TRUE(tk::save_png(green, join_path(root, "Assets/StoreLogo.scale-100.png")));

  EXPECT_EQ(find_package_root(notes).value_or(""), root);
  ASSERT_TRUE(save_icon_from_exe("notes.exe", notes));
  tk::ImageRef colour = tk::load_png(cached("notes.exe", "colour"));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->rgba[1], 180);
  // Four folders up is too far.
  EXPECT_EQ(find_package_root(exe("Vendor.Notes_1.0_x64__abcdefghjkmnp/a/b/c/d.exe", std::nullopt)).value_or(""), root);
  EXPECT_FALSE(find_package_root(exe("Vendor.Notes_1.0_x64__abcdefghjkmnp/a/b/c/d/e.exe", std::nullopt)));
}

TEST_F(Icons, RequestsAreAnsweredByAWorkerAndWaitForOneExtraction) {
  std::string writer = exe("apps/writer.exe");
  std::vector<tk::ImageRef> answers;
  int calls = 0;
  auto keep = [&](tk::ImageRef image) {
    ++calls;
    answers.push_back(image);
  };
  request_icon("writer.exe", ICON_SIZE, true, keep, writer);
  request_icon("writer.exe", GRID_ICON_SIZE, false, keep, writer);
  EXPECT_EQ(calls, 0);  // nothing on the calling thread
  EXPECT_EQ(app_icon(writer, LIST_ICON_SIZE, false, keep), nullptr);
  ASSERT_TRUE(wait_for_workers(30000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  ASSERT_EQ(calls, 3);
  EXPECT_EQ(answers[0]->width, 24);
  EXPECT_EQ(answers[1]->width, 32);
  EXPECT_EQ(answers[2]->width, 16);
  EXPECT_EQ(count_log("Extracted icon for writer.exe (" + writer + ")"), 1u);
  // Known now: answered at once.
  EXPECT_EQ(app_icon(writer, ICON_SIZE, true), answers[0]);

  // An executable without an icon is answered as absent, later.
  std::string bare = exe("apps/bare.exe", std::nullopt);
  EXPECT_EQ(app_icon(bare, ICON_SIZE, false, keep), nullptr);
  ASSERT_TRUE(wait_for_workers(30000));
  tk::headless::advance(WORKER_COLLECT_INTERVAL_MS);
  ASSERT_EQ(calls, 4);
  EXPECT_EQ(answers[3], nullptr);
}

TEST_F(Icons, LanczosKeepsFlatColourAndLendsNoColourFromTransparency) {
  // Left half opaque blue, right half transparent red: the red never shows.
  tk::Image half{32, 32, {}};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      half.rgba.insert(half.rgba.end(), x < 16 ? std::initializer_list<uint8_t>{0, 0, 255, 255}
                                               : std::initializer_list<uint8_t>{255, 0, 0, 0});
  tk::ImageRef small = tk::resized_lanczos(half, 24, 24);
  ASSERT_TRUE(small);
  for (int x = 0; x < 24; ++x) {
    const uint8_t* p = &small->rgba[(12 * 24 + x) * 4];
    if (p[3] > 0) { EXPECT_EQ(p[0], 0) << x; }
    if (x < 10) { EXPECT_EQ(p[2], 255) << x; }
  }
  EXPECT_EQ(small->rgba[3], 255);
  EXPECT_EQ(small->rgba[(12 * 24 + 23) * 4 + 3], 0);
  EXPECT_FALSE(tk::resized_lanczos(half, 0, 24));
}

}  // namespace
}  // namespace hushden
