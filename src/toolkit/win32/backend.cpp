// The win32 backend: one HWND per top-level window hosting a tree of windowless
// elements, painted double-buffered with GDI+; entries are native EDIT controls;
// timers on the message loop.
#include <windows.h>
// gdiplus.h needs objidl.h, which WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/tally.h"
#include "toolkit/core.h"
#include "toolkit/elements.h"
#include "toolkit/win32/accessible.h"
#include "winlayer/win32/wide.h"
#include "winlayer/winlayer.h"

namespace hushden::tk {

namespace gp = Gdiplus;

namespace backend {
struct Surface {
  gp::Graphics* g = nullptr;
  std::vector<std::unique_ptr<gp::Region>> saved;
  std::vector<RECT> clips;  // the same clipping for GDI's text, in window coordinates
  int dx = 0, dy = 0;       // where the window's (0, 0) is drawn: the band's offset
};
}  // namespace backend

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"HushdenWindow";
constexpr wchar_t TIMER_CLASS[] = L"HushdenTimerWindow";
constexpr UINT_PTR LOOP_TIMER = 1;
// While the pointer rests on a window whose parts react to its leaving, a timer of
// the window's own watches for it to leave, in place of the system's watch: under
// Wine that watch is a timer several times a second asking where the pointer is and
// which window lies under it (over half a millisecond each time), for as long as the
// pointer rests. The timer asks where the pointer is only after some input came (the
// time of the last input costs one cheap call), and looks less often once the
// pointer has rested a few seconds.
constexpr UINT_PTR POINTER_REST_TIMER = 2;
constexpr UINT POINTER_REST_LOOK_MS = 500;
constexpr UINT POINTER_LONG_REST_LOOK_MS = 1000;
constexpr int POINTER_LOOKS_BEFORE_LONG_REST = 8;
// Posted to the timer window by other threads: run what they handed to the loop.
constexpr UINT LOOP_WAKE = WM_APP + 1;
// The timer window for other threads, once it exists.
std::atomic<HWND> wake_target{nullptr};
constexpr UINT EM_SETCUEBANNER_MESSAGE = 0x1501;

struct Host {
  HWND hwnd = nullptr;
  HBRUSH brush = nullptr;
  WindowId id = 0;
  HCURSOR cursor = nullptr;
  // The pointer's leaving is watched (by the system while the pointer moves, by the
  // rest timer while it rests); `moved`: a move came since the rest timer last looked.
  bool tracking = false, system_watch = false, moved = false;
  POINT rest{};
  DWORD input_at = 0;  // the system's time of the last input when the timer last looked
  int still_looks = 0;
  int width = 0, height = 0;  // the size last given to the window
  // The whole client area waits for WM_PAINT: further invalidations add nothing, and
  // under Wine each one is a round trip to the server.
  bool all_invalid = false;
};

struct EntryHost {
  HWND edit = nullptr;
  WNDPROC old_proc = nullptr;
  HBRUSH brush = nullptr;
  Colour brush_colour;
  HFONT font = nullptr;
  Font font_key;
  bool masked = false;
  bool shown = false;
  bool enabled = true;
  Rect placed;
  std::string placeholder;
};

// The back buffer, one for every window.
struct BackBuffer {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int width = 0, height = 0;
};

// A 32-bit top-down DIB section; premultiplied when it is a picture or a shape kept
// for blending.
struct Sprite {
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int width = 0, height = 0;
};

// An image's sprite lives as long as the image does.
struct ImageSprite {
  std::weak_ptr<const Image> image;
  Sprite sprite;
};

// A rounded rectangle's fill or outline of one size and colour.
using ShapeKey = std::tuple<int, int, float, float, uint32_t>;  // width, height, radius, line width (0: filled), colour

struct Win32State {
  BackBuffer buffer;
  HDC sprite_dc = nullptr;
  std::map<const Image*, ImageSprite> images;
  size_t images_swept_at = 0;  // the number of images at the last sweep of dead ones
  std::map<ShapeKey, Sprite> shapes;
  HWND timer_window = nullptr;
  bool classes_registered = false;
  ULONG_PTR gdiplus_token = 0;
  bool gdiplus_started = false;
  std::map<std::tuple<std::string, int, bool>, HFONT> fonts;
  std::map<std::string, bool> families;  // whether GDI has each family asked about
  std::vector<std::string> installed;
  bool installed_read = false;
  HDC measure_dc = nullptr;
  wchar_t pending_high_surrogate = 0;
};

Win32State& w32() {
  static Win32State s;
  return s;
}

Host* host_of(core::WindowState& w) { return static_cast<Host*>(w.host); }
EntryHost* entry_of(core::Element& e) { return static_cast<EntryHost*>(e.native); }

void start_gdiplus() {
  if (w32().gdiplus_started) return;
  gp::GdiplusStartupInput input;
  if (gp::GdiplusStartup(&w32().gdiplus_token, &input, nullptr) == gp::Ok) w32().gdiplus_started = true;
}

gp::Color gcolour(Colour c) { return gp::Color(c.a, c.r, c.g, c.b); }
COLORREF cref(Colour c) { return RGB(c.r, c.g, c.b); }

// ---- fonts: a family that fails to load is never used ----------------------------------

const std::vector<std::string>& installed_families() {
  Win32State& s = w32();
  if (!s.installed_read) {
    s.installed_read = true;
    start_gdiplus();
    gp::InstalledFontCollection collection;
    int count = collection.GetFamilyCount();
    if (count > 0) {
      std::vector<gp::FontFamily> list(static_cast<size_t>(count));
      int found = 0;
      collection.GetFamilies(count, list.data(), &found);
      for (int i = 0; i < found; ++i) {
        if (list[i].GetLastStatus() != gp::Ok) continue;
        wchar_t name[LF_FACESIZE] = {};
        if (list[i].GetFamilyName(name) == gp::Ok && name[0]) s.installed.push_back(narrow(name));
      }
    }
  }
  return s.installed;
}

HDC measure_dc() {
  if (!w32().measure_dc) w32().measure_dc = CreateCompatibleDC(nullptr);
  return w32().measure_dc;
}

int CALLBACK note_family_found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Whether GDI has the family itself (not a substitute for it). Asked of GDI, which
// draws the text: a family looked up by name through GDI+ would load its whole font
// collection for the question.
bool family_installed(const std::string& name) {
  auto& known = w32().families;
  if (auto it = known.find(name); it != known.end()) return it->second;
  std::wstring wide_name = widen(name);
  bool found = false;
  if (!wide_name.empty() && wide_name.size() < LF_FACESIZE) {
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    wide_name.copy(query.lfFaceName, wide_name.size());
    EnumFontFamiliesExW(measure_dc(), &query, note_family_found, reinterpret_cast<LPARAM>(&found), 0);
  }
  known[name] = found;
  return found;
}

// The family asked for, else a look-alike that is installed, else any installed one.
std::wstring family_name(const Font& f) {
  for (const std::string& name : {f.family, std::string("Segoe UI"), std::string("Tahoma"),
                                  std::string("Liberation Sans"), std::string("DejaVu Sans"), std::string("Arial"),
                                  std::string("Microsoft Sans Serif")})
    if (family_installed(name)) return widen(name);
  for (const std::string& name : installed_families())
    if (family_installed(name)) return widen(name);
  return L"Tahoma";
}

// Text is drawn and measured by GDI with an anti-aliased font (far quicker than
// GDI+ text under Wine, and the same engine for both); the family is one that
// loaded, never one that failed to.
HFONT gdi_font(const Font& f) {
  auto key = std::make_tuple(f.family, f.size, f.bold);
  auto& cache = w32().fonts;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  HFONT font = CreateFontW(-static_cast<int>(std::lround(font_pixels(f))), 0, 0, 0, f.bold ? FW_BOLD : FW_NORMAL, 0,
                           0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH, family_name(f).c_str());
  cache[key] = font;
  return font;
}

void set_quality(gp::Graphics& g) {
  g.SetSmoothingMode(gp::SmoothingModeAntiAlias);
  g.SetPixelOffsetMode(gp::PixelOffsetModeHalf);
  g.SetInterpolationMode(gp::InterpolationModeNearestNeighbor);
}

// ---- keys ------------------------------------------------------------------------------

Key translate_key(WPARAM vk) {
  switch (vk) {
    case VK_RETURN: return Key::Return;
    case VK_ESCAPE: return Key::Escape;
    case VK_TAB: return Key::Tab;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_BACK: return Key::Backspace;
    case VK_DELETE: return Key::Delete;
    case VK_HOME: return Key::Home;
    case VK_END: return Key::End;
    case VK_F4: return Key::F4;
    default: return Key::Other;
  }
}

KeyEvent key_event(UINT msg, WPARAM wp) {
  KeyEvent e;
  e.key = translate_key(wp);
  e.alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || msg == WM_SYSKEYDOWN;
  e.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  e.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  return e;
}

// A typed character as text; a surrogate pair arrives in two messages.
bool char_event(WPARAM wp, KeyEvent& e) {
  wchar_t c = static_cast<wchar_t>(wp);
  if (c >= 0xD800 && c <= 0xDBFF) {
    w32().pending_high_surrogate = c;
    return false;
  }
  std::wstring text;
  if (c >= 0xDC00 && c <= 0xDFFF) {
    if (!w32().pending_high_surrogate) return false;
    text = {w32().pending_high_surrogate, c};
  } else {
    if (c < 0x20 || c == 0x7F) return false;
    text = {c};
  }
  w32().pending_high_surrogate = 0;
  e.key = Key::Text;
  e.text = narrow(text);
  return true;
}

// ---- the back buffer -----------------------------------------------------------------------
// All windows share one back buffer of at most BACK_BUFFER_PIXELS (a whole-screen
// buffer per window would cost 4 MB each). A paint larger than it is drawn in bands
// of rows, each band drawn into the buffer and copied to the window in turn. Small
// paints (a hover, a label) fit in one band; a whole screen takes about sixteen, which
// cost little next to the memory a larger buffer holds for the life of the program.

constexpr int BACK_BUFFER_PIXELS = 64 * 1024;  // 256 KB

void drop_buffer() {
  BackBuffer& b = w32().buffer;
  if (b.dc) {
    SelectObject(b.dc, b.old);
    DeleteDC(b.dc);
  }
  if (b.bitmap) DeleteObject(b.bitmap);
  b = BackBuffer{};
}

// A buffer at least w wide and rows high.
bool ensure_buffer(HDC like, int w, int rows) {
  BackBuffer& b = w32().buffer;
  if (b.dc && b.width >= w && b.height >= rows) return true;
  w = std::max(w, b.width);
  drop_buffer();
  b.dc = CreateCompatibleDC(like);
  b.bitmap = CreateCompatibleBitmap(like, w, rows);
  if (!b.dc || !b.bitmap) {
    drop_buffer();
    return false;
  }
  b.old = SelectObject(b.dc, b.bitmap);
  b.width = w;
  b.height = rows;
  return true;
}

// The rectangles of what waits to be painted, when there are a few: a strip along one
// edge and a band along another (a scroll's) are two, where their bounding box would
// be the whole area. Empty: paint the bounding box.
std::vector<RECT> update_rectangles(HWND hwnd) {
  std::vector<RECT> out;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (region && GetUpdateRgn(hwnd, region, FALSE) == COMPLEXREGION) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<unsigned char> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (size >= sizeof(RGNDATAHEADER) && GetRegionData(region, size, data) && data->rdh.nCount <= 8) {
      const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
      out.assign(r, r + data->rdh.nCount);
    }
  }
  if (region) DeleteObject(region);
  return out;
}

