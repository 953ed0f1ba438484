// Linked only into the profiling build (HUSHDEN_PROFILE_STARTUP): every instrumented
// function reports its entry here, and the first entry of each is noted with the
// time since the first call. A few seconds in, a thread writes the notes to the file
// named by HUSHDEN_PROFILE_OUT, one line each: the function's offset from the
// image's base in hexadecimal and the milliseconds.
#include <windows.h>
#include <stdio.h>

#define SLOTS (1u << 17)

static void* volatile seen[SLOTS];
static volatile LONG first_ms[SLOTS];
static volatile LONG started;
static ULONGLONG start_tick;

__attribute__((no_instrument_function)) static DWORD WINAPI write_notes(void* unused) {
  (void)unused;
  wchar_t path[1024], seconds[32];
  DWORD wait_ms = 4000;
  if (GetEnvironmentVariableW(L"HUSHDEN_PROFILE_SECONDS", seconds, 32)) wait_ms = (DWORD)_wtoi(seconds) * 1000;
  Sleep(wait_ms);
  if (!GetEnvironmentVariableW(L"HUSHDEN_PROFILE_OUT", path, 1024)) return 0;
  FILE* f = _wfopen(path, L"w");
  if (!f) return 0;
  char* base = (char*)GetModuleHandleW(NULL);
  for (unsigned i = 0; i < SLOTS; ++i)
    if (seen[i]) fprintf(f, "%llx %ld\n", (unsigned long long)((char*)seen[i] - base), (long)first_ms[i]);
  fclose(f);
  return 0;
}

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* fn, void* call_site) {
  (void)call_site;
  if (InterlockedCompareExchange(&started, 1, 0) == 0) {
    start_tick = GetTickCount64();
    HANDLE h = CreateThread(NULL, 0, write_notes, NULL, 0, NULL);
    if (h) CloseHandle(h);
  }
  unsigned i = (unsigned)(((unsigned long long)fn >> 4) * 2654435761u) & (SLOTS - 1);
  for (unsigned n = 0; n < SLOTS; ++n, i = (i + 1) & (SLOTS - 1)) {
    void* here = seen[i];
    if (here == fn) return;
    if (!here) {
      void* prior = InterlockedCompareExchangePointer((void* volatile*)&seen[i], fn, NULL);
      if (!prior) {
        first_ms[i] = (LONG)(GetTickCount64() - start_tick);
        return;
      }
      if (prior == fn) return;
    }
  }
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* fn, void* call_site) {
  (void)fn;
  (void)call_site;
}
