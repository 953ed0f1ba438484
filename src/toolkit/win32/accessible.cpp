// Screen readers and the windowless elements: each window answers WM_GETOBJECT for
// its client area with an IAccessible object for its root element, whose children
// are objects for the elements a screen reader sees (toolkit/accessible.h). The same
// object answers for a native entry's own window, so that the entry is read with its
// label. UI Automation clients reach these objects through Windows' MSAA bridge.
//
// Rows and blocks drawn on a canvas are objects too, under the canvas's object, after
// its child elements.
//
// Child ids: CHILDID_SELF is the object itself, a positive n its n-th child, and a
// negative one any element of the window by its id (what the events carry, so that a
// reader can resolve an event on any element from the window's object). An event on a
// drawn part carries an id from PART_IDS, which stands for that part for the next
// PART_IDS.size() such events.
//
// oleacc.dll is loaded at the first request: most runs never meet a screen reader.
#include "toolkit/win32/accessible.h"

#include <ole2.h>
#include <oleacc.h>

#include <algorithm>
#include <array>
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

// What an object stands for: an element, or a part drawn on it (from 1).
struct Item {
  ElementId element = 0;
  int part = 0;
  explicit operator bool() const { return element != 0; }
};

// The parts that events were last raised on, by the child id the event carried.
constexpr LONG FIRST_PART_ID = 0x40000000;
struct PartIds {
  std::array<Item, 256> items{};
  size_t next = 0;
};
PartIds& part_ids() {
  static PartIds ids;
  return ids;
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

LONG msaa_state(Item it) {
  const uint32_t s = access::state(it.element, it.part);
  LONG out = 0;
  if (s & access::FOCUSED) out |= STATE_SYSTEM_FOCUSED;
  if (s & access::FOCUSABLE) out |= STATE_SYSTEM_FOCUSABLE;
  if (s & access::CHECKED) out |= STATE_SYSTEM_CHECKED;
  if (s & access::EXPANDED) out |= STATE_SYSTEM_EXPANDED;
  if (s & access::COLLAPSED) out |= STATE_SYSTEM_COLLAPSED;
  if (s & access::DISABLED) out |= STATE_SYSTEM_UNAVAILABLE;
  if (s & access::SELECTED) out |= STATE_SYSTEM_SELECTED;
  if (s & access::PROTECTED) out |= STATE_SYSTEM_PROTECTED;
  const AccessRole r = access::role(it.element, it.part);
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
  ElementObject(WindowId w, Item it) : window_(w), self_(it) {}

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
      if (self_.part) return object_for({self_.element, 0}, out);
      if (ElementId p = access::parent(self_.element)) return object_for({p, 0}, out);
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
      *out = self_.part ? 0 : static_cast<long>(access::children(self_.element).size()) +
                                  access::part_count(self_.element);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      Item it = target(child);
      if (!it) return E_INVALIDARG;
      return object_for(it, out);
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
    return number_of(child, out, [](Item it) { return msaa_role(access::role(it.element, it.part)); });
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
      if (!self_.part)
        for (int n = 1; n <= access::part_count(self_.element); ++n)
          if (access::state(self_.element, n) & access::FOCUSED) return object_in({self_.element, n}, out);
      if (ws->focus && ws->focus != self_.element && !self_.part && access::exposed(ws->focus))
        return object_in({ws->focus, 0}, out);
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
      Item it = target(child);
      if (!it) return E_INVALIDARG;
      if (it.part || !(flags & SELFLAG_TAKEFOCUS) || !(access::state(it.element) & access::FOCUSABLE))
        return DISP_E_MEMBERNOTFOUND;
      focus_element(it.element);
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* w, long* h, VARIANT child) override {
    return guarded_call([&]() -> HRESULT {
      if (!x || !y || !w || !h) return E_POINTER;
      *x = *y = *w = *h = 0;
      Item it = target(child);
      if (!it) return E_INVALIDARG;
      // The model's bounds are in the window's coordinates plus its place; the client
      // area's origin on the screen is asked of Windows.
      Rect r = access::bounds(it.element, it.part);
      if (core::WindowState* ws = core::find(window_)) {
        r.x -= ws->options.x;
        r.y -= ws->options.y;
      }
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
      Item from = target(start);
      if (!from) return E_INVALIDARG;
      Item to;
      if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
        if (!from.part) {
          const auto row = row_under(from.element);
          if (!row.empty()) to = direction == NAVDIR_FIRSTCHILD ? row.front() : row.back();
        }
      } else if (direction == NAVDIR_NEXT || direction == NAVDIR_PREVIOUS) {
        const auto row = row_under(from.part ? from.element : access::parent(from.element));
        auto at = std::find_if(row.begin(), row.end(),
                               [&](Item i) { return i.element == from.element && i.part == from.part; });
        if (at != row.end()) {
          if (direction == NAVDIR_NEXT && at + 1 != row.end()) to = *(at + 1);
          if (direction == NAVDIR_PREVIOUS && at != row.begin()) to = *(at - 1);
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
      Item it{access::at(window_, p.x, p.y), 0};
      if (!it) return S_FALSE;
      it.part = access::part_at(it.element, p.x, p.y);
      if (it.element == self_.element && it.part == self_.part) {
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
      }
      return object_in(it, out);
    });
  }
  // The action runs on the UI loop after the call returns, as a click would: a
  // reader is never kept waiting by what the action opens.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return guarded_call([&]() -> HRESULT {
      Item it = target(child);
      if (!it) return E_INVALIDARG;
      std::function<void()> act = access::action(it.element, it.part);
      if (!act) return DISP_E_MEMBERNOTFOUND;
      after(0, std::move(act));
      return S_OK;
    });
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~ElementObject() = default;

  bool seen(Item it) const {
    return exists(it.element) && window_of(it.element) == window_ && access::exposed(it.element) &&
           it.part <= access::part_count(it.element);
  }
  bool alive() const { return seen(self_); }

  // The objects under an element: its seen children, then the parts drawn on it.
  static std::vector<Item> row_under(ElementId e) {
    std::vector<Item> row;
    for (ElementId c : access::children(e)) row.push_back({c, 0});
    for (int n = 1; n <= access::part_count(e); ++n) row.push_back({e, n});
    return row;
  }

  // What a child id names; empty when nothing.
  Item target(const VARIANT& child) const {
    if (!alive()) return {};
    if (child.vt != VT_I4) return child.vt == VT_EMPTY ? self_ : Item{};
    const long id = child.lVal;
    if (id == CHILDID_SELF) return self_;
    if (id >= FIRST_PART_ID) {
      const size_t slot = size_t(id - FIRST_PART_ID);
      const Item it = slot < part_ids().items.size() ? part_ids().items[slot] : Item{};
      return it && it.part && seen(it) ? it : Item{};
    }
    if (id > 0) {
      if (self_.part) return {};
      const auto row = row_under(self_.element);
      return size_t(id) <= row.size() ? row[size_t(id) - 1] : Item{};
    }
    const Item it{static_cast<ElementId>(-static_cast<long long>(id)), 0};
    return seen(it) ? it : Item{};
  }

  HRESULT object_for(Item it, IDispatch** out) const {
    auto* o = new (std::nothrow) ElementObject(window_, it);
    if (!o) return E_OUTOFMEMORY;
    *out = static_cast<IDispatch*>(o);
    return S_OK;
  }

  // The object as a VARIANT.
  HRESULT object_in(Item it, VARIANT* out) const {
    IDispatch* d = nullptr;
    HRESULT hr = object_for(it, &d);
    if (hr != S_OK) return hr;
    out->vt = VT_DISPATCH;
    out->pdispVal = d;
    return S_OK;
  }

  HRESULT number_of(const VARIANT& child, VARIANT* out, LONG (*read)(Item)) const {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      VariantInit(out);
      Item it = target(child);
      if (!it) return E_INVALIDARG;
      out->vt = VT_I4;
      out->lVal = read(it);
      return S_OK;
    });
  }

  HRESULT text_of(const VARIANT& child, BSTR* out, std::string (*read)(ElementId, int)) const {
    return guarded_call([&]() -> HRESULT {
      if (!out) return E_POINTER;
      *out = nullptr;
      Item it = target(child);
      if (!it) return E_INVALIDARG;
      return give_text(read(it.element, it.part), out);
    });
  }

  LONG refs_ = 1;
  WindowId window_;
  Item self_;
};

}  // namespace

