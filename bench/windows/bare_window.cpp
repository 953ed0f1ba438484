// The floor Wine sets for starting a windowed program: one window, nothing else.
// Built as floor_window (FLOOR_WINDOW defined), the floor for a program made as
// Hushden is: the window painted through GDI+ (the toolkit's painter) with a line of
// text, and one worker thread started a second into the message loop that ends at
// once (the installed-apps scan starts so). Nothing of the program's own code, data
// or windows.
#include <windows.h>

#ifdef FLOOR_WINDOW
#include <objidl.h>
#include <gdiplus.h>

namespace gp = Gdiplus;

static DWORD WINAPI worker(void*) { return 0; }

static void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  {
    gp::Graphics g(dc);
    gp::SolidBrush black(gp::Color(255, 0, 0, 0));
    g.FillRectangle(&black, 0, 0, ps.rcPaint.right, ps.rcPaint.bottom);
  }
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  TextOutW(dc, 20, 20, L"Floor", 5);
  EndPaint(hwnd, &ps);
}
#endif

static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
#ifdef FLOOR_WINDOW
  if (msg == WM_PAINT) {
    paint(hwnd);
    return 0;
  }
  if (msg == WM_TIMER) {
    KillTimer(hwnd, wp);
    if (HANDLE t = CreateThread(nullptr, 0, worker, nullptr, 0, nullptr)) CloseHandle(t);
    return 0;
  }
#endif
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
#ifdef FLOOR_WINDOW
  gp::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  gp::GdiplusStartup(&token, &input, nullptr);
#endif
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = L"BareWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(WS_EX_TOPMOST, L"BareWindow", L"Bare window", WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, inst,
                              nullptr);
  ShowWindow(hwnd, SW_SHOW);
#ifdef FLOOR_WINDOW
  SetTimer(hwnd, 1, 1000, nullptr);
#endif
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
