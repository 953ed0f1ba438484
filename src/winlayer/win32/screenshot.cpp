// Photographs of the screen: the screen's pixels copied into a bitmap of our own.
#include <windows.h>

#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden {

// Measures the primary screen by default, or the whole virtual desktop when all_screens is set,
// where x and y may be negative because the origin is the top-left of all monitors together. It
// returns nullopt and fills error, when given, if the size is not positive or any GDI step fails.
std::optional<ScreenPicture> photograph_screens(bool all_screens, std::string* error) {
  int x = 0, y = 0, width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (all_screens) {
    x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  }
  if (width <= 0 || height <= 0) {
    if (error) *error = "the screen has no size";
    return std::nullopt;
  }
  HDC screen = GetDC(nullptr);
  // Each resource here is made only if the one before it exists, so the single release block at
  // the end frees exactly what was made.
  HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height makes row 0 the top row, so pixel i lies at row i / width with no flipping.
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  HGDIOBJ old = dib ? SelectObject(memory, dib) : nullptr;
  bool copied = dib && bits && BitBlt(memory, 0, 0, width, height, screen, x, y, SRCCOPY | CAPTUREBLT);
  std::optional<ScreenPicture> shot;
  if (copied) {
    // Makes GDI finish drawing into the DIB before its bits are read directly.
    GdiFlush();
    ScreenPicture p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * size_t(height) * 4);
    const uint8_t* from = static_cast<const uint8_t*>(bits);
    // A 32-bit DIB row has no padding, so pixel i starts at byte i*4; bytes come as blue, green,
    // red, unused, and are swapped into red, green, blue with alpha forced to 255.
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
      p.rgba[i * 4 + 0] = from[i * 4 + 2];
      p.rgba[i * 4 + 1] = from[i * 4 + 1];
      p.rgba[i * 4 + 2] = from[i * 4 + 0];
      p.rgba[i * 4 + 3] = 255;
    }
    shot = std::move(p);
  } else if (error) {
    *error = system_error_text(GetLastError());
  }
  // The original bitmap is put back first because a bitmap still selected into a DC cannot be
  // deleted.
  if (old) SelectObject(memory, old);
  if (dib) DeleteObject(dib);
  if (memory) DeleteDC(memory);
  if (screen) ReleaseDC(nullptr, screen);
  return shot;
}

}  // namespace hushden
