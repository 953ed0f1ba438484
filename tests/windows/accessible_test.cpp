// The toolkit's windows as Windows' accessibility interface shows them under Wine:
// WM_GETOBJECT answered with the windowless elements, their names, roles and states,
// the default action running as a click, hit tests, and an entry's own control
// answering with its element.
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/canvas_parts.h"
#include "toolkit/toolkit.h"
#include "toolkit/win32/render.h"

namespace hushden {
namespace {

// What a reader gets from one object about itself. Role and state stay 0 when they are not
// answered.
struct Read {
  std::string name;
  long role = 0, state = 0;
};

// A VARIANT naming the object itself rather than a simple child id.
VARIANT self() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = CHILDID_SELF;
  return v;
}

Read read(IAccessible* acc) {
  Read r;
  BSTR name = nullptr;
  // Only S_OK counts, so an object answering S_FALSE keeps an empty name.
  if (acc->get_accName(self(), &name) == S_OK) {
    // n includes the terminating NUL, so the string is built one byte too long; assigning through
    // c_str() below drops it.
    int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, s.data(), n, nullptr, nullptr);
    r.name = s.c_str();
  }
  // SysFreeString does nothing on a null BSTR, so this runs whether or not a name came back.
  SysFreeString(name);
  VARIANT v;
  VariantInit(&v);
  if (SUCCEEDED(acc->get_accRole(self(), &v))) r.role = v.lVal;
  // v is reset before it is reused for the state.
  VariantInit(&v);
  if (SUCCEEDED(acc->get_accState(self(), &v))) r.state = v.lVal;
  return r;
}

// Keeps only children that are full objects (VT_DISPATCH). Simple children given as VT_I4 ids are
// dropped, and every pointer returned holds a reference the caller must Release.
std::vector<IAccessible*> children_of(IAccessible* acc) {
  long count = 0;
  acc->get_accChildCount(&count);
  // A negative count is clamped to 0 for the vector size; that case then returns empty below.
  std::vector<VARIANT> kids(size_t(count > 0 ? count : 0));
  long got = 0;
  std::vector<IAccessible*> out;
  if (count <= 0 || FAILED(AccessibleChildren(acc, 0, count, kids.data(), &got))) return out;
  for (long i = 0; i < got; ++i) {
    IAccessible* child = nullptr;
    if (kids[size_t(i)].vt == VT_DISPATCH &&
        SUCCEEDED(kids[size_t(i)].pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&child))))
      out.push_back(child);
    // Clearing releases the VARIANT's own reference, while the one taken by QueryInterface stays
    // with the caller.
    VariantClear(&kids[size_t(i)]);
  }
  return out;
}

// The packing order here (label, entry, check box, Save, Close) is the child order the tests
// expect from the client object.
class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting first means each test starts with no toolkit windows left from the one before.
    tk::reset();
    tk::WindowOptions o;
    o.title = "Readable";
    o.background = "#000000";
    o.x = 60, o.y = 60, o.width = 400, o.height = 300;
    window = tk::create_window(o);
    tk::ElementId root = tk::root(window);
    tk::ElementId row = tk::add_frame(root);
    tk::pack(row);
    tk::pack(tk::add_label(row, "Intention"), {.side = tk::Side::Left});
    entry = tk::add_entry(row);
    tk::set_size(entry, 160, 28);
    tk::pack(entry, {.side = tk::Side::Left});
    // Each toggle appends the new state, so a single click through the default action leaves
    // {true}.
    box = tk::add_check_box(root, "Check for updates", [this](bool on) { toggled.push_back(on); });
    tk::set_size(box, 200, 24);
    tk::pack(box);
    save = tk::add_button(root, "Save", [this] { ++saved; });
    tk::pack(save);
    tk::ElementId cross = tk::add_button(root, "\xEE\x9C\x91");
    // Readers hear this name instead of the button's own text.
    tk::set_accessible_name(cross, "Close");
    tk::pack(cross);
    tk::show(window);
    // Pumping lets the window show and lay out before it is queried, so element rectangles and hit
    // tests have real positions.
    tk::win32::pump_messages(200);
    hwnd = reinterpret_cast<HWND>(tk::native_id(window));
    // AccessibleObjectFromWindow sends WM_GETOBJECT to the window. If this fails, SetUp stops and
    // the test does not run.
    ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&client))));
  }
  void TearDown() override {
    // client is still null when the assert above failed.
    if (client) client->Release();
    tk::reset();
  }
  tk::WindowId window = 0;
  tk::ElementId entry = 0, box = 0, save = 0;
  HWND hwnd = nullptr;
  IAccessible* client = nullptr;
  std::vector<bool> toggled;
  int saved = 0;
};

