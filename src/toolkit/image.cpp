// Pictures: PNG in and out, grey copies, resampling and drawing characters and lines
// (the one home of the stb implementations in the program).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include "stb_image.h"
#include "stb_image_resize.h"
#include "stb_image_write.h"
#include "stb_truetype.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <numbers>
#include <iterator>

#include "common/files.h"
#include "toolkit/picture.h"
#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {

// Decodes PNG bytes into a new Image of four channels: stb is asked for 4 components, so the copy
// is width*height*4 bytes whatever the file held. Null for no bytes, more than 64 MiB (which also
// keeps the size within the int that stb takes), or bytes that do not decode.
ImageRef decode(const unsigned char* bytes, size_t size) {
  if (!bytes || size == 0 || size > 64u * 1024 * 1024) return nullptr;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
  if (!px) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  // The stb buffer is copied and then freed at once, so the Image owns its pixels and stb's
  // allocation does not outlive this call.
  img->rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return img;
}

// Callback for stb's PNG writer: context is the std::string that collects the encoded bytes, and
// each chunk is appended to it in turn.
void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

// Takes ownership of rgba. Rejects a size that is not positive or a buffer that is not exactly
// width*height*4 bytes; a 2x3 picture needs 24.
ImageRef image_from_rgba(int width, int height, std::vector<uint8_t> rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = width;
  img->height = height;
  img->rgba = std::move(rgba);
  return img;
}

ImageRef png_from_memory(const std::string& bytes) {
  return decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Null both when the file cannot be read and when its bytes do not decode.
ImageRef load_png(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return nullptr;
  return png_from_memory(*bytes);
}

// Encodes the whole picture in memory first, with a row stride of width*4 because rows are packed,
// then writes it in one call. The error text is dropped and only success is answered.
bool save_png(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() != size_t(image.width) * image.height * 4)
    return false;
  std::string out;
  if (!stbi_write_png_to_func(append_bytes, &out, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4))
    return false;
  std::string error;
  return write_file_durably(path, out, &error);
}

// Copies the whole picture and keeps alpha, setting each pixel's R, G and B to one luminance
// value: pure red (255, 0, 0) gives 0.299*255 = 76.2, stored as 76. The loop condition skips a
// trailing partial pixel.
ImageRef grey_copy(const Image& image) {
  auto img = std::make_shared<Image>(image);
  for (size_t i = 0; i + 3 < img->rgba.size(); i += 4) {
    // Luminance as ITU-R 601 weighs it, rounded.
    double l = 0.299 * img->rgba[i] + 0.587 * img->rgba[i + 1] + 0.114 * img->rgba[i + 2];
    auto v = uint8_t(std::lround(l));
    img->rgba[i] = img->rgba[i + 1] = img->rgba[i + 2] = v;
  }
  return img;
}

// Catmull-Rom resampling by stb with edges clamped; the 3 names channel 3 as alpha and the strides
// of 0 mean packed rows. Null for a size that is not positive or when stb fails.
ImageRef resized(const Image& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0) return nullptr;
  std::vector<uint8_t> out(size_t(width) * size_t(height) * 4);
  if (!stbir_resize_uint8_generic(image.rgba.data(), image.width, image.height, 0, out.data(), width, height, 0, 4,
                                  3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR,
                                  nullptr))
    return nullptr;
  return image_from_rgba(width, height, std::move(out));
}

