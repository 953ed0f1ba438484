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

#include <cmath>
#include <fstream>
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

}  // namespace hushden::tk
