// Linked into the profiling build (HUSHDEN_PROFILE_STARTUP), where every instrumented
// function reports its entry here and the first entry of each is noted with the time
// since the first call; a few seconds in, a thread writes the notes to the file named
// by HUSHDEN_PROFILE_OUT, one line each: the function's offset from the image's base
// in hexadecimal and the milliseconds. Also linked, without the instrumentation, into
// HushdenPages.exe, the ordered program, for the pages alone.
//
// The code the notes cannot show (the C++ library's and the C runtime's, which are
// not instrumented) is found by its pages: at the start every code page of the image
// is made readable but not executable, and the first time code runs on a page the
// fault is caught, the page noted and made executable again. With
// HUSHDEN_PROFILE_DATA set, the read-only data is made unreadable the same way and
// its pages noted as they are read. With HUSHDEN_PROFILE_PAGES set, the pages go to
// that file as lines "START END" of offsets from the image's base.
#include <windows.h>
#include <stdio.h>

#define SLOTS (1u << 17)
#define MAX_PAGES (1u << 14)
#define RECORDER __attribute__((no_instrument_function, section(".rtext")))

static void* volatile seen[SLOTS];
static volatile LONG first_ms[SLOTS];
static volatile LONG started;
static volatile LONG recording = 1;
static ULONGLONG start_tick;

static char* image;
static char* code_start;
static char* code_end;
static volatile LONG page_ran[MAX_PAGES];
static char* data_start;
static char* data_end;
static volatile LONG page_read[MAX_PAGES];

// Gives the page holding `at` its access back and notes it in `pages`.
RECORDER static LONG let_through(char* at, DWORD protection, volatile LONG* pages) {
  char* page = image + ((at - image) & ~(ULONG_PTR)4095);
  DWORD old;
  if (!VirtualProtect(page, 4096, protection, &old)) return EXCEPTION_CONTINUE_SEARCH;
  ULONG_PTR index = (ULONG_PTR)(page - image) / 4096;
  if (recording && index < MAX_PAGES) InterlockedExchange(&pages[index], 1);
  return EXCEPTION_CONTINUE_EXECUTION;
}

RECORDER static LONG CALLBACK on_fault(EXCEPTION_POINTERS* e) {
  EXCEPTION_RECORD* r = e->ExceptionRecord;
  if (r->ExceptionCode != STATUS_ACCESS_VIOLATION || r->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
  char* at = (char*)r->ExceptionInformation[1];
  if (r->ExceptionInformation[0] == 0 && at >= data_start && at < data_end)
    return let_through(at, PAGE_READONLY, page_read);
  if (r->ExceptionInformation[0] == 8 && at >= code_start && at < code_end)
    return let_through(at, PAGE_EXECUTE_READ, page_ran);
  return EXCEPTION_CONTINUE_SEARCH;
}

// Makes every code section's pages but the recorder's own unrunnable, and with
// HUSHDEN_PROFILE_DATA set the read-only data unreadable.
RECORDER static void watch_code_pages(void) {
  image = (char*)GetModuleHandleW(NULL);
  IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(image + ((IMAGE_DOS_HEADER*)image)->e_lfanew);
  IMAGE_SECTION_HEADER* s = IMAGE_FIRST_SECTION(nt);
  AddVectoredExceptionHandler(1, on_fault);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
    if (!(s->Characteristics & IMAGE_SCN_MEM_EXECUTE) || !memcmp(s->Name, ".rtext", 6)) continue;
    char* from = image + s->VirtualAddress;
    char* to = from + ((s->Misc.VirtualSize + 4095) & ~4095u);
    if (!code_start || from < code_start) code_start = from;
    if (to > code_end) code_end = to;
  }
  s = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
    if (!(s->Characteristics & IMAGE_SCN_MEM_EXECUTE) || !memcmp(s->Name, ".rtext", 6)) continue;
    DWORD old;
    VirtualProtect(image + s->VirtualAddress, s->Misc.VirtualSize, PAGE_READONLY, &old);
  }
  if (!GetEnvironmentVariableW(L"HUSHDEN_PROFILE_DATA", NULL, 0)) return;
  s = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++s) {
    if (memcmp(s->Name, ".rdata", 7) && memcmp(s->Name, ".srdata", 8)) continue;
    char* from = image + s->VirtualAddress;
    char* to = from + ((s->Misc.VirtualSize + 4095) & ~4095u);
    if (!data_start || from < data_start) data_start = from;
    if (to > data_end) data_end = to;
    DWORD old;
    VirtualProtect(from, s->Misc.VirtualSize, PAGE_NOACCESS, &old);
  }
}

RECORDER static void write_pages(void) {
  wchar_t path[1024];
  if (!GetEnvironmentVariableW(L"HUSHDEN_PROFILE_PAGES", path, 1024)) return;
  FILE* f = _wfopen(path, L"w");
  if (!f) return;
  for (unsigned i = 0; i < MAX_PAGES; ++i)
    if (page_ran[i] || page_read[i]) fprintf(f, "%x %x\n", i * 4096, (i + 1) * 4096);
  fclose(f);
}

RECORDER static DWORD WINAPI write_notes(void* unused) {
  (void)unused;
  wchar_t path[1024], seconds[32];
  DWORD wait_ms = 4000;
  if (GetEnvironmentVariableW(L"HUSHDEN_PROFILE_SECONDS", seconds, 32)) wait_ms = (DWORD)_wtoi(seconds) * 1000;
  Sleep(wait_ms);
  InterlockedExchange(&recording, 0);
  write_pages();
  if (!GetEnvironmentVariableW(L"HUSHDEN_PROFILE_OUT", path, 1024)) return 0;
  FILE* f = _wfopen(path, L"w");
  if (!f) return 0;
  char* base = (char*)GetModuleHandleW(NULL);
  for (unsigned i = 0; i < SLOTS; ++i)
    if (seen[i]) fprintf(f, "%llx %ld\n", (unsigned long long)((char*)seen[i] - base), (long)first_ms[i]);
  fclose(f);
  return 0;
}

RECORDER static void start_recording(void) {
  if (InterlockedCompareExchange(&started, 1, 0) != 0) return;
  start_tick = GetTickCount64();
  if (GetEnvironmentVariableW(L"HUSHDEN_PROFILE_PAGES", NULL, 0)) watch_code_pages();
  HANDLE h = CreateThread(NULL, 0, write_notes, NULL, 0, NULL);
  if (h) CloseHandle(h);
}

// Before the program's own constructors, so that their code's pages count too; in a
// build without the instrumentation this is the only start.
__attribute__((constructor(101))) RECORDER static void start_early(void) { start_recording(); }

RECORDER void __cyg_profile_func_enter(void* fn, void* call_site) {
  (void)call_site;
  if (!started) start_recording();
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

RECORDER void __cyg_profile_func_exit(void* fn, void* call_site) {
  (void)fn;
  (void)call_site;
}
