// A screen reader's view of another program's window, through the system's
// accessibility interface only (oleacc: AccessibleObjectFromWindow, AccessibleChildren,
// IAccessible), as the end-to-end scripts need it:
//
//   a11y_client tree TITLE                 every object: "depth<TAB>role<TAB>states<TAB>name<TAB>value"
//   a11y_client do TITLE NAME ROLE         the default action of the first object with that name and role
//   a11y_client state TITLE NAME ROLE      "checked" or "unchecked" (and "disabled", "focused", "selected")
//   a11y_client wait-state TITLE NAME ROLE STATE MS   waits until state prints STATE
//
// An object is found by its name and its role together, as a reader tells them: a
// check box is often named by the label beside it, which reads the same.
//
// TITLE is a top-level window of Hushden's toolkit with that title. ROLE is one of
// button, checkbox, menuitem, tab, text, entry, combobox, listitem. Exit code 0 when
// done, 1 when the window or object is not found or the call failed.
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::wstring wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  w.resize(wcslen(w.c_str()));
  return w;
}

std::string utf8(const wchar_t* w) {
  if (!w) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(strlen(s.c_str()));
  return s;
}

struct RoleName {
  const char* name;
  long role;
};
const RoleName ROLES[] = {{"button", ROLE_SYSTEM_PUSHBUTTON}, {"checkbox", ROLE_SYSTEM_CHECKBUTTON},
                          {"menuitem", ROLE_SYSTEM_MENUITEM},  {"tab", ROLE_SYSTEM_PAGETAB},
                          {"text", ROLE_SYSTEM_STATICTEXT},    {"entry", ROLE_SYSTEM_TEXT},
                          {"combobox", ROLE_SYSTEM_COMBOBOX},  {"listitem", ROLE_SYSTEM_LISTITEM},
                          {"window", ROLE_SYSTEM_CLIENT},      {"menu", ROLE_SYSTEM_MENUPOPUP},
                          {"tablist", ROLE_SYSTEM_PAGETABLIST}, {"list", ROLE_SYSTEM_LIST},
                          {"picture", ROLE_SYSTEM_GRAPHIC},     {"group", ROLE_SYSTEM_GROUPING}};

std::string role_name(long role) {
  for (const RoleName& r : ROLES)
    if (r.role == role) return r.name;
  return std::to_string(role);
}

// One object as a reader reaches it: an IAccessible and a child id on it.
struct Object {
  IAccessible* acc = nullptr;
  long child = CHILDID_SELF;
  int depth = 0;
};

VARIANT child_variant(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// A property answered as text; empty when not answered.
std::string text_of(const Object& o, HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, BSTR*)) {
  BSTR b = nullptr;
  std::string out;
  if ((o.acc->*read)(child_variant(o.child), &b) == S_OK) out = utf8(b);
  SysFreeString(b);
  return out;
}
std::string name_of(const Object& o) { return text_of(o, &IAccessible::get_accName); }
std::string value_of(const Object& o) { return text_of(o, &IAccessible::get_accValue); }

// A property answered as a number (the role, the states); 0 when not answered.
long number_of(const Object& o, HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, VARIANT*)) {
  VARIANT v;
  VariantInit(&v);
  long n = 0;
  if (SUCCEEDED((o.acc->*read)(child_variant(o.child), &v)) && v.vt == VT_I4) n = v.lVal;
  VariantClear(&v);
  return n;
}
long role_of(const Object& o) { return number_of(o, &IAccessible::get_accRole); }
long state_of(const Object& o) { return number_of(o, &IAccessible::get_accState); }

std::string state_words(long s) {
  std::string out = s & STATE_SYSTEM_CHECKED ? "checked" : "unchecked";
  if (s & STATE_SYSTEM_UNAVAILABLE) out += ",disabled";
  if (s & STATE_SYSTEM_FOCUSED) out += ",focused";
  if (s & STATE_SYSTEM_SELECTED) out += ",selected";
  if (s & STATE_SYSTEM_EXPANDED) out += ",expanded";
  if (s & STATE_SYSTEM_COLLAPSED) out += ",collapsed";
  if (s & STATE_SYSTEM_PROTECTED) out += ",protected";
  return out;
}

