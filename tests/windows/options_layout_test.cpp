// The General page of Options laid out with the fonts this system has (the widths
// come from measuring them): every row's label ends clear of its control and is not
// cut, and the start-at-login choice ends before its chevron.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "controls/look.h"
#include "settings/appconfig.h"
#include "settingswindow/general.h"
#include "toolkit/core.h"
#include "toolkit/toolkit.h"

namespace hushden {
namespace {

// The widest line a label draws, and how many lines, as its painting wraps them.
struct DrawnText {
  int widest = 0, lines = 0;
};
DrawnText drawn_text(tk::ElementId label) {
  const tk::core::Element* e = tk::core::element(label);
  DrawnText d;
  for (const std::string& line : tk::wrap_text(e->font, e->text, e->wrap)) {
    d.widest = std::max(d.widest, tk::text_width(e->font, line));
    ++d.lines;
  }
  return d;
}

TEST(OptionsLayout, LabelsEndClearOfTheirControlsInThisSystemsFonts) {
  tk::reset();
  tk::WindowOptions o;
  o.title = "Options layout";
  o.width = 1280;
  o.height = 1000;
  o.background = "#000000";
  const tk::WindowId w = tk::create_window(o);
  Json settings = DEFAULT_CONFIG();
  settings["countdown_always_visible"] = false;  // its row shows too
  auto page = build_general_page(tk::root(w), settings, "");
  page->show_further(true);
  tk::update_layout(w);

  std::vector<tk::ElementId> controls;
  for (const NumberField& n : page->numbers) controls.push_back(n.field);
  for (const auto* list : {&page->flags, &page->quick_menu})
    for (const auto& [key, control] : *list) controls.push_back(control);
  for (tk::ElementId control : controls) {
    const tk::ElementId label = tk::children(tk::parent(control)).front();
    const tk::Rect box = tk::element_rect(label);
    const DrawnText text = drawn_text(label);
    SCOPED_TRACE(tk::text(label));
    EXPECT_LE(box.x + text.widest + SETTING_LABEL_GAP, tk::element_rect(control).x) << "clear of its control";
    EXPECT_LE(text.lines * tk::line_height(FONT_BODY), box.height) << "every line shows";
  }
  const Dropdown& menu = page->start_at_login;
  EXPECT_LE(tk::element_rect(menu.label).x + drawn_text(menu.label).widest, tk::element_rect(menu.chevron).x);
  tk::reset();
}

}  // namespace
}  // namespace hushden
