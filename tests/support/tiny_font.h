// The smallest TrueType font that draws: one character, a filled square a thousand
// units to the em (800 wide and tall, standing on the baseline), for tests that need a
// font file holding a character no installed font has.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hushden::testing {

inline std::string tiny_font(char32_t character) {
  auto u16 = [](std::string& out, int v) {
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
  };
  auto u32 = [&](std::string& out, uint32_t v) {
    u16(out, int(v >> 16));
    u16(out, int(v & 0xFFFF));
  };
  // Glyph 1: one contour of four points on the curve (flags 1: 16-bit deltas).
  std::string glyf;
  for (int v : {1, 100, 0, 900, 800}) u16(glyf, v);  // contours, bounding box
  u16(glyf, 3);                                       // the contour's last point
  u16(glyf, 0);                                       // no instructions
  glyf += std::string(4, '\x01');
  for (int dx : {100, 800, 0, -800}) u16(glyf, dx);
  for (int dy : {0, 0, 800, 0}) u16(glyf, dy);

  std::string head;
  u32(head, 0x00010000);
  u32(head, 0x00010000);
  u32(head, 0);
  u32(head, 0x5F0F3CF5);
  u16(head, 0);
  u16(head, 1000);  // units per em
  head += std::string(16, '\0');
  for (int v : {100, 0, 900, 800, 0, 8, 2, 0, 0}) u16(head, v);  // box, style, sizes, short offsets

  std::string hhea;
  u32(hhea, 0x00010000);
  for (int v : {800, -200, 0, 1000, 0, 0, 900, 1, 0, 0, 0, 0, 0, 0, 0}) u16(hhea, v);
  u16(hhea, 2);  // both glyphs have their metrics

  std::string hmtx;
  for (int v : {1000, 0, 1000, 100}) u16(hmtx, v);
  std::string loca;
  for (int v : {0, 0, int(glyf.size() / 2)}) u16(loca, v);
  std::string maxp;
  u32(maxp, 0x00005000);
  u16(maxp, 2);

  // cmap: Windows Unicode, format 4, the character and the closing segment.
  const int code = int(character);
  std::string cmap;
  for (int v : {0, 1, 3, 1}) u16(cmap, v);
  u32(cmap, 12);
  for (int v : {4, 32, 0, 4, 4, 1, 0, code, 0xFFFF, 0, code, 0xFFFF, (1 - code) & 0xFFFF, 1, 0, 0}) u16(cmap, v);

  const std::vector<std::pair<std::string, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea}, {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
  std::string font;
  u32(font, 0x00010000);
  for (int v : {int(tables.size()), 64, 2, 48}) u16(font, v);
  uint32_t offset = uint32_t(12 + 16 * tables.size());
  std::string body;
  for (const auto& [tag, data] : tables) {
    font += tag;
    u32(font, 0);
    u32(font, offset + uint32_t(body.size()));
    u32(font, uint32_t(data.size()));
    body += data;
    body.append((4 - body.size() % 4) % 4, '\0');
  }
  return font + body;
}

}  // namespace hushden::testing
