// Pictures: PNG in and out, grey copies and resampling (the one home of the stb
// implementations in the program).
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include "stb_image.h"
#include "stb_image_resize.h"
#include "stb_image_write.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cmath>
#include <numbers>
#include <iterator>

#include "common/files.h"
#include "toolkit/toolkit.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace {

ImageRef decode(const unsigned char* bytes, size_t size) {
  if (!bytes || size == 0 || size > 64u * 1024 * 1024) return nullptr;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(bytes, int(size), &w, &h, &n, 4);
  if (!px) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->rgba.assign(px, px + size_t(w) * size_t(h) * 4);
  stbi_image_free(px);
  return img;
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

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

ImageRef load_png(const std::string& path) {
  auto bytes = read_file(path);
  if (!bytes) return nullptr;
  return png_from_memory(*bytes);
}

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
  std::vector<int> first;
  std::vector<std::vector<double>> weights;
};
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
    if (sum != 0)
      for (double& v : w) v /= sum;
    t.first.push_back(lo);
    t.weights.push_back(std::move(w));
  }
  return t;
}

}  // namespace

ImageRef resized_lanczos(const Image& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < size_t(image.width) * image.height * 4)
    return nullptr;
  const int iw = image.width, ih = image.height;
  // Premultiplied, as doubles.
  std::vector<double> pre(size_t(iw) * ih * 4);
  for (size_t i = 0; i < pre.size(); i += 4) {
    double a = image.rgba[i + 3] / 255.0;
    pre[i] = image.rgba[i] * a;
    pre[i + 1] = image.rgba[i + 1] * a;
    pre[i + 2] = image.rgba[i + 2] * a;
    pre[i + 3] = image.rgba[i + 3];
  }
  // Across, then down.
  Taps across = lanczos_taps(iw, width), down = lanczos_taps(ih, height);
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

}  // namespace hushden::tk