void paint_rectangle(HDC hdc, core::WindowState& ws, const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  const int buffer_width = std::max(width, w32().buffer.width);
  const int rows = std::clamp(BACK_BUFFER_PIXELS / buffer_width, 1, height);
  if (!ensure_buffer(hdc, width, rows)) return;
  HDC dc = w32().buffer.dc;
  gp::Graphics g(dc);
  set_quality(g);
  for (int top = area.top; top < area.bottom; top += rows) {
    const int band_rows = std::min(rows, int(area.bottom) - top);
    Rect band{area.left, top, width, band_rows};
    g.ResetTransform();
    g.TranslateTransform(float(-band.x), float(-band.y));
    g.SetClip(gp::Rect(band.x, band.y, band.width, band.height));
    backend::Surface s;
    s.g = &g;
    s.dx = band.x;
    s.dy = band.y;
    s.clips.push_back(RECT{band.x, band.y, band.x + band.width, band.y + band.height});
    core::paint(ws, s, band);
    g.Flush(gp::FlushIntentionSync);
    BitBlt(hdc, band.x, band.y, band.width, band.height, dc, 0, 0, SRCCOPY);
  }
}

void paint_window(HWND hwnd, core::WindowState& ws) {
  std::vector<RECT> parts = update_rectangles(hwnd);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (parts.empty()) parts.push_back(ps.rcPaint);
  if (host_of(ws) && hdc)
    for (const RECT& part : parts) paint_rectangle(hdc, ws, part);
  EndPaint(hwnd, &ps);
}

core::WindowState* state_of(HWND hwnd) {
  auto id = static_cast<WindowId>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return id ? core::find(id) : nullptr;
}

