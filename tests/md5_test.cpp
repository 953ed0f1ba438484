#include <gtest/gtest.h>

#include <string>

#include "common/md5.h"

namespace hushden {
namespace {

// The published test suite, whose lengths take both ways of padding the last block
// (one block when under 56 bytes are left, two otherwise) and input spanning blocks.
TEST(Md5, MatchesThePublishedValues) {
  const struct {
    std::string text, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // The edges of padding: 55 bytes still fit the length, 56 need a second block.
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      // Every byte counts: a NUL inside, and UTF-8 over 0x7f.
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
      {"c:\\users\\zo\xc3\xab\\calmvault", "4b5b43cf860e43398b891168ce063042"},
  };
  for (const auto& c : cases) EXPECT_EQ(md5_hex(c.text), c.digest) << c.text;
}

}  // namespace
}  // namespace hushden