namespace {

constexpr double LANCZOS_LOBES = 3.0;

// Three-lobe Lanczos kernel, sinc(x)*sinc(x/3) written out as 3*sin(pi x)*sin(pi x/3)/(pi x)^2. It
// is 1 at 0, where the guard avoids dividing by zero, and 0 from 3 outward.
double lanczos(double x) {
  x = std::fabs(x);
  if (x < 1e-9) return 1.0;
  if (x >= LANCZOS_LOBES) return 0.0;
  const double pi_x = std::numbers::pi * x;
  return LANCZOS_LOBES * std::sin(pi_x) * std::sin(pi_x / LANCZOS_LOBES) / (pi_x * pi_x);
}

// For each output position along one direction, the input positions it draws on
// and their normalised weights. Shrinking widens the filter by the scale.
struct Taps {
  // first[o] is the input index of output o's first tap; weights[o][k] weighs input first[o]+k.
  std::vector<int> first;
  std::vector<std::vector<double>> weights;
};
// Output o's centre maps to (o+0.5)*scale in input pixels. When shrinking, both the reach and the
// kernel stretch by scale, so every input pixel counts. Example: in 6, out 3 gives scale 2 and
// support 6; output 0 centres at 1 and taps inputs 0..5 (lo clamped from -5, hi from 7 to 6), each
// weighed at (i+0.5-1)/2. Taps cut off at the picture's edges are renormalised, so the weights
// still sum to 1.
Taps lanczos_taps(int in_size, int out_size) {
  Taps t;
  const double scale = double(in_size) / out_size;
  const double support = LANCZOS_LOBES * std::max(1.0, scale);
  const double stretch = std::max(1.0, scale);
  for (int o = 0; o < out_size; ++o) {
    const double centre = (o + 0.5) * scale;
    int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
    lo = std::max(lo, 0);
    hi = std::min(hi, in_size);
    std::vector<double> w;
    double sum = 0;
    for (int i = lo; i < hi; ++i) {
      double v = lanczos((i + 0.5 - centre) / stretch);
      w.push_back(v);
      sum += v;
    }
    // A zero sum would mean dividing by zero, so the weights are then left as they are.
    if (sum != 0)
      for (double& v : w) v /= sum;
    t.first.push_back(lo);
    t.weights.push_back(std::move(w));
  }
  return t;
}

}  // namespace

// Separable resize: alpha is premultiplied so that the colour of transparent pixels does not bleed
// into edges, each row is filtered to the new width into mid (width x ih), then each column of mid
// to the new height. A buffer shorter than width*height*4 is rejected.
ImageRef resized_lanczos(const Image& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < size_t(image.width) * image.height * 4)
    return nullptr;
  const int iw = image.width, ih = image.height;
  // Premultiplied, as doubles.
  std::vector<double> pre(size_t(iw) * ih * 4);
  for (size_t i = 0; i < pre.size(); i += 4) {
    // Colour is scaled by the alpha fraction; alpha itself stays on its 0..255 scale.
    double a = image.rgba[i + 3] / 255.0;
    pre[i] = image.rgba[i] * a;
    pre[i + 1] = image.rgba[i + 1] * a;
    pre[i + 2] = image.rgba[i + 2] * a;
    pre[i + 3] = image.rgba[i + 3];
  }
  // Across, then down.
  Taps across = lanczos_taps(iw, width), down = lanczos_taps(ih, height);
  // mid holds doubles, so the second pass sees values that are unrounded and possibly negative.
  std::vector<double> mid(size_t(width) * ih * 4, 0.0);
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < width; ++x) {
      double* out = &mid[(size_t(y) * width + x) * 4];
      const auto& w = across.weights[x];
      for (size_t k = 0; k < w.size(); ++k) {
        const double* in = &pre[(size_t(y) * iw + across.first[x] + k) * 4];
        for (int c = 0; c < 4; ++c) out[c] += in[c] * w[k];
      }
    }
  std::vector<uint8_t> out(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double px[4] = {0, 0, 0, 0};
      const auto& w = down.weights[y];
      for (size_t k = 0; k < w.size(); ++k) {
        const double* in = &mid[(size_t(down.first[y] + k) * width + x) * 4];
        for (int c = 0; c < 4; ++c) px[c] += in[c] * w[k];
      }
      // The filter's negative lobes may overshoot: clamp, then undo the premultiplying.
      double a = std::clamp(px[3], 0.0, 255.0);
      uint8_t* o = &out[(size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c)
        o[c] = a > 0 ? uint8_t(std::lround(std::clamp(px[c] / (a / 255.0), 0.0, 255.0))) : 0;
      o[3] = uint8_t(std::lround(a));
    }
  return image_from_rgba(width, height, std::move(out));
}

namespace {

// The colour laid over one pixel with this much cover (0 to 1), straight alpha.
void blend_pixel(Image& img, int x, int y, Colour c, double cover) {
  // Source-over in straight alpha. a is the colour's alpha times cover (capped at 1), out = a +
  // below*(1-a), and each channel is the alpha-weighted mix divided by out. Opaque white at cover
  // 0.5 over opaque black gives a 0.5, out 1, channels 127.5 rounded to 128, alpha 255. Pixels off
  // the picture and zero cover are skipped.
  if (x < 0 || y < 0 || x >= img.width || y >= img.height || cover <= 0) return;
  uint8_t* px = &img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4];
  const double a = std::min(1.0, cover) * c.a / 255.0, below = px[3] / 255.0;
  const double out = a + below * (1 - a);
  // out is 0 only when both layers are fully transparent; the pixel is then left as it is.
  if (out <= 0) return;
  auto mix = [&](uint8_t top, uint8_t bottom) {
    return uint8_t(std::lround((top * a + bottom * below * (1 - a)) / out));
  };
  px[0] = mix(c.r, px[0]);
  px[1] = mix(c.g, px[1]);
  px[2] = mix(c.b, px[2]);
  px[3] = uint8_t(std::lround(out * 255));
}