// Visits the object and everything below it, depth first, through AccessibleChildren
// (which asks each object for its children as a reader does). Stops when visit
// answers true; answers whether it stopped.
bool walk(const Object& o, const std::function<bool(const Object&)>& visit) {
  if (visit(o)) return true;
  if (o.child != CHILDID_SELF) return false;  // a simple child has no children
  long count = 0;
  if (FAILED(o.acc->get_accChildCount(&count)) || count <= 0) return false;
  std::vector<VARIANT> kids(static_cast<size_t>(count));
  long got = 0;
  if (FAILED(AccessibleChildren(o.acc, 0, count, kids.data(), &got))) return false;
  bool stopped = false;
  for (long i = 0; i < got; ++i) {
    VARIANT& k = kids[size_t(i)];
    if (!stopped) {
      if (k.vt == VT_DISPATCH && k.pdispVal) {
        IAccessible* child = nullptr;
        if (SUCCEEDED(k.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child)))) {
          stopped = walk({child, CHILDID_SELF, o.depth + 1}, visit);
          child->Release();
        }
      } else if (k.vt == VT_I4) {
        stopped = walk({o.acc, k.lVal, o.depth + 1}, visit);
      }
    }
    VariantClear(&k);
  }
  return stopped;
}

HWND window_titled(const char* title) {
  return FindWindowW(L"HushdenWindow", wide(title).c_str());
}

IAccessible* client_of(HWND hwnd) {
  IAccessible* acc = nullptr;
  if (!hwnd || FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&acc))))
    return nullptr;
  return acc;
}

// Runs fn on the first object with the name (and role, when above 0).
int with_object(const char* title, const std::string& name, long role, const std::function<int(const Object&)>& fn) {
  IAccessible* root = client_of(window_titled(title));
  if (!root) {
    std::fprintf(stderr, "no accessible window titled %s\n", title);
    return 1;
  }
  int result = 1;
  bool found = walk({root, CHILDID_SELF, 0}, [&](const Object& o) {
    if (name_of(o) != name || (role > 0 && role_of(o) != role)) return false;
    result = fn(o);
    return true;
  });
  root->Release();
  if (!found) std::fprintf(stderr, "nothing named %s in %s\n", name.c_str(), title);
  return found ? result : 1;
}

long role_from(const char* name) {
  for (const RoleName& r : ROLES)
    if (std::string(name) == r.name) return r.role;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: a11y_client tree TITLE | do|state TITLE NAME ROLE | wait-state TITLE NAME ROLE STATE MS\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string command = argv[1];
  const char* title = argv[2];
  int rc = 2;
  if (command == "tree") {
    IAccessible* root = client_of(window_titled(title));
    if (!root) {
      std::fprintf(stderr, "no accessible window titled %s\n", title);
      rc = 1;
    } else {
      walk({root, CHILDID_SELF, 0}, [](const Object& o) {
        std::printf("%d\t%s\t%s\t%s\t%s\n", o.depth, role_name(role_of(o)).c_str(), state_words(state_of(o)).c_str(),
                    name_of(o).c_str(), value_of(o).c_str());
        return false;
      });
      root->Release();
      rc = 0;
    }
  } else if (command == "do" && argc >= 5) {
    const long role = role_from(argv[4]);
    rc = role < 0 ? 2 : with_object(title, argv[3], role, [](const Object& o) {
      HRESULT hr = o.acc->accDoDefaultAction(child_variant(o.child));
      if (FAILED(hr)) std::fprintf(stderr, "the default action failed: %08lx\n", static_cast<unsigned long>(hr));
      return SUCCEEDED(hr) ? 0 : 1;
    });
  } else if (command == "state" && argc >= 5) {
    const long role = role_from(argv[4]);
    rc = role < 0 ? 2 : with_object(title, argv[3], role, [](const Object& o) {
      std::printf("%s\n", state_words(state_of(o)).c_str());
      return 0;
    });
  } else if (command == "wait-state" && argc >= 7 && role_from(argv[4]) > 0) {
    const long role = role_from(argv[4]);
    const std::string wanted = argv[5];
    const DWORD end = GetTickCount() + DWORD(std::atoi(argv[6]));
    for (;;) {
      std::string now;
      // A fresh walk each time, from the window's object down.
      with_object(title, argv[3], role, [&](const Object& o) {
        now = state_words(state_of(o));
        return 0;
      });
      if (now.rfind(wanted, 0) == 0) {
        std::printf("%s\n", now.c_str());
        rc = 0;
        break;
      }
      if (int(end - GetTickCount()) <= 0) {
        std::fprintf(stderr, "still %s\n", now.c_str());
        rc = 1;
        break;
      }
      Sleep(100);
    }
  }
  std::fflush(stdout);
  CoUninitialize();
  return rc;
}