// Whether the pointer is still over the window or one of its own child controls.
bool pointer_still_over(HWND hwnd) {
  POINT p;
  if (!GetCursorPos(&p)) return false;
  HWND under = WindowFromPoint(p);
  return under && (under == hwnd || IsChild(hwnd, under));
}

void track_leave(HWND hwnd, DWORD flags = TME_LEAVE) {
  TRACKMOUSEEVENT t{};
  t.cbSize = sizeof t;
  t.dwFlags = flags;
  t.hwndTrack = hwnd;
  TrackMouseEvent(&t);
}

// Starts or stops watching for the pointer leaving the window.
void track_leave(HWND hwnd, Host& host, bool wanted) {
  if (wanted) {
    host.moved = true;
    if (host.system_watch) return;
    track_leave(hwnd, TME_LEAVE);
    SetTimer(hwnd, POINTER_REST_TIMER, POINTER_REST_LOOK_MS, nullptr);
    host.system_watch = host.tracking = true;
    return;
  }
  if (host.system_watch) track_leave(hwnd, TME_LEAVE | TME_CANCEL);
  if (host.tracking) KillTimer(hwnd, POINTER_REST_TIMER);
  host.system_watch = host.tracking = host.moved = false;
}

// The pointer's leaving seen by the system or by the rest timer.
void pointer_gone(HWND hwnd, Host& host, WindowId id) {
  host.system_watch = false;  // ended with its message, or already handed over
  track_leave(hwnd, host, false);
  if (!pointer_still_over(hwnd)) core::pointer_left(id);
}

DWORD last_input_time() {
  LASTINPUTINFO info{};
  info.cbSize = sizeof info;
  return GetLastInputInfo(&info) ? info.dwTime : 0;
}