bool whole(const Image& img) {
  return img.width > 0 && img.height > 0 && img.rgba.size() == size_t(img.width) * size_t(img.height) * 4;
}

}  // namespace

// Draws one glyph of the font file's first font onto a copy of `on`, with (x, y) the top of the
// line box: the baseline lies the scaled ascent below y. Null when the picture is not whole, the
// font is empty or does not parse, the size is outside (0, 4096], or the font has no glyph for c
// (index 0).
ImageRef draw_character(const Image& on, const std::string& font_file, char32_t c, float pixel_size, float x,
                        float y, Colour colour) {
  if (!whole(on) || font_file.empty() || pixel_size <= 0 || pixel_size > 4096) return nullptr;
  const auto* data = reinterpret_cast<const unsigned char*>(font_file.data());
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  stbtt_fontinfo font;
  if (offset < 0 || size_t(offset) >= font_file.size() || !stbtt_InitFont(&font, data, offset)) return nullptr;
  const int glyph = stbtt_FindGlyphIndex(&font, int(c));
  if (glyph == 0) return nullptr;
  const float scale = stbtt_ScaleForMappingEmToPixels(&font, pixel_size);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
  const float baseline = y + float(ascent) * scale;
  // Fractional parts become stb's subpixel shifts and the bitmap lands at the integer part plus
  // the glyph box offset: x 10.25 gives shift 0.25 and column 10 + x0.
  const float shift_x = x - std::floor(x), shift_y = baseline - std::floor(baseline);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBoxSubpixel(&font, glyph, scale, scale, shift_x, shift_y, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  auto img = std::make_shared<Image>(on);
  if (w <= 0 || h <= 0) return img;  // a character that draws nothing (a space)
  // One coverage byte per pixel, rows w bytes apart.
  std::vector<unsigned char> cover(size_t(w) * size_t(h));
  stbtt_MakeGlyphBitmapSubpixel(&font, cover.data(), w, h, w, scale, scale, shift_x, shift_y, glyph);
  const int left = int(std::floor(x)) + x0, top = int(std::floor(baseline)) + y0;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      blend_pixel(*img, left + col, top + row, colour, cover[size_t(row) * size_t(w) + size_t(col)] / 255.0);
  return img;
}

// Antialiased segment with square-cut ends, drawn on a copy. Only the bounding box, grown by half
// the width plus one pixel, is visited. Null for a picture that is not whole or a width that is
// not positive; a zero-length segment returns the copy unchanged.
ImageRef draw_line(const Image& on, float x0, float y0, float x1, float y1, float width, Colour colour) {
  if (!whole(on) || width <= 0) return nullptr;
  auto img = std::make_shared<Image>(on);
  const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
  if (length <= 0) return img;
  const double ux = dx / length, uy = dy / length, half = width / 2.0;
  const int left = std::max(0, int(std::floor(std::min(x0, x1) - half - 1)));
  const int right = std::min(img->width - 1, int(std::ceil(std::max(x0, x1) + half + 1)));
  const int top = std::max(0, int(std::floor(std::min(y0, y1) - half - 1)));
  const int bottom = std::min(img->height - 1, int(std::ceil(std::max(y0, y1) + half + 1)));
  for (int py = top; py <= bottom; ++py)
    for (int px = left; px <= right; ++px) {
      // The pixel's centre measured along the line and across it; a half-pixel ramp
      // at every edge smooths it.
      const double cx = px + 0.5 - x0, cy = py + 0.5 - y0;
      // along projects the pixel centre onto the unit direction; across is its distance from the
      // line, taken along the perpendicular (-uy, ux).
      const double along = cx * ux + cy * uy, across = std::fabs(cx * -uy + cy * ux);
      // Coverage ramps across one pixel centred on each edge: width 2 (half 1) with a centre 1.2
      // across gives 1 - 1.2 + 0.5 = 0.3. The ends ramp the same way, and the cover is the product
      // of the two.
      const double side = std::clamp(half - across + 0.5, 0.0, 1.0);
      const double ends = std::clamp(std::min(along, length - along) + 0.5, 0.0, 1.0);
      blend_pixel(*img, px, py, colour, side * ends);
    }
  return img;
}

}  // namespace hushden::tk