TEST_F(Accessibility, TheWindowAnswersWithItsElementsAndTheirDefaultActions) {
  Read top = read(client);
  // The client object takes its name from the window title.
  EXPECT_EQ(top.name, "Readable");
  EXPECT_EQ(top.role, ROLE_SYSTEM_CLIENT);
  auto kids = children_of(client);
  std::vector<std::pair<std::string, long>> seen;
  for (IAccessible* k : kids) {
    Read r = read(k);
    seen.push_back({r.name, r.role});
  }
  // The entry has no name of its own yet reads "Intention", the label packed beside it in the row.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, long>>{{"Intention", ROLE_SYSTEM_STATICTEXT},
                                                               {"Intention", ROLE_SYSTEM_TEXT},
                                                               {"Check for updates", ROLE_SYSTEM_CHECKBUTTON},
                                                               {"Save", ROLE_SYSTEM_PUSHBUTTON},
                                                               {"Close", ROLE_SYSTEM_PUSHBUTTON}}));
  ASSERT_EQ(kids.size(), 5u);
  IAccessible* check = kids[2];
  EXPECT_FALSE(read(check).state & STATE_SYSTEM_CHECKED);
  // The call returns S_OK before the callback has run.
  EXPECT_EQ(check->accDoDefaultAction(self()), S_OK);
  tk::win32::pump_messages(100);  // the action runs on the loop, after the call
  EXPECT_TRUE(read(check).state & STATE_SYSTEM_CHECKED);
  EXPECT_EQ(toggled, std::vector<bool>{true});
  EXPECT_EQ(kids[3]->accDoDefaultAction(self()), S_OK);
  tk::win32::pump_messages(100);
  EXPECT_EQ(saved, 1);

  // Where a reader points, the element there answers, on the screen's coordinates.
  long x = 0, y = 0, w = 0, h = 0;
  // accLocation answers in screen coordinates: x is the client origin, converted by
  // ClientToScreen, plus the element's x inside the client.
  ASSERT_EQ(kids[3]->accLocation(&x, &y, &w, &h, self()), S_OK);
  const tk::Rect r = tk::element_rect(save);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  EXPECT_EQ(x, origin.x + r.x);
  EXPECT_EQ(w, r.width);
  VARIANT hit;
  VariantInit(&hit);
  // A hit test at the centre of Save's box returns a full object (VT_DISPATCH), not a child id of
  // the client.
  ASSERT_EQ(client->accHitTest(x + w / 2, y + h / 2, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  IAccessible* under = nullptr;
  hit.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&under));
  ASSERT_TRUE(under);
  EXPECT_EQ(read(under).name, "Save");
  under->Release();
  VariantClear(&hit);
  // The references from children_of are released only at the end, because the checks above reuse
  // kids.
  for (IAccessible* k : kids) k->Release();
}

