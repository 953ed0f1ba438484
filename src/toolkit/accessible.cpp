// The accessible view of the element tree: what a screen reader sees of a window.
//
// A window's root is the window itself. Below it a screen reader sees the controls
// (buttons, check boxes, entries, anything with a click or press handler), labels
// with readable text and whatever a unit named or gave a role; frames that only lay
// things out are looked through. Inside a control, its labels and pictures make its
// name and are not seen on their own; only true controls and named parts (a cross in
// a row) are.
#include "toolkit/accessible.h"

#include <algorithm>

#include "toolkit/elements.h"

namespace hushden::tk {

namespace {

core::Element* live(ElementId e) { return core::element(e); }

// Decodes one code point at i (advancing i); malformed bytes count as one each.
uint32_t next_code_point(const std::string& s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i++]);
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t cp = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
  for (; more > 0 && i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80; --more)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return cp;
}

// Text a person would read out: something besides icon-font glyphs (the private use
// area), their plain fallbacks (×, ˅, >, ✓, ⋯) and punctuation.
bool readable(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = next_code_point(text, i);
    if (cp < 0x80) {
      if ((cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z')) return true;
      continue;
    }
    const bool symbol = cp < 0xC0 || cp == 0xD7 || cp == 0xF7 || (cp >= 0x2B0 && cp <= 0x2FF) ||
                        (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x2190 && cp <= 0x27BF) ||
                        (cp >= 0xE000 && cp <= 0xF8FF);
    if (!symbol) return true;
  }
  return false;
}

bool acts(const core::Element& el) {
  if (el.role == Role::Root) return false;
  if (el.role == Role::Button || el.role == Role::CheckBox || el.role == Role::Entry) return true;
  if (el.click || !el.press.empty()) return true;
  switch (el.access_role) {
    case AccessRole::Button: case AccessRole::CheckBox: case AccessRole::Entry: case AccessRole::ComboBox:
    case AccessRole::ListItem: case AccessRole::MenuItem: case AccessRole::Tab: return true;
    default: return false;
  }
}

bool true_control(const core::Element& el) {
  return el.role == Role::Button || el.role == Role::CheckBox || el.role == Role::Entry;
}

// Whether the element or one of the seen elements above it is a control.
bool inside_control(const core::Element& el) {
  for (core::Element* p = live(el.parent); p; p = live(p->parent))
    if (p->access_role != AccessRole::Hidden && acts(*p)) return true;
  return false;
}

bool seen(const core::Element& el, bool in_control) {
  if (el.role == Role::Root) return true;
  if (el.access_role == AccessRole::Hidden) return false;
  if (!el.access_name.empty() || el.access_role != AccessRole::Auto) return true;
  if (in_control) return true_control(el);
  if (acts(el)) return true;
  return el.role == Role::Label && readable(el.text);
}

// The seen elements under el, looking through layout frames.
void collect(const core::Element& el, bool in_control, std::vector<ElementId>& out) {
  const bool control = in_control || (el.role != Role::Root && acts(el));
  for (ElementId id : el.children) {
    core::Element* c = live(id);
    if (!c || !elements::displayed(*c)) continue;
    if (seen(*c, control))
      out.push_back(id);
    else if (c->access_role != AccessRole::Hidden)
      collect(*c, control, out);
  }
}

// The readable texts of the labels inside a control that are not seen on their own.
void folded_texts(const core::Element& el, std::string& out) {
  for (ElementId id : el.children) {
    core::Element* c = live(id);
    if (!c || !elements::displayed(*c) || seen(*c, true) || c->access_role == AccessRole::Hidden) continue;
    if (readable(c->text)) out += (out.empty() ? "" : " ") + c->text;
    folded_texts(*c, out);
  }
}

// The text of the shown label just before the element in its row: its earlier
// siblings first, then those of the frames around it (two levels up).
std::string preceding_label(const core::Element& el) {
  const core::Element* cur = &el;
  for (int level = 0; level < 3 && cur; ++level) {
    const core::Element* p = live(cur->parent);
    if (!p) break;
    auto it = std::find(p->children.begin(), p->children.end(), cur->id);
    while (it != p->children.begin()) {
      core::Element* s = live(*--it);
      if (!s || !elements::displayed(*s)) continue;
      if (s->role == Role::Label && readable(s->text)) return s->text;
      if (acts(*s)) return "";  // another control stands between
    }
    if (p->role == Role::Root || acts(*p)) break;
    cur = p;
  }
  return "";
}

AccessRole auto_role(const core::Element& el) {
  switch (el.role) {
    case Role::Root: return AccessRole::Window;
    case Role::Button: return AccessRole::Button;
    case Role::CheckBox: return AccessRole::CheckBox;
    case Role::Entry: return AccessRole::Entry;
    case Role::Label: return acts(el) ? AccessRole::Button : AccessRole::Text;
    case Role::Image: case Role::Canvas: return acts(el) ? AccessRole::Button : AccessRole::Picture;
    default: return acts(el) ? AccessRole::Button : AccessRole::Group;
  }
}

template <class F>
void set_access(ElementId e, access::Event what, F f) {
  if (core::Element* el = live(e)) {
    f(*el);
    access::changed(e, what);
  }
}

void add_node(ElementId e, int part, int depth, std::vector<access::Node>& out) {
  out.push_back({e, part, depth, access::name(e, part), access::role(e, part), access::value(e, part),
                 access::state(e, part), access::bounds(e, part), access::default_action(e, part)});
}

void add_nodes(ElementId e, int depth, std::vector<access::Node>& out) {
  add_node(e, 0, depth, out);
  for (ElementId c : access::children(e)) add_nodes(c, depth + 1, out);
  for (int n = 1; n <= access::part_count(e); ++n) add_node(e, n, depth + 1, out);
}

// The n-th part drawn on e (from 1), or null.
const AccessiblePart* part_of(ElementId e, int n) {
  core::Element* el = live(e);
  if (!el || n < 1 || size_t(n) > el->access_parts.size()) return nullptr;
  return &el->access_parts[size_t(n) - 1];
}

bool disabled(const core::Element& el) {
  for (const core::Element* cur = &el; cur; cur = live(cur->parent))
    if (!cur->enabled) return true;
  return false;
}

// What a default action is called for a control of the role.
std::string action_word(AccessRole r, const core::Element& el) {
  switch (r) {
    case AccessRole::List: case AccessRole::Text: case AccessRole::Picture: case AccessRole::Group: return "";
    case AccessRole::CheckBox: return el.checked ? "Uncheck" : "Check";
    case AccessRole::ComboBox: return el.access_expanded == 1 ? "Close" : "Open";
    case AccessRole::Tab: return "Switch";
    case AccessRole::MenuItem: return "Execute";
    case AccessRole::ListItem: return "Select";
    default: return "Press";
  }
}

}  // namespace

