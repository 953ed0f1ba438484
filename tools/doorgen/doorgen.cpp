// Draws the five frames of the tray's door, from closed (door1) to open (door5),
// and writes each as an .ico file with 16, 24, 32, 48 and 256 pixel images; and the
// program's own icon (hushden.ico, the half-open door3) with its 256 pixel image as
// PNG, as Windows keeps large icon images, so that the executable's resources stay
// small: each image an icon is drawn from is read out of them, and under Wine the
// blocks around it come into memory too.
// Usage: doorgen OUTPUT_FOLDER
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

struct Rgba {
  double r, g, b, a;
};

struct Point {
  double x, y;
};

bool inside(const std::vector<Point>& poly, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > y) != (poly[j].y > y) &&
        x < (poly[j].x - poly[i].x) * (y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

// The colour of one point of frame k (0 closed … 4 open) in unit coordinates.
Rgba sample(int k, double x, double y) {
  const Rgba clear{0, 0, 0, 0};
  const Rgba outline{0.12, 0.12, 0.13, 1};
  const Rgba frame{0.93, 0.93, 0.94, 1};
  const Rgba light{1.0, 0.80, 0.36, 1};
  const Rgba panel{0.78, 0.79, 0.81, 1};
  const Rgba panel_edge{0.55, 0.56, 0.59, 1};
  // The doorway, its frame and outline.
  const double L = 0.20, R = 0.80, T = 0.06, B = 0.96, fw = 0.07, ow = 0.035;
  if (x < L - ow || x > R + ow || y < T - ow || y > B) return clear;
  if (x < L || x > R || y < T) return outline;
  const double il = L + fw, ir = R - fw, it = T + fw;
  if (x < il || x > ir || y < it) return (x < il - ow * 0.6 || x > ir + ow * 0.6 || y < it - ow * 0.6) ? frame : outline;
  // Inside the doorway: the panel swings open on its left hinge.
  const double f = k / 4.0, angle = f * 1.35;
  const double width = (ir - il) * std::cos(angle);
  const double lift = (B - it) * 0.10 * std::sin(angle);
  std::vector<Point> door = {{il, it}, {il + width, it + lift}, {il + width, B - lift}, {il, B}};
  if (inside(door, x, y)) {
    double edge = 0.035;
    bool at_edge = x > il + width - edge || y < it + lift * (x - il) / (width > 0 ? width : 1) + edge * 0.6;
    double knob_x = il + width * 0.82, knob_y = (it + B) / 2;
    if (f < 0.8 && std::hypot(x - knob_x, (y - knob_y) * 0.9) < 0.035) return outline;
    return at_edge ? panel_edge : panel;
  }
  return f == 0 ? panel : light;
}

std::vector<uint8_t> render(int k, int size) {
  std::vector<uint8_t> bgra(size_t(size) * size * 4);
  const int ss = 4;
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < ss; ++sy)
        for (int sx = 0; sx < ss; ++sx) {
          Rgba c = sample(k, (px + (sx + 0.5) / ss) / size, (py + (sy + 0.5) / ss) / size);
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      const double n = ss * ss;
      uint8_t* o = &bgra[(size_t(py) * size + px) * 4];
      double alpha = a / n;
      o[0] = uint8_t(std::lround(alpha > 0 ? b / a * 255 : 0));
      o[1] = uint8_t(std::lround(alpha > 0 ? g / a * 255 : 0));
      o[2] = uint8_t(std::lround(alpha > 0 ? r / a * 255 : 0));
      o[3] = uint8_t(std::lround(alpha * 255));
    }
  return bgra;
}

void put16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(x & 255);
  v.push_back((x >> 8) & 255);
}
void put32(std::vector<uint8_t>& v, unsigned x) {
  put16(v, x & 0xffff);
  put16(v, x >> 16);
}

// One icon image: a 32-bit bottom-up DIB followed by its 1-bit AND mask.
std::vector<uint8_t> dib(const std::vector<uint8_t>& bgra, int size) {
  std::vector<uint8_t> v;
  const int mask_stride = ((size + 31) / 32) * 4;
  put32(v, 40);
  put32(v, size);
  put32(v, size * 2);
  put16(v, 1);
  put16(v, 32);
  put32(v, 0);
  put32(v, size * size * 4 + mask_stride * size);
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  for (int y = size - 1; y >= 0; --y)
    v.insert(v.end(), bgra.begin() + size_t(y) * size * 4, bgra.begin() + size_t(y + 1) * size * 4);
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(mask_stride, 0);
    for (int x = 0; x < size; ++x)
      if (bgra[(size_t(y) * size + x) * 4 + 3] == 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// One icon image as PNG (straight RGBA, top-down).
std::vector<uint8_t> png(std::vector<uint8_t> bgra, int size) {
  for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  std::vector<uint8_t> out;
  if (!stbi_write_png_to_func(append_bytes, &out, size, size, 4, bgra.data(), size * 4)) out.clear();
  return out;
}

// An .ico file of the given images (one per size, in that order).
std::vector<uint8_t> ico_file(const int* sizes, const std::vector<std::vector<uint8_t>>& images) {
  std::vector<uint8_t> ico;
  put16(ico, 0);
  put16(ico, 1);
  put16(ico, static_cast<unsigned>(images.size()));
  unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    ico.push_back(sizes[i] >= 256 ? 0 : uint8_t(sizes[i]));
    ico.push_back(sizes[i] >= 256 ? 0 : uint8_t(sizes[i]));
    ico.push_back(0);
    ico.push_back(0);
    put16(ico, 1);
    put16(ico, 32);
    put32(ico, static_cast<unsigned>(images[i].size()));
    put32(ico, offset);
    offset += static_cast<unsigned>(images[i].size());
  }
  for (auto& img : images) ico.insert(ico.end(), img.begin(), img.end());
  return ico;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "doorgen: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: doorgen OUTPUT_FOLDER\n");
    return 2;
  }
  const int sizes[] = {16, 24, 32, 48, 256};
  std::vector<std::vector<uint8_t>> own;  // door3's images, the largest as PNG
  for (int k = 0; k < 5; ++k) {
    std::vector<std::vector<uint8_t>> images;
    for (int s : sizes) {
      std::vector<uint8_t> pixels = render(k, s);
      images.push_back(dib(pixels, s));
      if (k == 2) own.push_back(s >= 256 ? png(pixels, s) : images.back());
    }
    if (!write_file(std::string(argv[1]) + "/door" + std::to_string(k + 1) + ".ico", ico_file(sizes, images))) return 1;
  }
  if (own.back().empty()) {
    std::fprintf(stderr, "doorgen: cannot make the PNG image\n");
    return 1;
  }
  return write_file(std::string(argv[1]) + "/hushden.ico", ico_file(sizes, own)) ? 0 : 1;
}