TEST_F(Accessibility, RowsDrawnOnACanvasAnswerAsObjectsOfTheirOwn) {
  tk::ElementId list = tk::add_canvas(tk::root(window), 200, 60);
  tk::set_accessible_role(list, tk::AccessRole::List);
  tk::set_accessible_name(list, "Start at login");
  tk::pack(list);
  std::vector<std::string> chosen;
  std::vector<tk::AccessiblePart> rows;
  // Daily sits at y 0 and Never at y 30, each 200×30. Only Never is selected, and each action
  // records its own name.
  for (const char* name : {"Daily", "Never"})
    rows.push_back({.name = name, .box = {0, name[0] == 'D' ? 0 : 30, 200, 30}, .selected = name[0] == 'N',
                    .action = [&chosen, name] { chosen.push_back(name); }});
  tk::set_accessible_parts(list, rows);
  tk::win32::pump_messages(100);

  auto kids = children_of(client);
  // There are six children now: the five from SetUp plus the canvas, packed last.
  ASSERT_EQ(kids.size(), 6u);
  EXPECT_EQ(read(kids[5]).name, "Start at login");
  EXPECT_EQ(read(kids[5]).role, ROLE_SYSTEM_LIST);
  // Each drawn row answers as a child object of the list.
  auto parts = children_of(kids[5]);
  ASSERT_EQ(parts.size(), 2u);
  Read never = read(parts[1]);
  EXPECT_EQ(never.name, "Never");
  EXPECT_EQ(never.role, ROLE_SYSTEM_LISTITEM);
  EXPECT_TRUE(never.state & STATE_SYSTEM_SELECTED);
  EXPECT_FALSE(read(parts[0]).state & STATE_SYSTEM_SELECTED);
  BSTR action = nullptr;
  EXPECT_EQ(parts[1]->get_accDefaultAction(self(), &action), S_OK);
  EXPECT_EQ(std::wstring(action ? action : L""), L"Select");
  SysFreeString(action);

  // The row is where it is drawn, and a point there finds it.
  long x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(parts[1]->accLocation(&x, &y, &w, &h, self()), S_OK);
  const tk::Rect r = tk::element_rect(list);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // A part's box is relative to its canvas, so Never's top is the screen origin's y plus the
  // canvas y plus 30.
  EXPECT_EQ(y, origin.y + r.y + 30);
  EXPECT_EQ(w, 200);
  VARIANT hit;
  VariantInit(&hit);
  // A point 5 px inside Never's corner, tested from the window's client, finds the row itself
  // rather than the canvas.
  ASSERT_EQ(client->accHitTest(x + 5, y + 5, &hit), S_OK);
  ASSERT_EQ(hit.vt, VT_DISPATCH);
  IAccessible* under = nullptr;
  hit.pdispVal->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&under));
  ASSERT_TRUE(under);
  EXPECT_EQ(read(under).name, "Never");
  under->Release();
  VariantClear(&hit);

  EXPECT_EQ(parts[1]->accDoDefaultAction(self()), S_OK);
  tk::win32::pump_messages(100);
  // After pumping, only Never's action has run.
  EXPECT_EQ(chosen, std::vector<std::string>{"Never"});
  for (IAccessible* k : parts) k->Release();
  for (IAccessible* k : kids) k->Release();
}

TEST_F(Accessibility, AnEntrysOwnControlAnswersWithTheNamedElement) {
  // The entry's own native control, separate from the toolkit window.
  HWND edit = reinterpret_cast<HWND>(tk::win32::entry_control(entry));
  ASSERT_TRUE(edit);
  tk::set_text(entry, "write for 5m");
  IAccessible* acc = nullptr;
  // Asked directly, the edit control answers with the entry element: named from the label beside
  // it, with the role of text and the value just set.
  ASSERT_TRUE(SUCCEEDED(AccessibleObjectFromWindow(edit, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                   reinterpret_cast<void**>(&acc))));
  Read r = read(acc);
  EXPECT_EQ(r.name, "Intention");
  EXPECT_EQ(r.role, ROLE_SYSTEM_TEXT);
  BSTR value = nullptr;
  EXPECT_EQ(acc->get_accValue(self(), &value), S_OK);
  EXPECT_EQ(std::wstring(value ? value : L""), L"write for 5m");
  SysFreeString(value);
  acc->Release();
}

}  // namespace
}  // namespace hushden