namespace access {

bool exposed(ElementId e) {
  core::Element* el = live(e);
  if (!el) return false;
  if (el->role == Role::Root) return true;
  // Shown, with every element above it, and not folded into a control above it.
  for (core::Element* cur = el; cur && cur->role != Role::Root; cur = live(cur->parent))
    if (!elements::displayed(*cur) || cur->access_role == AccessRole::Hidden) return false;
  return seen(*el, inside_control(*el));
}

std::vector<ElementId> children(ElementId e) {
  std::vector<ElementId> out;
  if (core::Element* el = live(e)) collect(*el, inside_control(*el), out);
  return out;
}

int part_count(ElementId e) {
  core::Element* el = live(e);
  return el && el->role == Role::Canvas ? int(el->access_parts.size()) : 0;
}

ElementId parent(ElementId e) {
  core::Element* el = live(e);
  if (!el || el->role == Role::Root) return 0;
  for (core::Element* p = live(el->parent); p; p = live(p->parent))
    if (exposed(p->id)) return p->id;
  return 0;
}

std::string name(ElementId e, int part) {
  if (part) {
    const AccessiblePart* p = part_of(e, part);
    return p ? p->name : "";
  }
  core::Element* el = live(e);
  if (!el) return "";
  if (!el->access_name.empty()) return el->access_name;
  if (el->role == Role::Root) {
    core::WindowState* ws = core::find(el->window);
    return ws ? ws->options.title : "";
  }
  if (el->role != Role::Entry && readable(el->text)) return el->text;
  if (!acts(*el)) return "";
  // A dropdown is named by its label; the choice it shows is its value.
  if (role(e) == AccessRole::ComboBox) {
    std::string before = preceding_label(*el);
    return before.empty() ? value(e) : before;
  }
  std::string inner;
  if (el->role != Role::Entry) folded_texts(*el, inner);
  if (!inner.empty()) return inner;
  std::string before = preceding_label(*el);
  if (!before.empty() || el->role != Role::Entry) return before;
  return el->placeholder;
}

AccessRole role(ElementId e, int part) {
  if (part) {
    const AccessiblePart* p = part_of(e, part);
    return !p ? AccessRole::Hidden : p->role == AccessRole::Auto ? AccessRole::ListItem : p->role;
  }
  core::Element* el = live(e);
  if (!el) return AccessRole::Hidden;
  return el->access_role == AccessRole::Auto ? auto_role(*el) : el->access_role;
}

std::string value(ElementId e, int part) {
  core::Element* el = live(e);
  if (!el || part) return "";
  if (el->role == Role::Entry) return el->masked ? "" : el->text;
  // A dropdown tells the choice it shows.
  if (role(e) == AccessRole::ComboBox) {
    std::string shown;
    folded_texts(*el, shown);
    return shown;
  }
  return "";
}

uint32_t state(ElementId e, int part) {
  core::Element* el = live(e);
  if (!el) return 0;
  uint32_t s = 0;
  if (part) {
    const AccessiblePart* p = part_of(e, part);
    if (!p) return 0;
    if (p->action) s |= FOCUSABLE;
    if (p->focused) s |= FOCUSED;
    if (p->selected) s |= SELECTED;
    if (disabled(*el)) s |= DISABLED;
    return s;
  }
  core::WindowState* ws = core::find(el->window);
  if (el->role == Role::Root ? ws && ws->focused : ws && ws->focus == e) s |= FOCUSED;
  const AccessRole r = role(e);
  // A canvas with parts drawn on it holds the controls; it is one itself only where the
  // keys come to it.
  const bool holder = el->role == Role::Canvas && !el->access_parts.empty();
  if (holder ? el->focusable == 1
             : acts(*el) && r != AccessRole::Picture && r != AccessRole::Text && r != AccessRole::Group)
    s |= FOCUSABLE;
  if (el->checked && r == AccessRole::CheckBox) s |= CHECKED;
  if (el->access_expanded == 1) s |= EXPANDED;
  if (el->access_expanded == 0) s |= COLLAPSED;
  if (disabled(*el)) s |= DISABLED;
  if (el->access_selected) s |= SELECTED;
  if (el->role == Role::Entry && el->masked) s |= PROTECTED;
  return s;
}

std::string default_action(ElementId e, int part) {
  core::Element* el = live(e);
  if (!el) return "";
  if (part) {
    const AccessiblePart* p = part_of(e, part);
    return p && p->action ? action_word(role(e, part), *el) : "";
  }
  if (!acts(*el) || el->role == Role::Entry) return "";
  return action_word(role(e), *el);
}

std::function<void()> action(ElementId e, int part) {
  core::Element* el = live(e);
  if (!el || disabled(*el) || default_action(e, part).empty()) return nullptr;
  if (part) return part_of(e, part)->action;
  return [e] { activate(e); };
}

Rect bounds(ElementId e, int part) {
  core::Element* el = live(e);
  if (!el) return {};
  core::WindowState* ws = core::find(el->window);
  if (!ws) return {};
  core::ensure_layout(*ws);
  Rect r = el->rect;
  if (part) {
    const AccessiblePart* p = part_of(e, part);
    if (!p) return {};
    r = {el->rect.x + p->box.x, el->rect.y + p->box.y - el->scroll, p->box.width, p->box.height};
  }
  r.x += ws->options.x;
  r.y += ws->options.y;
  return r;
}

int part_at(ElementId e, int x, int y) {
  core::Element* el = live(e);
  if (!el || !exposed(e)) return 0;
  // The last drawn is on top.
  for (int n = part_count(e); n >= 1; --n) {
    const Rect& b = el->access_parts[size_t(n) - 1].box;
    const int px = x - el->rect.x, py = y - el->rect.y + el->scroll;
    if (px >= b.x && px < b.x + b.width && py >= b.y && py < b.y + b.height) return n;
  }
  return 0;
}

ElementId at(WindowId w, int x, int y) {
  core::WindowState* ws = core::find(w);
  if (!ws) return 0;
  auto path = core::path_at(*ws, x, y);
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if (exposed(*it)) return *it;
  return 0;
}

std::vector<Node> tree(WindowId w) {
  std::vector<Node> out;
  core::WindowState* ws = core::find(w);
  if (!ws) return out;
  core::ensure_layout(*ws);
  add_nodes(ws->root, 0, out);
  return out;
}

void changed(ElementId e, Event what, int part) {
  core::Element* el = live(e);
  if (!el) return;
  core::WindowState* ws = core::find(el->window);
  if (ws && ws->shown) backend::accessible_event(*ws, e, what, part);
}

}  // namespace access

