// The shortcut reader on hand-made bytes: where the link-info block is, which of its
// paths is read, what has no target, and bytes that are cut short or random.
#include "catalogue/lnk.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "support/fixture.h"
#include "support/lnk_fixture.h"

namespace hushden {
namespace {

using testing::lnk_bytes;
using testing::LnkFixture;

const std::string APP = "C:\\Apps\\Writer\\writer.exe";

TEST(LnkTarget, ReadsTheLocalPathWhereTheLayoutPutsIt) {
  struct Case {
    const char* what;
    LnkFixture f;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"ANSI path right after the header", {.ansi_path = APP}, APP},
      {"an empty ID list", {.id_list_bytes = 0, .ansi_path = APP}, APP},
      {"an ID list of 300 bytes", {.id_list_bytes = 300, .ansi_path = APP}, APP},
      {"a 36-byte link-info header without a Unicode path", {.info_header_size = 36, .ansi_path = APP}, APP},
      {"the Unicode path wins over the ANSI one",
       {.info_header_size = 36, .ansi_path = "C:\\OLD.EXE", .unicode_path = u"C:\\Écrire\\日本語.exe"},
       "C:\\Écrire\\日本語.exe"},
      {"a 28-byte header has no Unicode offset, whatever follows",
       {.info_header_size = 28, .ansi_path = APP, .unicode_path = u"C:\\other.exe"},
       APP},
      {"a one-letter Unicode path", {.info_header_size = 36, .unicode_path = u"A"}, "A"},
      // A unit whose low byte is zero after one whose high byte is zero: the zero
      // pair between them is not the terminator.
      {"U+4E00 after a letter", {.info_header_size = 36, .unicode_path = u"C:\\A一\\b.exe"}, "C:\\A一\\b.exe"},
      {"an ANSI path in the Western code page", {.ansi_path = "C:\\Caf\xe9\\app.exe"}, "C:\\Café\\app.exe"},
      {"another header size", {.header_size = 75, .ansi_path = APP}, std::nullopt},
      {"no link info", {.link_info = false, .ansi_path = APP}, std::nullopt},
      {"a network-only target", {.info_flags = 2, .ansi_path = APP}, std::nullopt},
      {"an ANSI path without its zero byte", {.ansi_path = APP, .terminate = false}, std::nullopt},
      {"a Unicode path without its zero unit",
       {.info_header_size = 36, .unicode_path = u"C:\\a.exe", .terminate = false},
       std::nullopt},
      {"a lone surrogate",
       {.info_header_size = 36, .unicode_path = std::u16string(u"C:\\") + char16_t(0xD800)},
       std::nullopt},
      {"an empty path", {.ansi_path = ""}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(lnk_target(lnk_bytes(c.f)), c.target);
  }
}

TEST(LnkTarget, TheIdListSizeDecidesWhereTheLinkInfoIs) {
  std::string bytes = lnk_bytes({.id_list_bytes = 4, .ansi_path = APP});
  ASSERT_EQ(lnk_target(bytes), APP);
  testing::put_u16(bytes, 76, 3);  // one byte short: the block is looked for at 81
  EXPECT_NE(lnk_target(bytes), APP);
  bytes[20] = 2;  // without the flag the list is taken for the block
  EXPECT_NE(lnk_target(bytes), APP);
}

TEST(LnkTarget, OffsetsBeyondTheFileGiveNothing) {
  for (uint32_t offset : {0x7FFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFF0u}) {
    std::string bytes = lnk_bytes({.info_header_size = 36, .unicode_path = u"C:\\a.exe"});
    testing::put_u32(bytes, 76 + 28, offset);
    EXPECT_EQ(lnk_target(bytes), std::nullopt);
    bytes = lnk_bytes({.ansi_path = APP});
    testing::put_u32(bytes, 76 + 16, offset);
    EXPECT_EQ(lnk_target(bytes), std::nullopt);
  }
  std::string huge_id_list = lnk_bytes({.ansi_path = APP});
  huge_id_list[20] = 3;
  testing::put_u16(huge_id_list, 76, 0xFFFF);
  EXPECT_EQ(lnk_target(huge_id_list), std::nullopt);
}

TEST(LnkTarget, CutShortOrRandomBytesNeverReadPastTheEnd) {
  // Each prefix of a well-formed shortcut is copied into a buffer of its own size,
  // so reading one byte too far shows under the address sanitizer.
  for (const auto& f : {LnkFixture{.id_list_bytes = 9, .ansi_path = APP},
                        LnkFixture{.info_header_size = 36, .ansi_path = APP, .unicode_path = u"C:\\x\\y.exe"}}) {
    std::string whole = lnk_bytes(f);
    for (size_t n = 0; n < whole.size(); ++n) {
      std::unique_ptr<char[]> exact(new char[n]);
      std::copy(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
      auto target = lnk_target(std::string_view(exact.get(), n));
      EXPECT_EQ(target, std::nullopt) << n << " of " << whole.size() << " bytes";
    }
  }
  std::mt19937 random(20260302);
  for (int i = 0; i < 3000; ++i) {
    size_t n = random() % 300;
    std::unique_ptr<char[]> bytes(new char[n]);
    for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<char>(random());
    // Most random files fail at the header: give many a valid start.
    if (n >= 24 && i % 2) {
      bytes[0] = 76, bytes[1] = bytes[2] = bytes[3] = 0;
      bytes[20] = static_cast<char>(random() % 4);
    }
    lnk_target(std::string_view(bytes.get(), n));
  }
}

class LnkFile : public testing::ProgramTest {};

TEST_F(LnkFile, ReadsAShortcutFileAndNothingFromBrokenOnes) {
  std::string good = file("good.lnk"), empty = file("empty.lnk");
  testing::write_lnk(good, {.ansi_path = APP});
  write_text(empty, "");
  EXPECT_EQ(parse_lnk_target(good), APP);
  EXPECT_EQ(parse_lnk_target(empty), std::nullopt);
  EXPECT_EQ(parse_lnk_target(file("missing.lnk")), std::nullopt);
  EXPECT_EQ(parse_lnk_target(temp_dir()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace hushden
