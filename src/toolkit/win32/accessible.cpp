// Screen readers and the windowless elements: each window answers WM_GETOBJECT for
// its client area with an IAccessible object for its root element, whose children
// are objects for the elements a screen reader sees (toolkit/accessible.h). The same
// object answers for a native entry's own window, so that the entry is read with its
// label. UI Automation clients reach these objects through Windows' MSAA bridge.
//
// Child ids: CHILDID_SELF is the object itself, a positive n its n-th child, and a
// negative one any element of the window by its id (what the events carry, so that a
// reader can resolve an event on any element from the window's object).
//
// oleacc.dll is loaded at the first request: most runs never meet a screen reader.
#include "toolkit/win32/accessible.h"

#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <new>

#include "toolkit/accessible.h"
#include "winlayer/win32/wide.h"

namespace hushden::tk {

namespace {

using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
using AccessibleObjectFromWindowFn = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);

struct Oleacc {
  bool tried = false;
  bool com = false;
  LresultFromObjectFn lresult_from_object = nullptr;
  AccessibleObjectFromWindowFn object_from_window = nullptr;
};

Oleacc& oleacc() {
  static Oleacc o;
  if (!o.tried) {
    o.tried = true;
    // The objects are called on this (the UI) thread: it must be a single-threaded
    // apartment. A thread already in the other kind answers no request.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    o.com = SUCCEEDED(hr);
    if (HMODULE lib = o.com ? LoadLibraryW(L"oleacc.dll") : nullptr) {
      o.lresult_from_object = reinterpret_cast<LresultFromObjectFn>(
          reinterpret_cast<void*>(GetProcAddress(lib, "LresultFromObject")));
      o.object_from_window = reinterpret_cast<AccessibleObjectFromWindowFn>(
          reinterpret_cast<void*>(GetProcAddress(lib, "AccessibleObjectFromWindow")));
    }
  }
  return o;
}

HWND hwnd_of(WindowId w) {
  core::WindowState* ws = core::find(w);
  return ws ? reinterpret_cast<HWND>(backend::native_id(*ws)) : nullptr;
}

LONG msaa_role(AccessRole r) {
  switch (r) {
    case AccessRole::Window: return ROLE_SYSTEM_CLIENT;
    case AccessRole::Group: return ROLE_SYSTEM_GROUPING;
    case AccessRole::Text: return ROLE_SYSTEM_STATICTEXT;
    case AccessRole::Button: return ROLE_SYSTEM_PUSHBUTTON;
    case AccessRole::CheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case AccessRole::Entry: return ROLE_SYSTEM_TEXT;
    case AccessRole::ComboBox: return ROLE_SYSTEM_COMBOBOX;
    case AccessRole::List: return ROLE_SYSTEM_LIST;
    case AccessRole::ListItem: return ROLE_SYSTEM_LISTITEM;
    case AccessRole::Menu: return ROLE_SYSTEM_MENUPOPUP;
    case AccessRole::MenuItem: return ROLE_SYSTEM_MENUITEM;
    case AccessRole::Tab: return ROLE_SYSTEM_PAGETAB;
    case AccessRole::TabList: return ROLE_SYSTEM_PAGETABLIST;
    case AccessRole::Picture: return ROLE_SYSTEM_GRAPHIC;
    default: return ROLE_SYSTEM_GROUPING;
  }
}

LONG msaa_state(ElementId e) {
  const uint32_t s = access::state(e);
  LONG out = 0;
  if (s & access::FOCUSED) out |= STATE_SYSTEM_FOCUSED;
  if (s & access::FOCUSABLE) out |= STATE_SYSTEM_FOCUSABLE;
  if (s & access::CHECKED) out |= STATE_SYSTEM_CHECKED;
  if (s & access::EXPANDED) out |= STATE_SYSTEM_EXPANDED;
  if (s & access::COLLAPSED) out |= STATE_SYSTEM_COLLAPSED;
  if (s & access::DISABLED) out |= STATE_SYSTEM_UNAVAILABLE;
  if (s & access::SELECTED) out |= STATE_SYSTEM_SELECTED;
  if (s & access::PROTECTED) out |= STATE_SYSTEM_PROTECTED;
  const AccessRole r = access::role(e);
  if (r == AccessRole::Tab || r == AccessRole::ListItem) out |= STATE_SYSTEM_SELECTABLE;
  return out;
}

// S_FALSE and no text for an empty one, as readers expect.
HRESULT give_text(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  const std::wstring wide = widen(text);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Runs a method's body; a failure inside never crosses into the caller's process.
template <class F>
HRESULT guarded_call(F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

class ElementObject final : public IAccessible {
 public:
  ElementObject(WindowId w, ElementId e) : window_(w), element_(e) {}

  // ---- IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  // ---- IDispatch: readers call IAccessible's methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // ---- IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (!alive()) return E_FAIL;
      if (ElementId p = access::parent(element_)) return object_for(p, out);
      // The window's own frame object stands above the client area.
      if (auto from_window = oleacc().object_from_window)
        return from_window(hwnd_of(window_), static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                           reinterpret_cast<void**>(out));
      return S_FALSE;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = 0;
      if (!alive()) return E_FAIL;
      *out = static_cast<long>(access::children(element_).size());
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      ElementId e = target(child);
      if (!e) return E_INVALIDARG;
      return object_for(e, out);
    });
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override {
    return text_of(child, out, access::name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override {
    return text_of(child, out, access::value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* out) override { return give_text("", out); }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override {
    return number_of(child, out, [](ElementId e) { return msaa_role(access::role(e)); });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override {
    return number_of(child, out, msaa_state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override { return give_text("", out); }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* out) override { return give_text("", out); }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      VariantInit(out);
      core::WindowState* ws = core::find(window_);
      if (!ws || !alive()) return E_FAIL;
      if (ws->focus && ws->focus != element_ && access::exposed(ws->focus)) return object_in(ws->focus, out);
      if (!ws->focused) return S_FALSE;
      out->vt = VT_I4;
      out->lVal = CHILDID_SELF;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override {
    if (out) VariantInit(out);
    return S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override {
    return text_of(child, out, access::default_action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return guarded_call([&]() -> HRESULT {
      ElementId e = target(child);
      if (!e) return E_INVALIDARG;
      if (!(flags & SELFLAG_TAKEFOCUS) || !(access::state(e) & access::FOCUSABLE)) return DISP_E_MEMBERNOTFOUND;
      focus_element(e);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
    return guarded_call([&]() -> HRESULT {
      if (!x || !y || !w || !h) return E_POINTER;
      *x = *y = *w = *h = 0;
      ElementId e = target(child);
      if (!e) return E_INVALIDARG;
      const Rect r = element_rect(e);
      POINT origin{0, 0};
      ClientToScreen(hwnd_of(window_), &origin);
      *x = origin.x + r.x;
      *y = origin.y + r.y;
      *w = r.width;
      *h = r.height;
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      VariantInit(out);
      ElementId from = target(start);
      if (!from) return E_INVALIDARG;
      std::vector<ElementId> row;
      ElementId to = 0;
      if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
        row = access::children(from);
        if (!row.empty()) to = direction == NAVDIR_FIRSTCHILD ? row.front() : row.back();
      } else if (direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS) {
        row = access::children(access::parent(from));
        auto it = std::find(row.begin(), row.end(), from);
        if (it != row.end()) {
          if (direction == NAVDIR_NEXT && it + 1 != row.end()) to = *(it + 1);
          if (direction == NAVDIR_PREVIOUS && it != row.begin()) to = *(it - 1);
        }
      } else {
        return E_NOTIMPL;
      }
      if (!to) return S_FALSE;
      return object_in(to, out);
    });
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      VariantInit(out);
      if (!alive()) return E_FAIL;
      POINT p{x, y};
      ScreenToClient(hwnd_of(window_), &p);
      ElementId e = access::at(window_, p.x, p.y);
      if (!e) return S_FALSE;
      if (e == element_) {
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
      }
      return object_in(e, out);
    });
  }
  // The action runs on the UI loop after the call returns, as a click would: a
  // reader is never kept waiting by what the action opens.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return guarded_call([&]() -> HRESULT {
      ElementId e = target(child);
      if (!e) return E_INVALIDARG;
      if (access::default_action(e).empty() || !is_enabled(e)) return DISP_E_MEMBERNOTFOUND;
      after(0, [e] { activate(e); });
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~ElementObject() = default;

  bool alive() const { return exists(element_) && window_of(element_) == window_ && access::exposed(element_); }

  // The element a child id names, or 0.
  ElementId target(const VARIANT& child) const {
    if (!alive()) return 0;
    if (child.vt != VT_I4) return child.vt == VT_EMPTY ? element_ : 0;
    const long id = child.lVal;
    if (id == CHILDID_SELF) return element_;
    if (id > 0) {
      auto row = access::children(element_);
      return size_t(id) <= row.size() ? row[size_t(id) - 1] : 0;
    }
    const auto e = static_cast<ElementId>(-static_cast<long long>(id));
    return exists(e) && window_of(e) == window_ && access::exposed(e) ? e : 0;
  }

  HRESULT object_for(ElementId e, IDispatch** out) const {
    auto* o = new (std::nothrow) ElementObject(window_, e);
    if (!o) return E_OUTOFMEMORY;
    *out = static_cast<IDispatch*>(o);
    return S_OK;
  }

  // The element's object as a VARIANT.
  HRESULT object_in(ElementId e, VARIANT* out) const {
    IDispatch* d = nullptr;
    HRESULT hr = object_for(e, &d);
    if (hr != S_OK) return hr;
    out->vt = VT_DISPATCH;
    out->pdispVal = d;
    return S_OK;
  }

  HRESULT number_of(const VARIANT& child, VARIANT* out, LONG (*read)(ElementId)) const {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      VariantInit(out);
      ElementId e = target(child);
      if (!e) return E_INVALIDARG;
      out->vt = VT_I4;
      out->lVal = read(e);
      return S_OK;
    });
  }

  HRESULT text_of(const VARIANT& child, BSTR* out, std::string (*read)(ElementId)) const {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      ElementId e = target(child);
      if (!e) return E_INVALIDARG;
      return give_text(read(e), out);
    });
  }

  LONG refs_ = 1;
  WindowId window_;
  ElementId element_;
};

}  // namespace

namespace win32 {

LRESULT answer_accessibility_request(WindowId w, ElementId e, WPARAM wp, LPARAM lp) {
  if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return 0;
  Oleacc& o = oleacc();
  if (!o.com || !o.lresult_from_object || !exists(e) || window_of(e) != w) return 0;
  auto* object = new (std::nothrow) ElementObject(w, e);
  if (!object) return 0;
  const LRESULT answer = o.lresult_from_object(__uuidof(IAccessible), wp, object);
  object->Release();
  return answer > 0 ? answer : 0;
}

}  // namespace win32

namespace backend {

void accessible_event(core::WindowState& w, ElementId e, access::Event what) {
  HWND hwnd = reinterpret_cast<HWND>(native_id(w));
  if (!hwnd) return;
  DWORD event = EVENT_OBJECT_FOCUS;
  switch (what) {
    case access::Event::Focus: event = EVENT_OBJECT_FOCUS; break;
    case access::Event::StateChange: event = EVENT_OBJECT_STATECHANGE; break;
    case access::Event::NameChange: event = EVENT_OBJECT_NAMECHANGE; break;
    case access::Event::ValueChange: event = EVENT_OBJECT_VALUECHANGE; break;
  }
  if (e > static_cast<ElementId>(LONG_MAX)) return;  // beyond what a child id can name
  const LONG child = e == w.root ? CHILDID_SELF : -static_cast<LONG>(e);
  NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

}  // namespace backend

}  // namespace hushden::tk