void set_accessible_name(ElementId e, const std::string& n) {
  set_access(e, access::Event::NameChange, [&](core::Element& el) { el.access_name = n; });
}

void set_accessible_role(ElementId e, AccessRole r) {
  if (core::Element* el = live(e)) el->access_role = r;
}

void set_accessible_selected(ElementId e, bool selected) {
  core::Element* el = live(e);
  if (!el || el->access_selected == selected) return;
  set_access(e, access::Event::StateChange, [&](core::Element& x) { x.access_selected = selected; });
}

void set_accessible_parts(ElementId canvas, std::vector<AccessiblePart> parts) {
  core::Element* el = live(canvas);
  if (!el) return;
  auto focused = [](const std::vector<AccessiblePart>& ps) -> int {
    for (size_t i = 0; i < ps.size(); ++i)
      if (ps[i].focused) return int(i) + 1;
    return 0;
  };
  const int before = focused(el->access_parts);
  const std::string before_name = before ? el->access_parts[size_t(before) - 1].name : "";
  el->access_parts = std::move(parts);
  const int now = focused(el->access_parts);
  if (now && (now != before || el->access_parts[size_t(now) - 1].name != before_name) && access::exposed(canvas))
    access::changed(canvas, access::Event::Focus, now);
}

void set_accessible_expanded(ElementId e, bool expanded) {
  core::Element* el = live(e);
  if (!el || el->access_expanded == int(expanded)) return;
  set_access(e, access::Event::StateChange, [&](core::Element& x) { x.access_expanded = expanded ? 1 : 0; });
}

}  // namespace hushden::tk