// The rest timer: a pointer that stopped moving hands the watch over from the system
// to this timer, which sees it leave as a change of where it is.
void look_at_resting_pointer(HWND hwnd, Host& host, WindowId id) {
  if (host.moved) {  // still moving: the system watches
    host.moved = false;
    return;
  }
  POINT at;
  if (host.system_watch) {
    // Handing over; the pointer may have left just before.
    track_leave(hwnd, TME_LEAVE | TME_CANCEL);
    host.system_watch = false;
    host.still_looks = 0;
    host.input_at = last_input_time();
    if (!GetCursorPos(&at) || !pointer_still_over(hwnd)) return pointer_gone(hwnd, host, id);
    host.rest = at;
    return;
  }
  const DWORD input = last_input_time();
  const bool same = input == host.input_at || !GetCursorPos(&at) || (at.x == host.rest.x && at.y == host.rest.y);
  host.input_at = input;
  if (same) {
    if (++host.still_looks == POINTER_LOOKS_BEFORE_LONG_REST)
      SetTimer(hwnd, POINTER_REST_TIMER, POINTER_LONG_REST_LOOK_MS, nullptr);
    return;
  }
  host.rest = at;
  if (!pointer_still_over(hwnd)) pointer_gone(hwnd, host, id);
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  core::WindowState* ws = state_of(hwnd);
  const WindowId id = ws ? ws->id : 0;
  switch (msg) {
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      if (ws && host_of(*ws) && host_of(*ws)->brush) FillRect(reinterpret_cast<HDC>(wp), &r, host_of(*ws)->brush);
      return 1;
    }
    case WM_PAINT:
      if (ws) {
        // Laid out before BeginPaint: a new layout invalidates the whole window, which
        // inside the paint would ask for a second paint of everything just painted.
        core::ensure_layout(*ws);
        if (Host* h = host_of(*ws)) h->all_invalid = false;
        paint_window(hwnd, *ws);
      } else {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
      }
      return 0;
    case WM_SIZE:
      if (ws) {
        int w = LOWORD(lp), h = HIWORD(lp);
        if (w != ws->options.width || h != ws->options.height) {
          if (!ws->options.fit_content) {
            ws->options.width = w;
            ws->options.height = h;
          }
          ws->layout_dirty = true;
        }
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_MOVE:
      if (ws) {
        RECT r;
        if (GetWindowRect(hwnd, &r)) ws->options.x = r.left, ws->options.y = r.top;
      }
      break;
    case WM_SETCURSOR:
      if (ws && LOWORD(lp) == HTCLIENT && host_of(*ws) && host_of(*ws)->cursor) {
        SetCursor(host_of(*ws)->cursor);
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE:
      if (ws) {
        core::pointer_moved(id, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        // The pointer's leaving is asked for only while it would change something:
        // Wine watches for it with a timer several times a second for as long as the
        // pointer rests on the window (a backdrop the size of the screen).
        if (core::WindowState* now = core::find(id)) track_leave(hwnd, *host_of(*now), core::leaving_matters(*now));
        return 0;
      }
      break;
    case WM_MOUSELEAVE:
      if (ws) {
        pointer_gone(hwnd, *host_of(*ws), id);
        return 0;
      }
      break;
    case WM_TIMER:
      if (ws && wp == POINTER_REST_TIMER) {
        look_at_resting_pointer(hwnd, *host_of(*ws), id);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      // A press on a window whose input a prompt withholds gives the prompt the
      // foreground back instead of activating this window.
      if (ws && core::hand_back_to_modal(id)) return MA_NOACTIVATEANDEAT;
      break;
    case WM_LBUTTONDOWN:
      if (ws) {
        core::pointer_pressed(id, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (ws) {
        core::pointer_released(id, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
      }
      break;
    case WM_MOUSEWHEEL:
      if (ws) {
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ScreenToClient(hwnd, &p);
        core::wheel_turned(id, p.x, p.y, GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (ws) {
        core::key_pressed(id, key_event(msg, wp));
        return 0;
      }
      break;
    case WM_CHAR:
      if (ws) {
        KeyEvent e;
        if (char_event(wp, e)) core::key_pressed(id, e);
        return 0;
      }
      break;
    case WM_HOTKEY:
      if (ws) {
        core::hot_key_pressed(id, int(wp));
        return 0;
      }
      break;
    case WM_ACTIVATE:
      if (ws) core::window_focus_changed(id, LOWORD(wp) != WA_INACTIVE);
      break;
    case WM_CTLCOLOREDIT: {
      auto eid = static_cast<ElementId>(GetWindowLongPtrW(reinterpret_cast<HWND>(lp), GWLP_USERDATA));
      core::Element* el = core::element(eid);
      EntryHost* eh = el ? entry_of(*el) : nullptr;
      if (!eh) break;
      HDC dc = reinterpret_cast<HDC>(wp);
      Colour bg = el->fill.transparent() ? background(el->window) : el->fill;
      SetTextColor(dc, cref(el->fg));
      SetBkColor(dc, cref(bg));
      if (!eh->brush || eh->brush_colour != bg) {
        if (eh->brush) DeleteObject(eh->brush);
        eh->brush = CreateSolidBrush(cref(bg));
        eh->brush_colour = bg;
      }
      return reinterpret_cast<LRESULT>(eh->brush);
    }
    case WM_COMMAND:
      if (HIWORD(wp) == EN_CHANGE && lp) {
        HWND edit = reinterpret_cast<HWND>(lp);
        auto eid = static_cast<ElementId>(GetWindowLongPtrW(edit, GWLP_USERDATA));
        int n = GetWindowTextLengthW(edit);
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        GetWindowTextW(edit, text.data(), n + 1);
        text.resize(static_cast<size_t>(n));
        core::entry_text_changed(eid, narrow(text));
        return 0;
      }
      break;
    case WM_GETOBJECT:
      if (ws)
        if (LRESULT answer = win32::answer_accessibility_request(id, ws->root, wp, lp)) return answer;
      break;
    case WM_CLOSE:
      if (ws) {
        core::close_requested(id);
        return 0;
      }
      break;
    case WM_DESTROY:
      // Destroyed from outside the toolkit (the toolkit clears the id first).
      if (ws) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        elements::release_natives(*ws);
        if (auto* h = host_of(*ws)) {
          if (h->brush) DeleteObject(h->brush);
          delete h;
          ws->host = nullptr;
        }
        core::window_gone(id);
      }
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Keys in an entry go through the toolkit first; what nobody takes the control does.
LRESULT CALLBACK entry_proc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  auto eid = static_cast<ElementId>(GetWindowLongPtrW(edit, GWLP_USERDATA));
  core::Element* el = core::element(eid);
  EntryHost* eh = el ? entry_of(*el) : nullptr;
  WNDPROC old = eh ? eh->old_proc : nullptr;
  if (!old) return DefWindowProcW(edit, msg, wp, lp);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      KeyEvent e = key_event(msg, wp);
      if (e.key != Key::Other && core::element_key(eid, e)) return 0;
      break;
    }
    case WM_CHAR: {
      if (wp == L'\r' || wp == 0x1B || wp == L'\t') return 0;  // no beep for keys handled above
      KeyEvent e;
      if (char_event(wp, e) && core::element_key(eid, e)) return 0;
      break;
    }
    case WM_SETFOCUS:
      if (core::WindowState* ws = core::find(el->window); ws && ws->focus != eid) {
        LRESULT r = CallWindowProcW(old, edit, msg, wp, lp);
        focus_element(eid);
        return r;
      }
      break;
    case WM_MOUSEMOVE: {
      HWND parent = GetParent(edit);
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      MapWindowPoints(edit, parent, &p, 1);
      track_leave(edit);
      if (core::WindowState* ws = core::find(el->window)) core::pointer_moved(ws->id, p.x, p.y);
      break;
    }
    case WM_GETOBJECT:
      if (LRESULT answer = win32::answer_accessibility_request(el->window, eid, wp, lp)) return answer;
      break;
    case WM_MOUSELEAVE: {
      HWND parent = GetParent(edit);
      if (!pointer_still_over(parent)) core::pointer_left(el->window);
      break;
    }
  }
  return CallWindowProcW(old, edit, msg, wp, lp);
}

LRESULT CALLBACK timer_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER && wp == LOOP_TIMER) {
    KillTimer(hwnd, LOOP_TIMER);
    core::run_due_timers();
    return 0;
  }
  if (msg == LOOP_WAKE) {
    core::run_posted();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void register_classes() {
  if (w32().classes_registered) return;
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
  wc.lpszClassName = WINDOW_CLASS;
  RegisterClassExW(&wc);
  WNDCLASSEXW tc{};
  tc.cbSize = sizeof tc;
  tc.lpfnWndProc = timer_proc;
  tc.hInstance = inst;
  tc.lpszClassName = TIMER_CLASS;
  RegisterClassExW(&tc);
  w32().classes_registered = true;
}

HWND timer_window() {
  if (!w32().timer_window) {
    register_classes();
    w32().timer_window =
        CreateWindowExW(0, TIMER_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    wake_target.store(w32().timer_window);
  }
  return w32().timer_window;
}

HCURSOR cursor_handle(Cursor c) {
  switch (c) {
    case Cursor::Hand: return LoadCursorW(nullptr, IDC_HAND);
    case Cursor::Move: return LoadCursorW(nullptr, IDC_SIZEALL);
    case Cursor::SizeVertical: return LoadCursorW(nullptr, IDC_SIZENS);
    case Cursor::IBeam: return LoadCursorW(nullptr, IDC_IBEAM);
    default: return LoadCursorW(nullptr, IDC_ARROW);
  }
}

}  // namespace

// ---- drawing ------------------------------------------------------------------------------

namespace {

gp::RectF grect(const core::RectF& r) { return gp::RectF(r.x, r.y, r.width, r.height); }

// A rounded rectangle's outline path; the corners are clamped to half the sides.
void rounded_path(gp::GraphicsPath& p, const core::RectF& r, float radius) {
  float d = 2 * std::min(radius, std::min(r.width, r.height) / 2);
  if (d <= 0) {
    p.AddRectangle(grect(r));
    return;
  }
  p.AddArc(r.x, r.y, d, d, 180, 90);
  p.AddArc(r.x + r.width - d, r.y, d, d, 270, 90);
  p.AddArc(r.x + r.width - d, r.y + r.height - d, d, d, 0, 90);
  p.AddArc(r.x, r.y + r.height - d, d, d, 90, 90);
  p.CloseFigure();
}

// Strokes are centred on the path: keep an outline inside its box.
core::RectF inset(const core::RectF& r, float by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

std::vector<gp::PointF> gpoints(const std::vector<core::PointF>& pts) {
  std::vector<gp::PointF> out;
  for (auto& p : pts) out.emplace_back(p.x, p.y);
  return out;
}

// GDI drawing in the middle of a GDI+ paint: the Graphics' own DC, clipped as the
// surface is, with window coordinates moved to the band's.
class GdiScope {
 public:
  explicit GdiScope(backend::Surface& s) : s_(s), dc_(s.g->GetHDC()) {
    if (!dc_) return;
    saved_ = SaveDC(dc_);
    if (!s.clips.empty()) {
      const RECT& r = s.clips.back();
      IntersectClipRect(dc_, r.left - s.dx, r.top - s.dy, r.right - s.dx, r.bottom - s.dy);
    }
  }
  ~GdiScope() {
    if (!dc_) return;
    RestoreDC(dc_, saved_);
    s_.g->ReleaseHDC(dc_);
  }
  GdiScope(const GdiScope&) = delete;
  GdiScope& operator=(const GdiScope&) = delete;
  HDC dc() const { return dc_; }
  int x(float window_x) const { return static_cast<int>(std::lround(window_x)) - s_.dx; }
  int y(float window_y) const { return static_cast<int>(std::lround(window_y)) - s_.dy; }

 private:
  backend::Surface& s_;
  HDC dc_;
  int saved_ = 0;
};

// Whether a rectangle lies on whole pixels: GDI then paints exactly what GDI+ would.
bool whole_pixels(const core::RectF& r) {
  return r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
         r.height == std::floor(r.height) && r.width > 0 && r.height > 0;
}

// Zeroed (transparent); empty when GDI refuses it.
Sprite make_sprite(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  Sprite sp;
  sp.bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &sp.bits, nullptr, 0);
  if (!sp.bitmap || !sp.bits) {
    if (sp.bitmap) DeleteObject(sp.bitmap);
    return Sprite{};
  }
  std::memset(sp.bits, 0, size_t(w) * size_t(h) * 4);
  sp.width = w;
  sp.height = h;
  return sp;
}

void drop_sprite(Sprite& sp) {
  if (sp.bitmap) DeleteObject(sp.bitmap);
  sp = Sprite{};
}

// The sprite blended over the surface with its top-left corner at a whole pixel.
void blend_sprite(backend::Surface& s, const Sprite& sp, float x, float y) {
  if (!w32().sprite_dc) w32().sprite_dc = CreateCompatibleDC(nullptr);
  HDC from = w32().sprite_dc;
  GdiScope gdi(s);
  if (!from || !gdi.dc()) return;
  HGDIOBJ old = SelectObject(from, sp.bitmap);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(gdi.dc(), gdi.x(x), gdi.y(y), sp.width, sp.height, from, 0, 0, sp.width, sp.height, blend);
  SelectObject(from, old);
}

// The sprite as a GDI+ bitmap over the same pixels (no copy).
std::unique_ptr<gp::Bitmap> sprite_bitmap(const Sprite& sp) {
  return std::make_unique<gp::Bitmap>(sp.width, sp.height, sp.width * 4, PixelFormat32bppPARGB,
                                      static_cast<BYTE*>(sp.bits));
}

// The image premultiplied, made once for each image and kept while it lives; dead
// images' sprites go whenever the cache has doubled since the last sweep.
const Sprite* image_sprite(const ImageRef& img) {
  auto& cache = w32().images;
  if (auto it = cache.find(img.get()); it != cache.end()) {
    if (it->second.image.lock() == img) return &it->second.sprite;
    drop_sprite(it->second.sprite);  // a new image where a dead one was
    cache.erase(it);
  }
  if (cache.size() >= std::max<size_t>(64, 2 * w32().images_swept_at)) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (it->second.image.expired()) {
        drop_sprite(it->second.sprite);
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
    w32().images_swept_at = cache.size();
  }
  Sprite sp = make_sprite(img->width, img->height);
  if (!sp.bitmap) return nullptr;
  auto* out = static_cast<uint8_t*>(sp.bits);
  const uint8_t* in = img->rgba.data();
  for (size_t i = 0, n = size_t(img->width) * size_t(img->height); i < n; ++i, in += 4, out += 4) {
    const unsigned a = in[3];
    out[0] = uint8_t((in[2] * a + 127) / 255);
    out[1] = uint8_t((in[1] * a + 127) / 255);
    out[2] = uint8_t((in[0] * a + 127) / 255);
    out[3] = uint8_t(a);
  }
  return &(cache[img.get()] = ImageSprite{img, sp}).sprite;
}

// A rounded rectangle's fill (line width 0) or outline, drawn once by GDI+ onto
// transparency for each size and colour and blended from then on: GDI+'s smoothed
// paths are slow under Wine.
const Sprite* shape_sprite(int w, int h, float radius, float line, Colour c) {
  auto& cache = w32().shapes;
  ShapeKey key{w, h, radius, line, uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a};
  if (auto it = cache.find(key); it != cache.end()) return &it->second;
  if (cache.size() >= 512) {
    for (auto& [k, sp] : cache) drop_sprite(sp);
    cache.clear();
  }
  Sprite sp = make_sprite(w, h);
  if (!sp.bitmap) return nullptr;
  {
    auto bitmap = sprite_bitmap(sp);
    gp::Graphics g(bitmap.get());
    set_quality(g);
    gp::GraphicsPath p;
    core::RectF box{0, 0, float(w), float(h)};
    if (line <= 0) {
      rounded_path(p, box, radius);
      gp::SolidBrush b(gcolour(c));
      g.FillPath(&b, &p);
    } else {
      rounded_path(p, inset(box, line / 2), std::max(0.0f, radius - line / 2));
      gp::Pen pen(gcolour(c), line);
      g.DrawPath(&pen, &p);
    }
    g.Flush(gp::FlushIntentionSync);
  }
  GdiFlush();
  return &(cache[key] = sp);
}

}  // namespace

namespace backend {

void begin_element(Surface&, ElementId) {}

void fill_rect(Surface& s, const core::RectF& r, Colour c) {
  if (c.a == 255 && whole_pixels(r)) {
    GdiScope gdi(s);
    if (!gdi.dc()) return;
    RECT rc{gdi.x(r.x), gdi.y(r.y), gdi.x(r.x + r.width), gdi.y(r.y + r.height)};
    SetDCBrushColor(gdi.dc(), cref(c));
    FillRect(gdi.dc(), &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    return;
  }
  gp::SolidBrush b(gcolour(c));
  s.g->FillRectangle(&b, grect(r));
}

void fill_rounded_rect(Surface& s, const core::RectF& r, float radius, Colour c) {
  if (radius <= 0) return fill_rect(s, r, c);
  if (whole_pixels(r))
    if (const Sprite* sp = shape_sprite(int(r.width), int(r.height), radius, 0, c))
      return blend_sprite(s, *sp, r.x, r.y);
  gp::GraphicsPath p;
  rounded_path(p, r, radius);
  gp::SolidBrush b(gcolour(c));
  s.g->FillPath(&b, &p);
}

void outline_rounded_rect(Surface& s, const core::RectF& r, float radius, Colour c, float width) {
  if (whole_pixels(r) && width > 0)
    if (const Sprite* sp = shape_sprite(int(r.width), int(r.height), radius, width, c))
      return blend_sprite(s, *sp, r.x, r.y);
  gp::GraphicsPath p;
  rounded_path(p, inset(r, width / 2), std::max(0.0f, radius - width / 2));
  gp::Pen pen(gcolour(c), width);
  s.g->DrawPath(&pen, &p);
}

void fill_ellipse(Surface& s, const core::RectF& r, Colour c) {
  gp::SolidBrush b(gcolour(c));
  s.g->FillEllipse(&b, grect(r));
}

void outline_ellipse(Surface& s, const core::RectF& r, Colour c, float width) {
  gp::Pen pen(gcolour(c), width);
  s.g->DrawEllipse(&pen, grect(inset(r, width / 2)));
}

// Angles come counter-clockwise from three o'clock; GDI+ turns clockwise.
void fill_pie(Surface& s, const core::RectF& r, float start, float extent, Colour c) {
  gp::SolidBrush b(gcolour(c));
  s.g->FillPie(&b, grect(r), -start, -extent);
}

void outline_arc(Surface& s, const core::RectF& r, float start, float extent, Colour c, float width) {
  gp::Pen pen(gcolour(c), width);
  s.g->DrawArc(&pen, grect(inset(r, width / 2)), -start, -extent);
}

void fill_polygon(Surface& s, const std::vector<core::PointF>& points, Colour c) {
  if (points.size() < 3) return;
  auto pts = gpoints(points);
  gp::SolidBrush b(gcolour(c));
  s.g->FillPolygon(&b, pts.data(), static_cast<INT>(pts.size()));
}

void polyline(Surface& s, const std::vector<core::PointF>& points, Colour c, float width, bool closed) {
  if (points.size() < 2) return;
  auto pts = gpoints(points);
  gp::Pen pen(gcolour(c), width);
  if (closed)
    s.g->DrawPolygon(&pen, pts.data(), static_cast<INT>(pts.size()));
  else
    s.g->DrawLines(&pen, pts.data(), static_cast<INT>(pts.size()));
}

void text(Surface& s, float x, float y, const std::string& t, const Font& f, Colour c) {
  HFONT font = gdi_font(f);
  if (!font || t.empty()) return;
  std::wstring w = widen(t);
  GdiScope gdi(s);
  HDC dc = gdi.dc();
  if (!dc) return;
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, cref(c));
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  ExtTextOutW(dc, gdi.x(x), gdi.y(y), 0, nullptr, w.c_str(), static_cast<UINT>(w.size()), nullptr);
}

void image(Surface& s, const core::RectF& r, const ImageRef& img) {
  if (!img || img->width <= 0 || img->height <= 0) return;
  const Sprite* sp = image_sprite(img);
  if (!sp) return;
  // At its own size on whole pixels a picture is only blended; otherwise GDI+
  // resamples it (slow in software, and rare).
  if (whole_pixels(r) && int(r.width) == img->width && int(r.height) == img->height)
    return blend_sprite(s, *sp, r.x, r.y);
  auto bitmap = sprite_bitmap(*sp);
  const bool own_size = std::abs(r.width - float(img->width)) < 0.5f && std::abs(r.height - float(img->height)) < 0.5f;
  if (!own_size) s.g->SetInterpolationMode(gp::InterpolationModeHighQualityBicubic);
  s.g->DrawImage(bitmap.get(), grect(r));
  if (!own_size) s.g->SetInterpolationMode(gp::InterpolationModeNearestNeighbor);
}

void push_clip(Surface& s, const core::RectF& r) {
  auto saved = std::make_unique<gp::Region>();
  s.g->GetClip(saved.get());
  s.saved.push_back(std::move(saved));
  s.g->IntersectClip(grect(r));
  RECT next{LONG(std::floor(r.x)), LONG(std::floor(r.y)), LONG(std::ceil(r.x + r.width)),
            LONG(std::ceil(r.y + r.height))};
  if (!s.clips.empty()) {
    RECT both;
    if (!IntersectRect(&both, &s.clips.back(), &next)) both = RECT{0, 0, 0, 0};
    next = both;
  }
  s.clips.push_back(next);
}

void pop_clip(Surface& s) {
  if (s.saved.empty()) return;
  s.g->SetClip(s.saved.back().get());
  s.saved.pop_back();
  if (!s.clips.empty()) s.clips.pop_back();
}

float text_width(const Font& f, const std::string& t) {
  HFONT font = gdi_font(f);
  if (!font || t.empty()) return float(t.size()) * font_pixels(f) * 0.5f;
  std::wstring w = widen(t);
  HDC dc = measure_dc();
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &size);
  SelectObject(dc, old);
  return float(size.cx);
}

float line_height(const Font& f) {
  HFONT font = gdi_font(f);
  if (!font) return font_pixels(f) * 1.3f;
  HDC dc = measure_dc();
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  return float(tm.tmHeight);
}

std::vector<std::string> font_families() { return installed_families(); }

// ---- windows ------------------------------------------------------------------------------

void create(core::WindowState& w) {
  register_classes();
  start_gdiplus();
  auto* h = new Host;
  h->id = w.id;
  h->cursor = LoadCursorW(nullptr, IDC_ARROW);
  w.host = h;
  const auto& o = w.options;
  DWORD style = (o.borderless ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_CLIPCHILDREN;
  DWORD ex = (o.topmost ? WS_EX_TOPMOST : 0) | (o.no_activate ? WS_EX_NOACTIVATE : 0) |
             (o.no_activate || !o.taskbar_button ? WS_EX_TOOLWINDOW : 0);
  const Colour key = parse_colour(o.transparent_colour);
  if (!key.transparent()) ex |= WS_EX_LAYERED;
  h->brush = CreateSolidBrush(cref(parse_colour(o.background)));
  h->width = std::max(1, o.width);
  h->height = std::max(1, o.height);
  h->hwnd = CreateWindowExW(ex, WINDOW_CLASS, widen(o.title).c_str(), style, o.x, o.y, h->width, h->height, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  if (h->hwnd) SetWindowLongPtrW(h->hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(w.id));
  if (h->hwnd && !key.transparent()) SetLayeredWindowAttributes(h->hwnd, cref(key), 0, LWA_COLORKEY);
}

void destroy(core::WindowState& w) {
  Host* h = host_of(w);
  if (!h) return;
  w.host = nullptr;
  if (h->hwnd) {
    SetWindowLongPtrW(h->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(h->hwnd);
  }
  if (h->brush) DeleteObject(h->brush);
  delete h;
}

void apply_visibility(core::WindowState& w) {
  Host* h = host_of(w);
  if (!h || !h->hwnd) return;
  if (!w.shown) {
    ShowWindow(h->hwnd, SW_HIDE);
    return;
  }
  ShowWindow(h->hwnd, w.options.no_activate ? SW_SHOWNA : SW_SHOW);
  if (w.options.topmost)
    SetWindowPos(h->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  InvalidateRect(h->hwnd, nullptr, FALSE);
}

void apply_geometry(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd) {
    const auto& o = w.options;
    const int width = std::max(1, o.width), height = std::max(1, o.height);
    SetWindowPos(h->hwnd, nullptr, o.x, o.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    // A move keeps the drawing (Windows repaints what it uncovers); a new size is laid
    // out and drawn again.
    if (width != h->width || height != h->height) InvalidateRect(h->hwnd, nullptr, FALSE);
    h->width = width;
    h->height = height;
  }
}

void apply_style(core::WindowState& w) {
  Host* h = host_of(w);
  if (!h || !h->hwnd) return;
  SetWindowTextW(h->hwnd, widen(w.options.title).c_str());
  SetWindowPos(h->hwnd, w.options.topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Colour c = parse_colour(w.options.background);
  if (h->brush) DeleteObject(h->brush);
  h->brush = CreateSolidBrush(cref(c));
  InvalidateRect(h->hwnd, nullptr, FALSE);
}

void raise(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd)
    SetWindowPos(h->hwnd, w.options.topmost ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void focus(core::WindowState& w) {
  if (Host* h = host_of(w); h && h->hwnd) {
    SetForegroundWindow(h->hwnd);
    core::Element* f = core::element(w.focus);
    EntryHost* eh = f ? entry_of(*f) : nullptr;
    SetFocus(eh && eh->edit ? eh->edit : h->hwnd);
  }
}

intptr_t native_id(const core::WindowState& w) {
  auto* h = static_cast<const Host*>(w.host);
  return h ? reinterpret_cast<intptr_t>(h->hwnd) : 0;
}

std::pair<int, int> screen_size() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

std::pair<int, int> pointer_position() {
  POINT p{0, 0};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void timers_changed() {
  HWND tw = timer_window();
  if (!tw) return;
  int64_t due = core::next_timer_due();
  if (due < 0) {
    KillTimer(tw, LOOP_TIMER);
    return;
  }
  int64_t delay = due - steady_now_ms();
  if (delay < 0) delay = 0;
  SetTimer(tw, LOOP_TIMER, static_cast<UINT>(delay), nullptr);
}

bool loop_can_wake() { return wake_target.load() != nullptr; }
void wake_loop() {
  if (HWND target = wake_target.load()) PostMessageW(target, LOOP_WAKE, 0, 0);
}

// A message's number (and a timer's id), its window's class and title, for the tally.
// An entry's text is what the person typed (a password, say): it is never written.
static std::string message_name(const MSG& msg) {
  wchar_t name[64] = L"", title[48] = L"";
  if (msg.hwnd) {
    GetClassNameW(msg.hwnd, name, 64);
    if (std::wstring_view(name) != L"Edit") GetWindowTextW(msg.hwnd, title, 48);
  }
  const bool timer = msg.message == WM_TIMER || msg.message == 0x0118;  // WM_SYSTIMER: the system's own timers
  char line[200];
  std::snprintf(line, sizeof line, "message 0x%04X%s%s to %ls \"%ls\"", msg.message, timer ? " timer " : "",
                timer ? std::to_string(msg.wParam).c_str() : "", msg.hwnd ? name : L"the thread", title);
  return line;
}

void run_loop(WindowId main_window) {
  MSG msg;
  while (core::find(main_window)) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    std::optional<TallyTimer> tallied;
    if (tally_kept()) tallied.emplace(message_name(msg));
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void reset() {
  if (w32().timer_window) KillTimer(w32().timer_window, LOOP_TIMER);
}

void invalidate(core::WindowState& w, const Rect& r) {
  Host* h = host_of(w);
  if (!h || !h->hwnd || h->all_invalid) return;
  if (r.x <= 0 && r.y <= 0 && r.x + r.width >= w.options.width && r.y + r.height >= w.options.height)
    h->all_invalid = true;
  RECT rc{r.x, r.y, r.x + r.width, r.y + r.height};
  InvalidateRect(h->hwnd, &rc, FALSE);
}

void scroll(core::WindowState& w, const Rect& r, int dy) {
  Host* h = host_of(w);
  if (!h || !h->hwnd || h->all_invalid || r.width <= 0 || r.height <= 0) return;
  RECT rc{r.x, r.y, r.x + r.width, r.y + r.height};
  // The shown pixels are moved only when they are all up to date: a part still waiting
  // for its paint would be moved stale and painted where it no longer is.
  bool moves = std::abs(dy) < r.height && IsWindowVisible(h->hwnd) &&
               !(GetWindowLongPtrW(h->hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  if (moves) {
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    const int kind = pending ? GetUpdateRgn(h->hwnd, pending, FALSE) : ERROR;
    moves = kind == NULLREGION || (kind != ERROR && !RectInRegion(pending, &rc));
    if (pending) DeleteObject(pending);
  }
  if (!moves || ScrollWindowEx(h->hwnd, 0, dy, &rc, &rc, nullptr, nullptr, SW_INVALIDATE) == ERROR)
    InvalidateRect(h->hwnd, &rc, FALSE);
}

void capture_pointer(core::WindowState& w, bool capture) {
  Host* h = host_of(w);
  if (!h || !h->hwnd) return;
  if (capture)
    SetCapture(h->hwnd);
  else if (GetCapture() == h->hwnd)
    ReleaseCapture();
}

void set_cursor(core::WindowState& w, Cursor c) {
  Host* h = host_of(w);
  if (!h) return;
  h->cursor = cursor_handle(c);
  POINT p;
  if (GetCursorPos(&p) && WindowFromPoint(p) == h->hwnd) SetCursor(h->cursor);
}

// ---- native entries ----------------------------------------------------------------------

bool native_entries() { return true; }

void entry_created(core::WindowState& w, core::Element& e) {
  Host* h = host_of(w);
  if (!h || !h->hwnd) return;
  auto* eh = new EntryHost;
  eh->edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 1, 1, h->hwnd, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  if (!eh->edit) {
    delete eh;
    return;
  }
  SetWindowLongPtrW(eh->edit, GWLP_USERDATA, static_cast<LONG_PTR>(e.id));
  eh->old_proc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(eh->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry_proc)));
  SendMessageW(eh->edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  e.native = eh;
}

void entry_sync(core::WindowState& w, core::Element& e) {
  EntryHost* eh = entry_of(e);
  if (!eh || !eh->edit) return;
  (void)w;
  if (!eh->font || eh->font_key != e.font) {
    eh->font = gdi_font(e.font);  // shared, kept for the life of the program
    eh->font_key = e.font;
    SendMessageW(eh->edit, WM_SETFONT, reinterpret_cast<WPARAM>(eh->font), TRUE);
  }
  if (eh->masked != e.masked) {
    eh->masked = e.masked;
    SendMessageW(eh->edit, EM_SETPASSWORDCHAR, e.masked ? L'*' : 0, 0);
    InvalidateRect(eh->edit, nullptr, TRUE);
  }
  if (eh->placeholder != e.placeholder) {
    eh->placeholder = e.placeholder;
    std::wstring p = widen(e.placeholder);
    SendMessageW(eh->edit, EM_SETCUEBANNER_MESSAGE, TRUE, reinterpret_cast<LPARAM>(p.c_str()));
  }
  if (eh->enabled != e.enabled) {
    eh->enabled = e.enabled;
    EnableWindow(eh->edit, e.enabled);
  }
  // The control holds one line of text, centred in the element's box.
  int line = 0;
  if (HDC dc = GetDC(eh->edit)) {
    HGDIOBJ old = SelectObject(dc, eh->font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    line = tm.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(eh->edit, dc);
  }
  Rect r = e.rect;
  int height = std::min(r.height, std::max(1, line));
  Rect placed{r.x + e.ipadx, r.y + (r.height - height) / 2, std::max(1, r.width - 2 * e.ipadx), height};
  bool shown = is_viewable(e.id) && r.width > 0 && r.height > 0;
  // Inside a scroll area the control shows only while wholly in view.
  for (core::Element* p = core::element(e.parent); p && shown; p = core::element(p->parent))
    if (p->role == Role::ScrollArea &&
        (placed.y < p->rect.y || placed.y + placed.height > p->rect.y + p->rect.height))
      shown = false;
  if (!(placed == eh->placed)) {
    eh->placed = placed;
    MoveWindow(eh->edit, placed.x, placed.y, placed.width, placed.height, TRUE);
    // A control that grew keeps the scroll it had when it was narrower (made 1 px
    // wide, it shows only the last character): back to the start, then the caret
    // brought into view again.
    DWORD from = 0, to = 0;
    SendMessageW(eh->edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    SendMessageW(eh->edit, EM_SETSEL, 0, 0);
    SendMessageW(eh->edit, EM_SETSEL, from, to);
  }
  if (shown != eh->shown) {
    eh->shown = shown;
    ShowWindow(eh->edit, shown ? SW_SHOWNA : SW_HIDE);
  }
  InvalidateRect(eh->edit, nullptr, TRUE);
}

void entry_set_text(core::Element& e) {
  if (EntryHost* eh = entry_of(e); eh && eh->edit) {
    SetWindowTextW(eh->edit, widen(e.text).c_str());
    int n = GetWindowTextLengthW(eh->edit);
    SendMessageW(eh->edit, EM_SETSEL, n, n);
  }
}

void focus_to_window(core::WindowState& w) {
  Host* h = host_of(w);
  if (!h || !h->hwnd) return;
  HWND now = GetFocus();
  if (now && now != h->hwnd && GetParent(now) == h->hwnd) SetFocus(h->hwnd);
}

void entry_focus(core::Element& e) {
  EntryHost* eh = entry_of(e);
  if (!eh || !eh->edit) return;
  if (GetFocus() != eh->edit) SetFocus(eh->edit);
  int n = GetWindowTextLengthW(eh->edit);
  SendMessageW(eh->edit, EM_SETSEL, n, n);
}

void entry_destroyed(core::Element& e) {
  EntryHost* eh = entry_of(e);
  if (!eh) return;
  e.native = nullptr;
  if (eh->edit) {
    SetWindowLongPtrW(eh->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(eh->old_proc));
    SetWindowLongPtrW(eh->edit, GWLP_USERDATA, 0);
    DestroyWindow(eh->edit);
  }
  if (eh->brush) DeleteObject(eh->brush);
  delete eh;
}

}  // namespace backend
}  // namespace hushden::tk

namespace hushden::tk::win32 {

namespace {

// Draws into a 32-bit top-down DIB of w × h selected into a memory DC, and answers
// the result as a picture.
ImageRef draw_into_picture(int w, int h, const std::function<void(HDC)>& draw) {
  HDC dc = CreateCompatibleDC(nullptr);
  Sprite picture = dc ? make_sprite(w, h) : Sprite{};
  ImageRef result;
  if (picture.bitmap) {
    const void* bits = picture.bits;
    HGDIOBJ old = SelectObject(dc, picture.bitmap);
    draw(dc);
    GdiFlush();
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    const auto* src = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
      rgba[i * 4 + 0] = src[i * 4 + 2];
      rgba[i * 4 + 1] = src[i * 4 + 1];
      rgba[i * 4 + 2] = src[i * 4 + 0];
      rgba[i * 4 + 3] = 255;
    }
    SelectObject(dc, old);
    result = image_from_rgba(w, h, std::move(rgba));
  }
  drop_sprite(picture);
  if (dc) DeleteDC(dc);
  return result;
}

}  // namespace

// The window's elements painted into a picture, as WM_PAINT paints them (the native
// edit controls are windows of their own and are not in it).
ImageRef render_window(WindowId window) {
  core::WindowState* ws = core::find(window);
  if (!ws) return nullptr;
  core::ensure_layout(*ws);
  const int w = std::max(1, ws->options.width), h = std::max(1, ws->options.height);
  start_gdiplus();
  return draw_into_picture(w, h, [&](HDC dc) {
    gp::Graphics g(dc);
    set_quality(g);
    backend::Surface s;
    s.g = &g;
    s.clips.push_back(RECT{0, 0, w, h});
    core::paint(*ws, s, {0, 0, w, h});
  });
}

// What the screen shows in the window's rectangle (native controls included).
ImageRef capture_window(WindowId window) {
  core::WindowState* ws = core::find(window);
  if (!ws || !ws->host) return nullptr;
  RECT r;
  if (!GetWindowRect(host_of(*ws)->hwnd, &r) || r.right <= r.left || r.bottom <= r.top) return nullptr;
  HDC screen = GetDC(nullptr);
  ImageRef result = draw_into_picture(r.right - r.left, r.bottom - r.top, [&](HDC dc) {
    BitBlt(dc, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  });
  ReleaseDC(nullptr, screen);
  return result;
}

// Runs the message loop for a while (tests and tools).
void pump_messages(int ms) {
  const DWORD end = GetTickCount() + DWORD(ms);
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (int(end - GetTickCount()) <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::max<DWORD>(1, std::min<DWORD>(10, end - GetTickCount())),
                              QS_ALLINPUT);
  }
}

intptr_t entry_control(ElementId entry) {
  core::Element* el = core::element(entry);
  EntryHost* eh = el ? entry_of(*el) : nullptr;
  return eh ? reinterpret_cast<intptr_t>(eh->edit) : 0;
}

}  // namespace hushden::tk::win32