namespace win32 {

LRESULT answer_accessibility_request(WindowId w, ElementId e, WPARAM wp, LPARAM lp) {
  if (static_cast<LONG>(static_cast<DWORD>(lp)) != OBJID_CLIENT) return 0;
  Oleacc& o = oleacc();
  if (!o.com || !o.lresult_from_object || !exists(e) || window_of(e) != w) return 0;
  auto* object = new (std::nothrow) ElementObject(w, Item{e, 0});
  if (!object) return 0;
  const LRESULT answer = o.lresult_from_object(__uuidof(IAccessible), wp, object);
  object->Release();
  return answer > 0 ? answer : 0;
}

}  // namespace win32

namespace backend {

void accessible_event(core::WindowState& w, ElementId e, access::Event what, int part) {
  HWND hwnd = reinterpret_cast<HWND>(native_id(w));
  if (!hwnd) return;
  DWORD event = EVENT_OBJECT_FOCUS;
  switch (what) {
    case access::Event::Focus: event = EVENT_OBJECT_FOCUS; break;
    case access::Event::StateChange: event = EVENT_OBJECT_STATECHANGE; break;
    case access::Event::NameChange: event = EVENT_OBJECT_NAMECHANGE; break;
    case access::Event::ValueChange: event = EVENT_OBJECT_VALUECHANGE; break;
  }
  LONG child = CHILDID_SELF;
  if (part) {
    PartIds& ids = part_ids();
    const size_t slot = ids.next++ % ids.items.size();
    ids.items[slot] = {e, part};
    child = FIRST_PART_ID + static_cast<LONG>(slot);
  } else if (e != w.root) {
    if (e > static_cast<ElementId>(LONG_MAX)) return;  // beyond what a child id can name
    child = -static_cast<LONG>(e);
  }
  NotifyWinEvent(event, hwnd, OBJID_CLIENT, child);
}

}  // namespace backend

}  // namespace hushden::tk
