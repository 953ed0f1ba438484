// Functions of system libraries that the program needs only now and then, loaded on
// first use rather than at start-up (each library costs working set and start time).
#pragma once

#include <windows.h>

namespace hushden {

template <class F>
F lazy_function(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  if (!module) module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// Declares `name_fn`, the function looked up once; null when it cannot be had.
#define HUSHDEN_LAZY(library, name) \
  static const auto name##_fn = ::hushden::lazy_function<decltype(&name)>(library, #name)

}  // namespace hushden
